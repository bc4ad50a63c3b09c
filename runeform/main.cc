// runeform: writes the UTF-7 and the UTF-8 form of the numbers on its
// command line, one line each.
#include <cstring>

#include "common/diag.h"
#include "common/output.h"
#include "common/xalloc.h"
#include "runeform/encoders.h"

namespace {

bool want_utf7 = true;
bool want_utf8 = true;

[[noreturn]] void show_usage() {
  ReportText usage;
  usage.add(
      "\nThis is runeform, version 1.0\n\n"
      "Usage: %s [-7|-8] [number...]\n\n"
      " -7: utf-7 only\n"
      " -8: utf-8 only\n\n",
      program_name);
  usage.finish(1);
}

}  // namespace

int main(int argc, char** argv) {
  init_reserve();
  set_program_name(argc > 0 ? argv[0] : "runeform");

  // Options come only before the first number; after that every argument
  // is a number, "-7" included.
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "-7") == 0) {
      want_utf7 = true;
      want_utf8 = false;
    } else if (std::strcmp(argv[first], "-8") == 0) {
      want_utf7 = false;
      want_utf8 = true;
    } else {
      break;
    }
  }
  if (first >= argc) show_usage();

  number_count = static_cast<std::size_t>(argc - first);
  numbers = static_cast<CodePoint*>(xalloc(number_count * sizeof(CodePoint)));
  for (std::size_t i = 0; i < number_count; ++i)
    numbers[i] = read_number(argv[first + i]);

  if (want_utf7) write_utf7_line();
  if (want_utf8) write_utf8_line();
  output_flush();
  return 0;
}
