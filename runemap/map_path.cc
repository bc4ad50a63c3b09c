#include "runemap/map_path.h"

#include <strings.h>
#include <unistd.h>

#include <climits>


std::string installed_map_dir() {
  static const std::string dir = [] {
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string(RUNEMAP_INSTALL_MAP_DIR "/");
    std::string path(exe, static_cast<std::size_t>(n));
    // The program's path is resolved and absolute: bin/.. is bin's parent,
    // and the root is its own parent.
    path.erase(path.rfind('/'));  // the bin directory ("" for the root)
    if (path.empty()) return std::string("/share/runemap/");
    path.erase(path.rfind('/') + 1);
    return path + "share/runemap/";
  }();
  return dir;
}

std::string native_map_path(const char* name, const std::string& map_dir) {
  std::string native;
  constexpr std::size_t prefix = sizeof DEFAULT_MAP_DIR - 1;
  if (strncasecmp(name, DEFAULT_MAP_DIR, prefix) == 0) {
    native = map_dir;
    name += prefix;
  }
  for (; *name; ++name) native.push_back(*name == '\\' ? '/' : *name);
  return native;
}
