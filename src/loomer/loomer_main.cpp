// loomer: the authoring toolkit's command line.
#include <iostream>

#include "loomer/commands.h"

int main(int argc, char** argv) {
  loomer::Args args(argv + 1, argv + argc);
  return loomer::RunLoomer(args, std::cout, std::cerr);
}
