#include "platform/os/print_job.h"

namespace vestrope::platform {

namespace {

// The longest queue or instance name the scheduler takes.
constexpr std::size_t kMaxName = 127;

bool isValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  }
  return true;
}

}  // namespace

bool isCupsDestination(std::string_view value) { return value.starts_with(kCupsPrefix); }

std::string cupsQueue(std::string_view value) {
  return isCupsDestination(value) ? std::string(value.substr(kCupsPrefix.size())) : std::string();
}

bool isValidQueue(std::string_view queue) {
  if (queue.empty()) return true;
  std::string_view name = queue;
  if (auto slash = queue.find('/'); slash != std::string_view::npos) {
    if (!isValidName(queue.substr(slash + 1))) return false;
    name = queue.substr(0, slash);
  }
  return isValidName(name);
}

}  // namespace vestrope::platform
