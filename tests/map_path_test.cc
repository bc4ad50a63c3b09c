// Where the map directory is, from the program's own resolved path: always
// absolute, also for a program at the root.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runemap/map_path.h"

namespace {

TEST(MapDirectory, IsShareRunemapBesideTheProgramsDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/runemap", "/usr/share/runemap/"},
      {"/usr/local/bin/runemap", "/usr/local/share/runemap/"},
      {"/opt/tools/build/bin/runemap", "/opt/tools/build/share/runemap/"},
      {"/bin/runemap", "/share/runemap/"},  // bin's parent is the root
      {"/runemap", "/share/runemap/"},      // the root is its own parent
      {"/home/me/runemap (deleted)", "/home/share/runemap/"},
  };
  for (const auto& [program, dir] : cases) EXPECT_EQ(map_dir_of_program(program), dir) << program;
}

}  // namespace
