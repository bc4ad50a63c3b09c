// cmake --install into a fresh prefix: the programs in bin/, every map file
// in share/runemap/, the compressed manual pages in share/man/man1/, the
// copyright file and changelog in share/doc/runemap/, and an installed
// runemap that finds its maps by bare name from any working directory; and
// the Debian package that cpack makes of the same installation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/run_program.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const std::string& dir, const std::string& extension) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == extension) names.insert(entry.path().filename().string());
  return names;
}

bool executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

std::string gunzip(const std::string& path) {
  RunResult r = run_program(GZIP_BIN, {"-dc", path});
  EXPECT_EQ(r.status, 0) << path << ": " << r.err;
  return r.out;
}

// The manual pages compressed with gzip -9n (no name or time stamp in the
// header: the flags and the time stamp are 0), the copyright file and the changelog.
void expect_manual_pages_and_docs(const std::string& share) {
  EXPECT_EQ(names_in(share + "/man/man1", ".gz"),
            (std::set<std::string>{"runeform.1.gz", "runemap.1.gz"}));
  for (const std::string page : {"runemap.1", "runeform.1"}) {
    const std::string installed = share + "/man/man1/" + page + ".gz";
    EXPECT_TRUE(gunzip(installed) == read_file(std::string(MAN_SOURCE_DIR) + "/" + page))
        << page << " differs when installed";
    EXPECT_EQ(read_file(installed).substr(0, 8), std::string("\x1F\x8B\x08\0\0\0\0\0", 8)) << page;
  }
  const std::string doc = share + "/doc/runemap/";
  EXPECT_TRUE(read_file(doc + "copyright") == read_file(std::string(PACKAGING_SOURCE_DIR) + "/copyright"));
  EXPECT_TRUE(gunzip(doc + "changelog.gz") ==
              read_file(std::string(PACKAGING_SOURCE_DIR) + "/changelog"));
}

TEST(Install, LaysOutProgramsMapsAndManualPages) {
  TempDir prefix;
  RunResult install = run_program(CMAKE_BIN, {"--install", BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const std::string root = prefix.path();
  EXPECT_TRUE(executable(root + "/bin/runemap"));
  EXPECT_TRUE(executable(root + "/bin/runeform"));

  const std::set<std::string> maps = names_in(MAPS_SOURCE_DIR, ".map");
  EXPECT_EQ(names_in(root + "/share/runemap", ".map"), maps);
  for (const std::string& name : maps)
    EXPECT_TRUE(read_file(root + "/share/runemap/" + name) ==
                read_file(std::string(MAPS_SOURCE_DIR) + "/" + name))
        << name << " differs when installed";

  expect_manual_pages_and_docs(root + "/share");

  // Run from a directory without maps: the bare name is found in the
  // installed map directory, which -v names.
  TempDir elsewhere;
  RunOptions options;
  options.cwd = elsewhere.path();
  options.stdin_bytes = "caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 \xE2\x82\xAC\n";
  RunResult run = run_program(root + "/bin/runemap", {"-8", "-v", "-w", "-f", "cp437.map"}, options);
  EXPECT_EQ(visible(run.out), visible("caf\x82 \xC4\xC4 [U+20AC]\n"));
  const std::string cp437 = fs::canonical(root).string() + "/share/runemap/cp437.map";
  EXPECT_EQ(run.err, "Begin " + cp437 + "\nEnd " + cp437 + "\n(stdin):1: U+20AC  8364\n");
  EXPECT_EQ(run.status, 0);

  RunResult form = run_program(root + "/bin/runeform", {"-8", "0x263A"});
  EXPECT_EQ(visible(form.out), visible("\xE2\x98\xBA\n"));
  EXPECT_EQ(form.status, 0);
}

TEST(Install, TheDebianPackageHoldsTheSameInstallation) {
  if (std::string(DPKG_DEB_BIN).empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir dir;
  RunResult pack = run_program(CPACK_BIN, {"--config", std::string(BUILD_DIR) + "/CPackConfig.cmake",
                                           "-G", "DEB", "-B", dir.path()});
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << pack.out;

  const std::string root = dir.path() + "/root";
  ASSERT_EQ(run_program(DPKG_DEB_BIN, {"-x", deb, root}).status, 0);
  EXPECT_TRUE(executable(root + "/usr/bin/runemap"));
  EXPECT_TRUE(executable(root + "/usr/bin/runeform"));
  EXPECT_EQ(names_in(root + "/usr/share/runemap", ".map"), names_in(MAPS_SOURCE_DIR, ".map"));
  expect_manual_pages_and_docs(root + "/usr/share");
  RunResult control = run_program(DPKG_DEB_BIN, {"-f", deb, "Package", "Version"});
  EXPECT_EQ(control.out, "Package: runemap\nVersion: 1.2\n");
  // A new version needs its entry in packaging/changelog.
  const std::string version = run_program(DPKG_DEB_BIN, {"--field", deb, "Version"}).out;
  const std::string changelog = read_file(std::string(PACKAGING_SOURCE_DIR) + "/changelog");
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            "runemap (" + version.substr(0, version.find('\n')) + ") unstable; urgency=medium");

  TempDir elsewhere;
  RunOptions options;
  options.cwd = elsewhere.path();
  options.stdin_bytes = "\xD0\x96\xE2\x82\xAC";
  RunResult run = run_program(root + "/usr/bin/runemap", {"-8", "-f", "koi8-r.map"}, options);
  EXPECT_EQ(visible(run.out), visible("\xF6[U+20AC]"));
  EXPECT_EQ(run.status, 0);
}

}  // namespace
