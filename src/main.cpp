#include "shell/startup.h"

int main(int argc, char** argv) { return vestrope::vestropeMain(argc, argv); }
