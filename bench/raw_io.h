#pragma once

// Raw I/O for the benchmarks' baselines: what a small C program would do.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string_view>

// `bytes` to a file created anew at `path`, in 1 MiB pieces.
inline void writeAnew(const std::filesystem::path& path, std::string_view bytes) {
  constexpr std::size_t kPiece = 1024 * 1024;
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    benchmark::DoNotOptimize(::write(fd, bytes.data() + at, std::min(kPiece, bytes.size() - at)));
  ::close(fd);
}
