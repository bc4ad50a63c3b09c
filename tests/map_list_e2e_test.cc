// runemap -l: the list of the maps in the map directory, found beside the
// program as bin/../share/runemap/. The program is copied into a tree of
// its own so that the directory holds exactly the fixture's files.
#include <filesystem>
#include <string>

#include "tests/runemap_case.h"

namespace fs = std::filesystem;

namespace {

// A copy of runemap in DIR/bin/, and the map directory DIR/share/runemap/
// with `maps` (name, contents) unless `maps` is empty.
std::string install_copy(const TempDir& dir,
                         const std::vector<std::pair<std::string, std::string>>& maps) {
  fs::create_directories(dir.path() + "/bin");
  fs::copy_file(RUNEMAP_BIN, dir.path() + "/bin/runemap");
  for (const auto& [name, bytes] : maps) dir.write("share/runemap/" + name, bytes);
  return dir.path() + "/bin/runemap";
}

TEST(ListOfMaps, NamesEachMapWithTheFirstLineOfItsHeader) {
  TempDir dir;
  std::string runemap = install_copy(dir, {
      {"b.map", "# b.map: what b is for\n#\n# more about b\n0x41 a\n"},
      {"a-long-name.map", "  #   a comment without the name\r\n"},
      {"no-header.map", "0x41 a\n# not the first line\n"},
      {"empty.map", ""},
      {"other.map", "# a.map: another map's name stays\n"},
      {"notes.txt", "# not a map\n"},
      {"dir.map/x", "# a directory is no map\n"},
  });
  const std::string listing =
      "a-long-name.map  a comment without the name\n"
      "b.map            what b is for\n"
      "empty.map\n"
      "no-header.map\n"
      "other.map        a.map: another map's name stays\n"
      "Map directory: " + fs::canonical(dir.path()).string() + "/share/runemap/\n";
  const std::vector<std::vector<std::string>> args = {
      {"-l"}, {"-8", "-w", "-l", "-X", "no-such-file"}, {"-l", "-f", "no-such.map"}};
  for (const auto& a : args) {
    SCOPED_TRACE(a.size());
    RunOptions options;
    options.stdin_path = "/dev/null";  // a device: no matter, nothing is read
    options.cwd = dir.path();
    RunResult r = run_program(runemap, a, options);
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(ListOfMaps, SortsNamesAsAPersonReadsThem) {
  // A name before its longer forms, numbers by value, capitals among the
  // small letters; names that differ only in case or leading zeros keep
  // their byte order.
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> maps;
  for (const char* name : {"iso8859-13.map", "cp437-translit.map", "Zeta.map", "cp1252.map", "ascii-de.map",
                           "iso8859-2.map", "cp437.map", "alpha.map", "ascii.map", "cp437x.map", "v010.map",
                           "v9.map", "v10.map", "Alpha.map"})
    maps.push_back({name, ""});
  std::string runemap = install_copy(dir, maps);
  RunResult r = run_program(runemap, {"-l"});
  EXPECT_EQ(r.out,
            "Alpha.map\nalpha.map\nascii.map\nascii-de.map\ncp437.map\ncp437-translit.map\ncp437x.map\n"
            "cp1252.map\niso8859-2.map\niso8859-13.map\nv9.map\nv010.map\nv10.map\nZeta.map\n"
            "Map directory: " + fs::canonical(dir.path()).string() + "/share/runemap/\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ListOfMaps, OptionsBeforeItHaveActed) {
  TempDir dir;
  std::string runemap = install_copy(dir, {{"a.map", "# a.map: a\n"}});
  RunOptions options;
  options.cwd = dir.path();
  RunResult r = run_program(runemap, {"-f", "bad.map", "-l"}, options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, report("Opening file \"" + fs::canonical(dir.path()).string() +
                          "/share/runemap/bad.map\": No such file or directory\n"));
  EXPECT_EQ(r.status, 1);
}

TEST(ListOfMaps, AMissingMapDirectoryIsReported) {
  TempDir dir;
  std::string runemap = install_copy(dir, {});
  RunResult r = run_program(runemap, {"-l"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, report("Reading directory \"" + fs::canonical(dir.path()).string() + "/share/runemap/\": "
                          "No such file or directory\n"));
  EXPECT_EQ(r.status, 1);
}

}  // namespace
