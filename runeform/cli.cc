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

// --help and --version, recognised as the first argument only: the usage
// text, or the name and version, on standard output. False for any other
// argument.
bool answer_help_or_version(const char* arg, Output& out) {
  if (std::strcmp(arg, "--help") == 0) {
    ReportText usage;
    add_usage(usage);
    out.put(usage.text().data(), usage.text().size());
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
