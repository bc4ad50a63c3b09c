#include "runemap/cli.h"

int main(int argc, char** argv) { return runemap_main(argc, argv); }
