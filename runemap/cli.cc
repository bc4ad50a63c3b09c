#include "runemap/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/diag.h"
#include "common/output.h"
#include "runemap/convert.h"
#include "runemap/map_list.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

void show_usage() {
  ReportText usage;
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
  usage.finish(1);
}

namespace {

bool is_character_device(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Options act as they are read, left to right; the first argument that does
// not begin with '-' (an empty one included) ends them. Returns the index of
// the first positional argument.
int read_options(int argc, char** argv, Options& options, Tables& tables) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-7") == 0) {
      options.encoding = ENC_UTF7;
    } else if (std::strcmp(arg, "-8") == 0) {
      options.encoding = ENC_UTF8;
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
    } else if (std::strcmp(arg, "-l") == 0) {
      list_maps(installed_map_dir());  // a listing: the run ends here
      output_flush();
      std::exit(0);
    } else {
      show_usage();
    }
  }
  return i;
}

}  // namespace

int runemap_run(int argc, char** argv) {
  Options options;
  Tables tables;
  install_defaults(tables);
  int first = read_options(argc, argv, options, tables);
  // Large (a pointer per page): kept off the stack.
  auto frozen = std::make_unique<OutputTables>(std::move(tables), options.warnings);

  int input = STDIN_FILENO;
  const char* input_name = "(stdin)";
  switch (argc - first) {
    case 0:
      if (is_character_device(STDIN_FILENO)) show_usage();
      break;
    case 1:
      input_name = argv[first];
      input = ::open(input_name, O_RDONLY);
      if (input < 0) fatal("Opening file \"%s\": %s\n", input_name, std::strerror(errno));
      break;
    default:
      show_usage();
  }
  if (options.encoding == ENC_NONE) fatal("Missing option '-7' or '-8'");

  // Bytes pass untranslated in both directions: there is no text mode here.
  convert(input, input_name, options.encoding, *frozen);
  if (input != STDIN_FILENO) ::close(input);
  output_flush();
  return 0;
}
