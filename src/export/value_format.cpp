#include "export/value_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vestrope::exporting {

namespace {

constexpr std::size_t kWorkTextLength = 50;

// "00" to "99", two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void putPair(char* out, int value) { std::memcpy(out, kDigitPairs.data() + 2 * value, 2); }

// The last `width` digits of |value|, zero-filled on the left, into `out`.
void putDigits(char* out, int width, std::int16_t value) {
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  switch (width) {
    case 2:
      putPair(out, magnitude % 100);
      return;
    case 3:
      magnitude %= 1000;
      out[0] = static_cast<char>('0' + magnitude / 100);
      putPair(out + 1, magnitude % 100);
      return;
    case 4:
      magnitude %= 10000;
      putPair(out, magnitude / 100);
      putPair(out + 2, magnitude % 100);
      return;
    default:
      break;
  }
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
}

}  // namespace

void appendDigits(std::string& out, std::int32_t value) {
  char digits[12];
  const auto result = std::to_chars(std::begin(digits), std::end(digits),
                                    std::abs(static_cast<std::int64_t>(value)));
  out.append(digits, result.ptr);
}

char* putNumberDigits(char* out, std::int16_t value) {
  int m = value < 0 ? -static_cast<int>(value) : value;
  if (m < 10) {
    *out = static_cast<char>('0' + m);
    return out + 1;
  }
  if (m < 100) {
    putPair(out, m);
    return out + 2;
  }
  if (m < 1000) {
    *out = static_cast<char>('0' + m / 100);
    putPair(out + 1, m % 100);
    return out + 3;
  }
  if (m < 10000) {
    putPair(out, m / 100);
    putPair(out + 2, m % 100);
    return out + 4;
  }
  *out = static_cast<char>('0' + m / 10000);
  m %= 10000;
  putPair(out + 1, m / 100);
  putPair(out + 3, m % 100);
  return out + 5;
}

std::string digitsOf(std::int32_t value) {
  std::string out;
  appendDigits(out, value);
  return out;
}

static_assert(std::endian::native == std::endian::little, "the blank scan reads words");

namespace {

// Eight bytes at a time: a word's blank bytes are marked by their top bit
// (exactly, with no borrow from byte to byte), and a blank whose next byte
// is marked too starts the double blank.
std::size_t firstDoubleBlankByWords(std::string_view text) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool carry = false;  // the byte before i is a blank
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    const std::uint64_t x = word ^ kBlanks;
    const std::uint64_t blank = ~(((x & kLow) + kLow) | x) & kHigh;
    if (carry && (blank & 0x80) != 0) return i - 1;
    const std::uint64_t pair = blank & (blank >> 8);
    if (pair != 0) return i + static_cast<std::size_t>(std::countr_zero(pair)) / 8;
    carry = (blank >> 63) != 0;
  }
  for (; i < n; ++i) {
    const bool isBlank = p[i] == ' ';
    if (carry && isBlank) return i - 1;
    carry = isBlank;
  }
  return std::string_view::npos;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 16 at `p` is a blank.
std::uint64_t blanksOf16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
}
#endif

}  // namespace

// The fields are short (at most 50 bytes): from 16 bytes on, a mask of
// every blank of the text in a few 16-byte compares, the last one reaching
// back to end at the text's end, so that nothing past it is read.
std::size_t firstDoubleBlank(std::string_view text) {
#if defined(__SSE2__)
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 16 && n <= 64) {
    std::uint64_t blanks = blanksOf16(p);
    std::size_t i = 16;
    for (; i + 16 <= n; i += 16) blanks |= blanksOf16(p + i) << i;
    if (i < n) blanks |= blanksOf16(p + n - 16) << (n - 16);
    const std::uint64_t pair = blanks & (blanks >> 1);
    return pair != 0 ? static_cast<std::size_t>(std::countr_zero(pair)) : std::string_view::npos;
  }
#endif
  return firstDoubleBlankByWords(text);
}

std::string_view columnText(std::string_view text) {
  std::size_t p = firstDoubleBlank(text);
  return p == std::string_view::npos ? text : text.substr(0, p);
}

std::string_view workTextColumn(std::string_view value) {
  if (value.size() >= kWorkTextLength) return columnText(value.substr(0, kWorkTextLength));
  std::size_t p = firstDoubleBlank(value);
  if (p != std::string_view::npos) return value.substr(0, p);
  // The padding blanks follow: a value ending in one blank ends at a double blank.
  if (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

void formatDateInto(char* out, std::int16_t year, std::int16_t monthDay) {
  std::memcpy(out, "00000000", 8);
  if (year == 0 && monthDay == 0) return;
  int month = monthDay / 100;
  int day = monthDay % 100;
  if (year > 0) putDigits(out, 4, year);
  if (month > 0) putDigits(out + 4, 2, static_cast<std::int16_t>(month));
  if (day > 0) putDigits(out + 6, 2, static_cast<std::int16_t>(day));
}

DateBuffer formatDate(std::int16_t year, std::int16_t monthDay) {
  DateBuffer out;
  formatDateInto(out.data(), year, monthDay);
  return out;
}

PhoneBuffer formatPhone(const db::AddressView& address, bool layout2) {
  PhoneBuffer out;
  if (layout2) {
    out.fill(' ');
    std::copy_n(address.phoneText.begin(), std::min(address.phoneText.size(), out.size()),
                out.begin());
    return out;
  }
  constexpr std::string_view kTemplate = "000-000-0000  ";
  std::copy(kTemplate.begin(), kTemplate.end(), out.begin());
  if (address.phoneArea == 0 && address.phoneExchange == 0 && address.phoneLine == 0) return out;
  putDigits(out.data(), 3, address.phoneArea);
  putDigits(out.data() + 4, 3, address.phoneExchange);
  putDigits(out.data() + 8, 4, address.phoneLine);
  return out;
}

}  // namespace vestrope::exporting
