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
#include "runemap/converter.h"
#include "runemap/map_list.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

namespace {

// What the command line asks for.
struct Options {
  bool encoding_given = false;
  InputEncoding encoding = ENC_UTF8;
  bool verbose = false;   // -v: trace map files as they are loaded
  bool warnings = false;  // -w: a note line for each character without a mapping
  bool summary = false;   // -s: at the end, a line for each such character
  bool exit_status = false;  // -e: status 3 when there was such a character
  bool answered = false;  // --help, --version or -l answered: the run ends

};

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
  usage.finish();
}

namespace {

bool is_character_device(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool is_stdin_name(const char* arg) { return std::strcmp(arg, "-") == 0; }

// Options act as they are read, left to right; the first argument that does
// not begin with '-' (an empty one included), or a lone '-', ends them.
// Returns the index of the first positional argument.
int read_options(int argc, char** argv, Options& options, Tables& tables, Output& out) {
  FileMapOpener opener;
  std::size_t files_loaded = 0;
  MapLoadSettings settings{&opener, installed_map_dir(), {}, &files_loaded};
  auto write_text = [&out](const char* text) { out.put(text, std::strlen(text)); };
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && !is_stdin_name(argv[i]); ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-7") == 0) {
      options.encoding = ENC_UTF7;
      options.encoding_given = true;
    } else if (std::strcmp(arg, "-8") == 0) {
      options.encoding = ENC_UTF8;
      options.encoding_given = true;
    } else if (std::strcmp(arg, "-m") == 0) {
      options.encoding = ENC_MIXED;
      options.encoding_given = true;
    } else if (arg[1] == 'f') {
      const char* name = arg + 2;
      if (*name == '\0') {
        if (i + 1 == argc) fatal("Missing argument for option '-f'");
        name = argv[++i];
      }
      load_map_file(tables, name, DEFAULT_MAP_DIR, 0, settings);
    } else if (std::strcmp(arg, "-v") == 0) {
      options.verbose = true;
      settings.trace = [&out](const std::string& line) { out.note(line.data(), line.size()); };
    } else if (std::strcmp(arg, "-w") == 0) {
      options.warnings = true;
    } else if (std::strcmp(arg, "-s") == 0) {
      options.summary = true;
    } else if (std::strcmp(arg, "-e") == 0) {
      options.exit_status = true;
    } else if (std::strcmp(arg, "-l") == 0) {
      list_maps(out, installed_map_dir());  // a listing: the run ends here
      options.answered = true;
      return i;
    } else if (std::strcmp(arg, "--help") == 0) {
      ReportText usage;
      add_usage(usage);
      write_text(usage.text().c_str());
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

int runemap_run(int argc, char** argv, Output& out) {
  Options options;
  Tables tables;
  install_defaults(tables);
  int first = read_options(argc, argv, options, tables, out);
  if (options.answered) {
    out.flush();
    return 0;
  }
  const OutputTables frozen(std::move(tables));

  check_inputs(argv + first, argc - first);
  static const char* const STDIN_ONLY[] = {"-"};
  const char* const* inputs = first < argc ? argv + first : STDIN_ONLY;
  const int input_count = first < argc ? argc - first : 1;

  // Bytes pass untranslated in both directions: there is no text mode here.
  UnmappedTally tally;
  bool noticed = false;
  NoteSettings notes;
  notes.lines = options.warnings;
  notes.tally = options.summary ? &tally : nullptr;
  notes.noticed = options.exit_status ? &noticed : nullptr;
  for (int k = 0; k < input_count; ++k) {
    const char* name = inputs[k];
    const char* shown;
    int input = open_input(name, &shown);
    // After the first input is opened: a missing file is reported first.
    if (!options.encoding_given) fatal("Missing option '-7' or '-8'");
    convert_fd(input, shown, options.encoding, frozen, out, notes);
    if (input != STDIN_FILENO) ::close(input);
  }
  out.flush();
  if (options.summary) {
    std::string summary = unmapped_summary(tally);
    out.note(summary.data(), summary.size());
    out.notes_flush();
  }
  return noticed ? 3 : 0;
}
