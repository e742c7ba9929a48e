/*
 * Starts nothing: handOver returns false and vestropeMain returns 0.
 */
#include "shell/startup.h"

namespace vestrope {

void runVestrope(platform::Machine&, std::optional<SuiteState>, const std::filesystem::path&) {}

bool handOver(Context&, const char*) { return false; }

int vestropeMain(int, char**) { return 0; }

}  // namespace vestrope
