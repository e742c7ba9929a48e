#include "platform/signals.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  vestrope::platform::prepareProgramSignals();
  return vestrope::vestropeMain(argc, argv);
}
