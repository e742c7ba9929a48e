/*
 * Gives fixed results without touching a file: no state and a message, an empty string, or false.
 */
#include "shell/suite_state.h"

namespace vestrope {

StateResult readStateFile(const std::filesystem::path&) { return {std::nullopt, "not built yet"}; }
StateResult parseState(const std::string&) { return {std::nullopt, "not built yet"}; }
std::string serializeState(const SuiteState&) { return {}; }
bool writeStateFile(const std::filesystem::path&, const SuiteState&, std::string*) { return false; }

}  // namespace vestrope
