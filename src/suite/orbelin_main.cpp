#include "platform/signals.h"
#include "suite/orbelin.h"

int main(int argc, char** argv) {
  vestrope::platform::prepareProgramSignals();
  return vestrope::suite::orbelinMain(argc, argv);
}
