/*
 * Hands a QuessalProgram to programMain, whose result is the exit status.
 */
#include "platform/terminal/program_entry.h"
#include "suite/quessal.h"

int main(int argc, char** argv) {
  vestrope::suite::QuessalProgram program;
  return vestrope::platform::programMain(program, argc, argv);
}
