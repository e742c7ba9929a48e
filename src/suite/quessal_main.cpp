#include "platform/signals.h"
#include "suite/quessal.h"

int main(int argc, char** argv) {
  vestrope::platform::prepareProgramSignals();
  return vestrope::suite::quessalMain(argc, argv);
}
