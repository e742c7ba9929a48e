/*
 * Runs a VestropeProgram through programMain, whose result becomes the exit status.
 */
#include "app/startup.h"
#include "platform/terminal/program_entry.h"

int main(int argc, char** argv) {
  vestrope::app::VestropeProgram program;
  return vestrope::platform::programMain(program, argc, argv);
}
