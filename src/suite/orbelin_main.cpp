/*
 * Runs ORBELIN through programMain and returns its exit status.
 */
#include "platform/terminal/program_entry.h"
#include "suite/orbelin.h"

int main(int argc, char** argv) {
  vestrope::suite::OrbelinProgram program;
  return vestrope::platform::programMain(program, argc, argv);
}
