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
  vestrope::platform::Result<vestrope::state::SuiteState> read = vestrope::state::parseState(text);
  if (!read) {
    const std::string& reason = read.fault().reason;
    if (reason.empty() || reason.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::string written = vestrope::state::serializeState(*read);
  vestrope::platform::Result<vestrope::state::SuiteState> again =
      vestrope::state::parseState(written);
  if (!again || !(*again == *read)) std::abort();
  if (vestrope::state::serializeState(*again) != written) std::abort();
  return 0;
}
