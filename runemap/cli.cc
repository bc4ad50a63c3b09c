#include "runemap/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/diag.h"
#include "common/output.h"
#include "runemap/converter.h"
#include "runemap/map_check.h"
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

// The map directory as -l names it: resolved, with a final '/'.
std::string shown_map_dir() {
  std::error_code error;
  std::string directory = installed_map_dir();
  std::filesystem::path shown = std::filesystem::weakly_canonical(directory, error);
  std::string dir = error ? directory : shown.string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The help of --help: every option, the inputs, the map directory, an
// example and the version. The usage text stays as it always was.
void add_help(ReportText& help) {
  help.add(
      "runemap %s: converts UTF-8 or UTF-7 text through mapping tables\n"
      "\n"
      "Usage: %s -7|-8|-m [-f mapfile]... [-v] [-w] [-s] [-e] [infile...]\n"
      "       %s -c mapfile...\n"
      "       %s -l | --help | --version\n"
      "\n",
      RUNEMAP_VERSION, program_name, program_name, program_name);
  help.add(
      "Input (one is required; of several the last counts):\n"
      "  -7           the input is UTF-7\n"
      "  -8           the input is UTF-8\n"
      "  -m           the input is UTF-8 mixed with Windows-1252 or Latin-1: a\n"
      "               byte that is not part of well-formed UTF-8 is read as its\n"
      "               Windows-1252 character\n"
      "\n"
      "Maps:\n"
      "  -f mapfile   load a map file (also -fmapfile); several are loaded in\n"
      "               turn, and later definitions override earlier ones\n"
      "  -c mapfile...\n"
      "               check map files: load them as -f would, report an error\n"
      "               as -f does, and warn on standard error about lines that\n"
      "               are legal but rarely meant; nothing is converted\n"
      "  -l           list the ready maps in the map directory\n"
      "  -v           trace on standard error which map files are loaded\n"
      "\n"
      "Notes and exit status:\n"
      "  -w           a note line on standard error for each character without\n"
      "               a mapping of its own: file:line: U+XXXX decimal\n"
      "  -s           at the end, a summary of those characters on standard\n"
      "               error, one line each with its count (with -m, and of the\n"
      "               bytes read as Windows-1252)\n"
      "  -e           end with status 3 when there was such a character (with\n"
      "               -m, or such a byte)\n"
      "\n"
      "  --help       this help\n"
      "  --version    the program's name and version\n"
      "\n"
      "Options act as they are read, from left to right; -c, -l, --help\n"
      "and --version end them. Each infile is converted in turn into one output on\n"
      "standard output; - is standard input, and so is no infile at all.\n"
      "\n");
  help.add(
      "Map directory: %s\n"
      "  A bare map name (no '/' or '\\') that is not in the current directory\n"
      "  is looked for beside the map that includes it, then here.\n"
      "\n"
      "Example: UTF-8 to plain ASCII, with a note for each character left as\n"
      "[U+XXXX]:\n"
      "  %s -8 -w -f ascii.map notes.txt > notes.ascii\n"
      "\n"
      "Exit status: 0 done; 1 a usage error or a reported error; 2 an input\n"
      "could not be read; 3 with -e, a character without a mapping of its own\n"
      "(or a byte that -m read as Windows-1252).\n",
      shown_map_dir().c_str(), program_name);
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
    } else if (std::strcmp(arg, "-c") == 0) {
      // The map files to check: every argument left; the run ends here.
      if (i + 1 == argc) show_usage();
      MapChecker checker([&out](const std::string& line) { out.note(line.data(), line.size()); });
      MapLoadSettings checking = settings;
      checking.observer = &checker;
      for (++i; i < argc; ++i) load_map_file(tables, argv[i], DEFAULT_MAP_DIR, 0, checking);
      options.answered = true;
      return i;
    } else if (std::strcmp(arg, "-l") == 0) {
      list_maps(out, installed_map_dir());  // a listing: the run ends here
      options.answered = true;
      return i;
    } else if (std::strcmp(arg, "--help") == 0) {
      ReportText help;
      add_help(help);
      write_text(help.text().c_str());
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

// Standard output, when it is a regular file: the file that an input must
// not be (see refuse_output_as_input).
struct OutputFile {
  bool regular = false;
  struct stat st {};
};

OutputFile output_file() {
  OutputFile f;
  f.regular = fstat(STDOUT_FILENO, &f.st) == 0 && S_ISREG(f.st.st_mode);
  return f;
}

// An input that is the output file itself would read what the run writes
// (with `>> self.txt` without end). With everything written so far flushed,
// such an input is refused when any of it is left to read: its offset is
// before the end of the file. At its end it gives nothing and is let be.
void refuse_output_as_input(int input, const char* shown, const OutputFile& output, Output& out) {
  struct stat st;
  if (!output.regular || fstat(input, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_dev != output.st.st_dev || st.st_ino != output.st.st_ino)
    return;
  out.flush();
  off_t offset = lseek(input, 0, SEEK_CUR);
  if (fstat(input, &st) != 0 || offset < 0 || offset < st.st_size)
    fatal("Input file \"%s\" is the output file", shown);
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
  const OutputFile output = output_file();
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
    refuse_output_as_input(input, shown, output, out);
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
