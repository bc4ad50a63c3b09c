#include "runemap/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "common/diag.h"
#include "common/output.h"
#include "runemap/convert.h"
#include "runemap/map_list.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

namespace {

// The usage text, with the program's name.
void add_usage(ReportText& usage) {
  usage.add(
      "\nThis is runemap, version 1.0\n\n"
      "Usage: %s -7|-8 [-f mapfile] [-v] [-w] [infile]\n\n"
      "  -7 : Input is UTF-7\n"
      "  -8 : Input is UTF-8\n"
      "  -f : File with definitions of the symbol mappings\n"
      "       If multiple -f options are given, the files are processed in turn\n"
      "  -v : Verbose\n"
      "  -w : Warning messages\n\n",
      program_name);
}

}  // namespace

void show_usage() {
  ReportText usage;
  add_usage(usage);
  usage.finish(1);
}

namespace {

void write_text(const char* text) { output_write(text, std::strlen(text)); }

bool is_character_device(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool is_stdin_name(const char* arg) { return std::strcmp(arg, "-") == 0; }

// Options act as they are read, left to right; the first argument that does
// not begin with '-' (an empty one included), or a lone '-', ends them.
// Returns the index of the first positional argument.
int read_options(int argc, char** argv, Options& options, Tables& tables) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && !is_stdin_name(argv[i]); ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-7") == 0) {
      options.encoding = ENC_UTF7;
    } else if (std::strcmp(arg, "-8") == 0) {
      options.encoding = ENC_UTF8;
    } else if (std::strcmp(arg, "-m") == 0) {
      options.encoding = ENC_MIXED;
    } else if (arg[1] == 'f') {
      const char* name = arg + 2;
      if (*name == '\0') {
        if (i + 1 == argc) fatal("Missing argument for option '-f'");
        name = argv[++i];
      }
      load_map_file(tables, name, DEFAULT_MAP_DIR, 0, options.verbose);
    } else if (std::strcmp(arg, "-v") == 0) {
      options.verbose = true;
    } else if (std::strcmp(arg, "-w") == 0) {
      options.warnings = true;
    } else if (std::strcmp(arg, "-s") == 0) {
      options.summary = true;
    } else if (std::strcmp(arg, "-e") == 0) {
      options.exit_status = true;
    } else if (std::strcmp(arg, "-l") == 0) {
      list_maps(installed_map_dir());  // a listing: the run ends here
      options.answered = true;
      return i;
    } else if (std::strcmp(arg, "--help") == 0) {
      ReportText usage;
      add_usage(usage);
      write_text(usage.text());
      options.answered = true;
      return i;
    } else if (std::strcmp(arg, "--version") == 0) {
      write_text("runemap " RUNEMAP_VERSION "\n");
      options.answered = true;
      return i;
    } else {
      show_usage();
    }
  }
  return i;
}

// The inputs named after the options, checked before any is read: after
// the first, a name that begins with '-' (but '-' itself) is a misplaced
// option; standard input must not be a terminal or another device when it
// is read, named as '-' or because no input is named.
void check_inputs(char** names, int count) {
  bool reads_stdin = count == 0;
  for (int k = 0; k < count; ++k) {
    if (is_stdin_name(names[k])) reads_stdin = true;
    else if (k > 0 && names[k][0] == '-') show_usage();
  }
  if (reads_stdin && is_character_device(STDIN_FILENO)) show_usage();
}

// Opens the input `name` ('-' for standard input); sets *shown to the name
// that note lines give it.
int open_input(const char* name, const char** shown) {
  if (is_stdin_name(name)) {
    *shown = "(stdin)";
    return STDIN_FILENO;
  }
  *shown = name;
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) fatal("Opening file \"%s\": %s\n", name, std::strerror(errno));
  return fd;
}

}  // namespace

int runemap_run(int argc, char** argv) {
  Options options;
  Tables tables;
  install_defaults(tables);
  int first = read_options(argc, argv, options, tables);
  if (options.answered) {
    output_flush();
    return 0;
  }
  // Large (a pointer per page): kept off the stack.
  auto frozen = std::make_unique<OutputTables>(std::move(tables), options.notes());

  check_inputs(argv + first, argc - first);
  std::vector<const char*> inputs(argv + first, argv + argc);
  if (inputs.empty()) inputs.push_back("-");

  // Bytes pass untranslated in both directions: there is no text mode here.
  UnmappedTally tally;
  UnmappedTally* counted = options.summary || options.exit_status ? &tally : nullptr;
  for (const char* name : inputs) {
    const char* shown;
    int input = open_input(name, &shown);
    // After the first input is opened: a missing file is reported first.
    if (options.encoding == ENC_NONE) fatal("Missing option '-7' or '-8'");
    convert(input, shown, options, *frozen, counted);
    if (input != STDIN_FILENO) ::close(input);
  }
  output_flush();
  if (options.summary) {
    write_unmapped_summary(tally);
    notes_flush();
  }
  return options.exit_status && !tally.entries.empty() ? 3 : 0;
}
