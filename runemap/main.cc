/*
 * Entry point: records the program name, then runs runemap on the standard streams.
 */
#include "common/startup.h"
#include "runemap/cli.h"

int main(int argc, char** argv) {
  start_program(argc > 0 ? argv[0] : "runemap");
  return run_with_stdio(runemap_run, argc, argv);
}
