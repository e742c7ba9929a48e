#pragma once

// Screen assertions for the unit tests: texts of rows, attributes of
// cells, and a dump of the whole screen for failure messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/machine/screen.h"

namespace vestrope::support {

// The characters of columns from..to of a row, as bytes.
inline std::string rowText(const platform::Screen& s, int row, int from = 1, int to = 80) {
  return to < from ? std::string{} : s.text(row, from, to - from + 1);
}

// Rows from..to, each as 80 characters, joined by newlines.
inline std::string rowsText(const platform::Screen& s, int fromRow, int toRow) {
  std::string out;
  for (int row = fromRow; row <= toRow; ++row) {
    if (row > fromRow) out += '\n';
    out += rowText(s, row);
  }
  return out;
}

// The whole screen as text with row numbers, then the attributes of
// every row in hex: for failure messages.
inline std::string screenDump(const platform::Screen& s) {
  std::string out = "screen:\n";
  char prefix[8];
  for (int row = 1; row <= platform::Screen::kRows; ++row) {
    std::snprintf(prefix, sizeof prefix, "%2d|", row);
    out += prefix;
    for (int col = 1; col <= platform::Screen::kColumns; ++col) {
      std::uint8_t c = s.characterAt(row, col);
      out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    out += "|\n";
  }
  out += "attributes:\n";
  for (int row = 1; row <= platform::Screen::kRows; ++row) {
    std::snprintf(prefix, sizeof prefix, "%2d|", row);
    out += prefix;
    for (int col = 1; col <= platform::Screen::kColumns; ++col) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", s.attributeAt(row, col));
      out += hex;
    }
    out += "\n";
  }
  return out;
}

// The text at (row, column) is `expected`.
inline ::testing::AssertionResult textAt(const platform::Screen& s, int row, int column,
                                         std::string_view expected) {
  std::string actual = s.text(row, column, static_cast<int>(expected.size()));
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << row << ", " << column << ") expected \""
                                       << expected << "\" but found \"" << actual << "\"\n"
                                       << screenDump(s);
}

// Every cell of (row, column .. column + length - 1) has attribute `attribute`.
inline ::testing::AssertionResult cellsHaveAttribute(const platform::Screen& s, int row, int column,
                                                     int length, std::uint8_t attribute) {
  for (int col = column; col < column + length; ++col) {
    if (s.attributeAt(row, col) != attribute) {
      char message[128];
      std::snprintf(message, sizeof message,
                    "cell (%d, %d) has attribute 0x%02X, expected 0x%02X (run from column %d, "
                    "%d cells)\n",
                    row, col, s.attributeAt(row, col), attribute, column, length);
      return ::testing::AssertionFailure() << message << screenDump(s);
    }
  }
  return ::testing::AssertionSuccess();
}

// The text at (row, column) is `expected`, every cell of it in `attribute`.
inline ::testing::AssertionResult textInAttribute(const platform::Screen& s, int row, int column,
                                                  std::string_view expected,
                                                  std::uint8_t attribute) {
  ::testing::AssertionResult text = textAt(s, row, column, expected);
  if (!text) return text;
  return cellsHaveAttribute(s, row, column, static_cast<int>(expected.size()), attribute);
}

// The whole screen, characters and attributes, as a value to compare
// before and after something that must change nothing.
struct ScreenImage {
  explicit ScreenImage(const platform::Screen& s) {
    for (int row = 1; row <= platform::Screen::kRows; ++row) {
      for (int col = 1; col <= platform::Screen::kColumns; ++col) {
        platform::Cell c = s.cell(row, col);
        cells += static_cast<char>(c.character);
        cells += static_cast<char>(c.attribute);
      }
    }
  }
  bool operator==(const ScreenImage&) const = default;
  std::string cells;
};

// The first cell of rows fromRow..toRow in which two screens differ, or
// success when none does.
inline ::testing::AssertionResult sameScreen(const ScreenImage& before, const platform::Screen& now,
                                             int fromRow = 1, int toRow = platform::Screen::kRows) {
  ScreenImage after(now);
  std::size_t first = static_cast<std::size_t>(fromRow - 1) * platform::Screen::kColumns * 2;
  std::size_t last = static_cast<std::size_t>(toRow) * platform::Screen::kColumns * 2;
  for (std::size_t i = first; i < last && i < before.cells.size(); i += 2) {
    if (before.cells.compare(i, 2, after.cells, i, 2) != 0) {
      int cell = static_cast<int>(i / 2);
      return ::testing::AssertionFailure()
             << "screen changed at (" << cell / platform::Screen::kColumns + 1 << ", "
             << cell % platform::Screen::kColumns + 1 << ")\n"
             << screenDump(now);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vestrope::support
