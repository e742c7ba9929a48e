// vestrope-demodb DIRECTORY: puts the demo database into DIRECTORY unless
// database files are already there.

#include <iostream>

#include "support/demo_database.h"

int main(int argc, char** argv) {
  using vestrope::testdb::DemoResult;
  if (argc != 2) {
    std::cerr << "usage: vestrope-demodb DIRECTORY\n";
    return 2;
  }
  std::string message;
  DemoResult result = vestrope::testdb::createDemoDatabase(argv[1], message);
  switch (result) {
    case DemoResult::created:
      std::cout << "vestrope-demodb: " << message << "\n";
      return 0;
    case DemoResult::alreadyThere:
      return 0;
    case DemoResult::someFilesThere:
      std::cerr << "vestrope-demodb: " << message << "\n";
      return 0;
    case DemoResult::failed:
      std::cerr << "vestrope-demodb: " << message << "\n";
      return 1;
  }
  return 1;
}
