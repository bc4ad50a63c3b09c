#include "common/startup.h"
#include "runemap/cli.h"

int main(int argc, char** argv) {
  start_program(argc > 0 ? argv[0] : "runemap");
  return runemap_run(argc, argv);
}
