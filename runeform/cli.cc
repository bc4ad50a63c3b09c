#include "runeform/cli.h"

#include <cstring>
#include <vector>

#include "common/diag.h"
#include "common/output.h"
#include "runeform/encoders.h"

namespace {

void add_usage(ReportText& usage) {
  usage.add(
      "\nThis is runeform, version 1.0\n\n"
      "Usage: %s [-7|-8] [number...]\n\n"
      " -7: utf-7 only\n"
      " -8: utf-8 only\n\n",
      program_name);
}

[[noreturn]] void show_usage() {
  ReportText usage;
  add_usage(usage);
  usage.finish();
}

// The help of --help: every option, how numbers are read, an example and
// the version. The usage text stays as it always was.
void add_help(ReportText& help) {
  help.add(
      "runeform %s: writes the UTF-7 and the UTF-8 form of characters given\n"
      "as numbers\n"
      "\n"
      "Usage: %s [-7|-8] number...\n"
      "       %s --help | --version\n"
      "\n",
      RUNEMAP_VERSION, program_name, program_name);
  help.add(
      "  -7           only the UTF-7 line (values up to 0xFFFF)\n"
      "  -8           only the UTF-8 line (values up to 0x7FFFFFFF)\n"
      "               Of -7 and -8 the last counts; without either, both\n"
      "               lines are written, UTF-7 first.\n"
      "  --help       this help (first argument only)\n"
      "  --version    the program's name and version (first argument only)\n"
      "\n"
      "A number is decimal (9786), octal after a leading 0 (023072), or\n"
      "hexadecimal after 0x or U+ (0x263A, U+263A). It ends at the first\n"
      "character that cannot continue it, and a word that is no number reads\n"
      "as 0. Options come only before the first number: after it every\n"
      "argument is a number, -7 included. A value that a line cannot hold\n"
      "ends the run with a report and status 1.\n"
      "\n"
      "Example:\n"
      "  $ %s 65 66 67\n"
      "  +AEEAQgBD-\n"
      "  ABC\n",
      program_name);
}

// --help and --version, recognised as the first argument only: the help,
// or the name and version, on standard output. False for any other
// argument.
bool answer_help_or_version(const char* arg, Output& out) {
  if (std::strcmp(arg, "--help") == 0) {
    ReportText help;
    add_help(help);
    out.put(help.text().data(), help.text().size());
  } else if (std::strcmp(arg, "--version") == 0) {
    constexpr char version[] = "runeform " RUNEMAP_VERSION "\n";
    out.put(version, sizeof version - 1);
  } else {
    return false;
  }
  out.flush();
  return true;
}

}  // namespace

int runeform_run(int argc, char** argv, Output& out) {
  bool want_utf7 = true;
  bool want_utf8 = true;
  // Options come only before the first number; after that every argument
  // is a number, "-7" included.
  if (argc > 1 && answer_help_or_version(argv[1], out)) return 0;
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

  std::vector<CodePoint> numbers;
  numbers.reserve(static_cast<std::size_t>(argc - first));
  for (int i = first; i < argc; ++i) numbers.push_back(read_number(argv[i]));

  if (want_utf7) write_utf7_line(out, numbers.data(), numbers.size());
  if (want_utf8) write_utf8_line(out, numbers.data(), numbers.size());
  out.flush();
  return 0;
}
