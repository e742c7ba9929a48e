// vestrope-labels: address labels and envelopes as PDF from the database.

#include <clocale>

#include "labels/command/labels_command.h"
#include "tool/program.h"

int main(int argc, char** argv) {
  // The locale's paper chooses the default sheet.
  std::setlocale(LC_ALL, "");
  return vestrope::tool::programMain(vestrope::labelcommand::labelsOptions(), argc, argv,
                                     vestrope::labelcommand::runLabels);
}
