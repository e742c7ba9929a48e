#include "suite/quessal.h"

int main(int argc, char** argv) { return vestrope::suite::quessalMain(argc, argv); }
