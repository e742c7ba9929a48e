#include "platform/os/text_reader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vestrope::platform {

TextReader::TextReader(int fd) : fd_(fd), buffer_(new char[kTextReadPiece]) {}

TextReader::~TextReader() { ::close(fd_); }

bool TextReader::fill() {
  if (position_ < length_) return true;
  if (eof_ || errno_ != 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.get(), kTextReadPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      return false;
    }
    position_ = 0;
    length_ = static_cast<std::size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool TextReader::atEnd() { return !fill(); }

namespace {

// The first CR or LF in [begin, stop), or stop; 16 bytes at a time.
const char* findLineEnd(const char* begin, const char* stop) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; stop - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return p + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  return std::find_if(p, stop, [](char c) { return c == '\r' || c == '\n'; });
}

}  // namespace

bool TextReader::readLine(std::string& line) {
  std::string_view view;
  const bool ok = readLine(view);
  line.assign(view);
  return ok;
}

bool TextReader::readLine(std::string_view& line) {
  line = {};
  if (!fill()) return false;
  // A line that runs on past the buffer is gathered in spill_.
  bool spilled = false;
  spill_.clear();
  for (;;) {
    if (!fill()) {
      if (errno_ != 0) return false;
      line = spill_;
      return true;
    }
    const char* begin = buffer_.get() + position_;
    const char* stop = buffer_.get() + length_;
    const char* end = findLineEnd(begin, stop);
    position_ += static_cast<std::size_t>(end - begin);
    if (end == stop) {
      spill_.append(begin, end);
      spilled = true;
      continue;
    }
    const char terminator = *end;
    ++position_;
    if (spilled) spill_.append(begin, end);
    line = spilled ? std::string_view(spill_) : std::string_view(begin, end);
    if (terminator == '\r') {
      // The LF of a CR LF may come with the next read, which takes the
      // buffer the line lies in.
      if (position_ == length_ && !spilled) {
        spill_.assign(begin, end);
        line = spill_;
      }
      if (fill() && buffer_[position_] == '\n') ++position_;
    }
    return true;
  }
}

}  // namespace vestrope::platform
