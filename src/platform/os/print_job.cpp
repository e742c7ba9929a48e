/*
 * Tells CUPS destinations from paths by the prefix of a device value, and checks queue names by
 * their characters alone, without asking the scheduler whether the queue exists.
 */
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

namespace {

std::size_t prefixLength(std::string_view value) {
  // Each prefix ends in its colon, so none begins another and their order does not matter:
  // "cups-raw:lp" does not start with "cups:".
  for (std::string_view prefix : {kCupsPrefix, kCupsRawPrefix, kCupsPdfPrefix})
    if (value.starts_with(prefix)) return prefix.size();
  return 0;
}

}  // namespace

bool isCupsDestination(std::string_view value) { return prefixLength(value) > 0; }

std::string cupsQueue(std::string_view value) {
  return std::string(value.substr(prefixLength(value)));
}

JobKind cupsJobKind(std::string_view value) {
  if (value.starts_with(kCupsRawPrefix)) return JobKind::raw;
  if (value.starts_with(kCupsPdfPrefix)) return JobKind::pages;
  return JobKind::fromQueue;
}

bool isValidQueue(std::string_view queue) {
  if (queue.empty()) return true;
  std::string_view name = queue;
  if (auto slash = queue.find('/'); slash != std::string_view::npos) {
    // The split is at the first slash, so "a/b/c" fails here on the instance "b/c", and "a/" on an
    // empty one.
    if (!isValidName(queue.substr(slash + 1))) return false;
    name = queue.substr(0, slash);
  }
  return isValidName(name);
}

}  // namespace vestrope::platform
