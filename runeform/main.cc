// runeform: writes the UTF-7 and the UTF-8 form of the numbers on its
// command line, one line each.
#include "common/startup.h"
#include "runeform/cli.h"

int main(int argc, char** argv) {
  start_program(argc > 0 ? argv[0] : "runeform");
  return run_with_stdio(runeform_run, argc, argv);
}
