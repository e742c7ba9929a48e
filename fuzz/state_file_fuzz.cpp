// Any bytes as a suite-state file: reading never fails other than with a
// one-line reason, and a state that was read is written back and read
// again to the same state and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "state/suite_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vestrope::StateResult read = vestrope::parseState(text);
  if (!read.state) {
    if (read.error.empty() || read.error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::string written = vestrope::serializeState(*read.state);
  vestrope::StateResult again = vestrope::parseState(written);
  if (!again.state || !(*again.state == *read.state)) std::abort();
  if (vestrope::serializeState(*again.state) != written) std::abort();
  return 0;
}
