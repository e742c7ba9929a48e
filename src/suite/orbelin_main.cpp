#include "suite/orbelin.h"

int main(int argc, char** argv) { return vestrope::suite::orbelinMain(argc, argv); }
