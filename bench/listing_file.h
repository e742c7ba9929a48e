#pragma once

// The export file the listing benchmarks list: 32,767 lines of a full
// export, in a directory of their own that goes with the object.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

constexpr int kLines = 32767;

struct BenchDirectory {
  explicit BenchDirectory(std::string_view name) {
    path = std::filesystem::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::ofstream out(path / "MAILMRG.TXT", std::ios::binary);
    for (int id = 1; id <= kLines; ++id) {
      out << id << ",\"Mr.\",\"Surname" << id % 977 << "\",\"Given Names\",\"\","
          << "\"(555) 123-4567\",\"" << id << " Long Street Name\",\"Apartment 12\","
          << "\"Some Town\",\"State\",\"12345\"\r\n";
    }
  }
  ~BenchDirectory() { std::filesystem::remove_all(path); }
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;
  std::filesystem::path path;
};
