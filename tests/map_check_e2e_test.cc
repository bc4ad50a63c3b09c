// runemap -c: map files loaded as -f loads them, errors reported as -f
// reports them, and a warning for each line that is legal but rarely meant.
#include <string>

#include "tests/runemap_case.h"

namespace {

// Builds the exact text -c writes for one warning, and a case's expected stderr concatenates these
// in the order they are printed; for example, warning("m.map", 3, "x") gives "m.map:3: warning:
// x\n".
std::string warning(const std::string& file, int line, const std::string& text) {
  return file + ":" + std::to_string(line) + ": warning: " + text + "\n";
}

// A case that checks m.map alone, with nothing to convert.
RunemapCase check_map(const std::string& name, const std::string& map, const std::string& err,
                      int status = 0) {
  // The fields follow the order the fuller cases below use: name, arguments, stdin, expected
  // stdout, expected stderr, status and files to create. Stdin and stdout stay empty because -c
  // converts nothing, and the status defaults to 0 because warnings alone do not fail a check.
  return {name, {"-c", "m.map"}, "", "", err, status, {{"m.map", map}}};
}

// The first case shows that a map with a comment, a symbol, a range and an include gives no output
// at all. The last case shows that a warning is printed before the report of an error that follows
// it.
TEST(MapCheck, LineTraps) {
  const std::string fills(2044, 'x');  // "65 " + fills: a line of 2047 characters
  // Worked example: "1F600 :D" reads decimal 1 and leaves "F600 :D" as text, so it defines U+0001,
  // and "08 x" reads octal 0, stopping at 8, so it defines U+0000. A tab, as in "66\tB", separates
  // like a space and draws no warning.
  check_cases({
      check_map("a clean map says nothing", "# a map\n0x41 a\nD 0x100 0xFFFF unsigned &#%u;\nI punct.map\n", ""),
      check_map("a symbol line without text",
                "0x41\n0x42 #SKIP#\n",
                warning("m.map", 1, "no text after the number: U+0041 is deleted (write #SKIP# if that is meant)")),
      check_map("a number running into its text", "1F600 :D\n08 x\n0x41 a\n66\tB\n",
                warning("m.map", 1, "no space between the number and the text \"F600 :D\": the line defines "
                                    "U+0001 (hexadecimal needs 0x or U+)") +
                    warning("m.map", 2, "no space between the number and the text \"8 x\": the line defines "
                                        "U+0000 (hexadecimal needs 0x or U+)")),
      check_map("texts and templates ending in what looks like a comment",
                "0x41 A   # the letter A\n0x42 #SKIP# # gone\n0x43 ## C\nD 0x100 0xFFFF unsigned &#%u;\t# decimal\n",
                warning("m.map", 1, "the text \"A   # the letter A\" runs to the end of the line: "
                                    "\"# the letter A\" is part of it, not a comment") +
                    warning("m.map", 2, "the text \"#SKIP# # gone\" runs to the end of the line: \"# gone\" is part "
                                        "of it, not a comment") +
                    warning("m.map", 3, "the text \"## C\" runs to the end of the line: \"## C\" is part of it, not "
                                        "a comment") +
                    warning("m.map", 4, "the template \"&#%u;\t# decimal\" runs to the end of the line: \"# "
                                        "decimal\" is part of it, not a comment")),
      check_map("a # that is no comment", "0x23 #\n0x41 No. #1\n0x42 a#b\nD 0x100 0x1FF #skip# # rest ignored\n"
                "D 0x200 0x2FF unsigned &#%u;\nI punct.map # rest ignored\n", ""),
      check_map("a line of 2047 characters: its newline is a line of its own", "65 " + fills + "\n0x42 b\n",
                warning("m.map", 1, "line longer than 2046 characters: what follows its first 2047 is read as line 2")),
      check_map("a line of 2046 characters is one line", "65 " + fills.substr(1) + "\n", ""),
      check_map("a longer line: the warning before the report on its rest", "65 " + fills + "yyy\n",
                warning("m.map", 1, "line longer than 2046 characters: what follows its first 2047 is read as "
                                    "line 2") +
                    report("Missing value in \"m.map\", line 2"),
                1),
  });
}

// A line warns only when a later line of the same file covers every code it defines. Partial
// overlaps draw nothing, as in 0x200..0x2FF against 0x280..0x3FF, or 0x41..0x42 against a later
// 0x41. A symbol above 255 followed by a range over it draws nothing either.
TEST(MapCheck, DefinitionsOverriddenInTheSameFile) {
  check_cases({
      check_map("a symbol defined again, and again",
                "0x41 a\n0x42 b\n0x41 A\n0x41 AA\n0x20AC EUR\n0x20AC euro\n",
                warning("m.map", 1, "U+0041 is defined again on line 3, so this line has no effect") +
                    warning("m.map", 3, "U+0041 is defined again on line 4, so this line has no effect") +
                    warning("m.map", 5, "U+20AC is defined again on line 6, so this line has no effect")),
      check_map("ranges held wholly by a later range",
                "D 0x100 0x1FF #skip#\nD 0x300 0x3FF #space#\nD 0 0xFFFF unsigned <%u>\nD 0x300 0x3FF #skip#\n",
                warning("m.map", 1, "all of U+0100..U+01FF is defined again on line 3, so this line has no effect") +
                    warning("m.map", 2, "all of U+0300..U+03FF is defined again on line 3, so this line has no "
                                        "effect")),
      check_map("below 256 the latest of either kind wins",
                "0x41 a\nD 0x40 0x5A #skip#\nD 0x61 0x61 #space#\n0x61 A\n",
                warning("m.map", 1, "U+0041 is defined again on line 2, so this line has no effect") +
                    warning("m.map", 3, "U+0061 is defined again on line 4, so this line has no effect")),
      check_map("nothing overridden entirely",
                "0x100 x\nD 0x100 0x1FF #skip#\nD 0x200 0x2FF #skip#\nD 0x280 0x3FF #space#\n"
                "D 0x41 0x42 #skip#\n0x41 a\n",
                ""),
      {"a definition again in another file is no matter", {"-c", "m.map"}, "", "", "", 0,
       {{"m.map", "0x41 a\nI sub.map\n0x42 b\n"}, {"sub.map", "0x41 A\n0x42 B\n"}}},
  });
}

// The warning stands at the line that loads a file a second time and quotes that name as written
// there. Names that reach the same file count as one, for example "./sub.map" and "sub.map". All
// files named after -c share one record, so a file named as an argument and included later also
// warns.
TEST(MapCheck, IncludesLoadedTwice) {
  check_cases({
      {"the same include twice", {"-c", "m.map"}, "", "",
       warning("m.map", 3, "sub.map is loaded again (first from m.map:1)"), 0,
       {{"m.map", "I sub.map\n0x41 a\nI sub.map\n"}, {"sub.map", "0x42 b\n"}}},
      {"the same file under two names, in two files", {"-c", "m.map"}, "", "",
       warning("dir/b.map", 1, "./sub.map is loaded again (first from dir/a.map:1)"), 0,
       {{"m.map", "I dir/a.map\nI dir/b.map\n"}, {"dir/a.map", "I sub.map\n"}, {"dir/b.map", "I ./sub.map\n"},
        {"sub.map", "0x42 b\n"}}},
      {"the files after -c load as one set", {"-c", "a.map", "sub.map", "b.map"}, "", "",
       warning("b.map", 1, "sub.map is loaded again (first from a.map:1)"), 0,
       {{"a.map", "I sub.map\n"}, {"b.map", "I sub.map\n"}, {"sub.map", "0x42 b\n"}}},
      {"an include of a file named before", {"-c", "sub.map", "b.map"}, "", "",
       warning("b.map", 1, "sub.map is loaded again (first named on the command line)"), 0,
       {{"b.map", "I sub.map\n"}, {"sub.map", "0x42 b\n"}}},
      {"a file that includes itself: one warning, then the report", {"-c", "m.map"}, "", "",
       warning("m.map", 2, "m.map is loaded again (first named on the command line)") +
           report("File \"m.map\": nesting too deep"),
       1, {{"m.map", "0x41 a\nI m.map\n"}}},
  });
}

// Each bad line is checked twice, once with -f as the reference and once with -c. -c must produce
// -f's exact stderr and status, preceded only by its own warnings.
TEST(MapCheck, LoadsAndReportsAsDashF) {
  // Every error of a map file ends the check with -f's report and status.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"Missing value", "x\n"},         {"Missing word", "D 1 2\n"},
      {"Illegal action", "D 1 2 x\n"},  {"Illegal range", "D 2 1 #skip#\n"},
      {"Illegal format", "D 0x100 0x1FF unsigned %s\n"},
      {"out of range", "0x80000000 x\n"},
      {"opening an include", "I gone.map\n"}};
  for (const auto& [name, map] : bad) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write("m.map", "0x41\n" + map);
    RunResult with_f = run_runemap({"-8", "-f", "m.map"}, "", dir);
    RunResult checked = run_runemap({"-c", "m.map"}, "", dir);
    EXPECT_EQ(with_f.status, 1);
    EXPECT_EQ(checked.status, 1);
    // -c writes nothing to stdout, even when it fails.
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err,
              warning("m.map", 1, "no text after the number: U+0041 is deleted (write #SKIP# if that is meant)") +
                  with_f.err);
  }
  // Map names after -c resolve as they do for -f: a bare name missing here is looked for in the
  // built map directory, and -v traces it with that full path. Options before -c run first, so the
  // bad -f map fails before m.map is checked, and stdin is never converted.
  check_cases({
      {"found in the map directory, traced with -v", {"-v", "-c", "punct.map"}, "", "",
       "Begin " + built_map_dir() + "punct.map\nEnd " + built_map_dir() + "punct.map\n"},
      {"a missing map names the map directory", {"-c", "nothere.map"}, "", "",
       report("Opening file \"" + built_map_dir() + "nothere.map\": No such file or directory\n"), 1},
      {"every argument after -c is a map file", {"-c", "m.map", "-8"}, "", "",
       report("Opening file \"" + built_map_dir() + "-8\": No such file or directory\n"), 1,
       {{"m.map", "0x41 a\n"}}},
      {"options before -c have acted", {"-8", "-f", "bad.map", "-c", "m.map"}, "", "",
       report("Missing value in \"bad.map\", line 1"), 1, {{"m.map", "0x41 a\n"}, {"bad.map", "x\n"}}},
      {"nothing is converted", {"-8", "-c", "m.map"}, "ignored", "", "", 0, {{"m.map", "0x41 a\n"}}},
  });
}

}  // namespace
