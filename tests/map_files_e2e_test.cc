// Map files end to end: line syntax, numbers, actions, templates, includes,
// the map directory, -v traces, and which definition wins.
#include <filesystem>
#include <string>

#include "tests/runemap_case.h"

namespace {

// 252 is decimal for 0xFC and 0337 is octal for 0xDF. The #SPACE# line shows that words after the
// action are ignored, the lowercase d shows that a range letter may be small, and the final line
// includes greek.map.
const std::string kExampleMap =
    "# letters with diacritics, spelt out\n"
    "0xE4 ae\n"
    "U+00F6   oe\n"
    "252 ue\n"
    "0337 ss\n"
    "\n"
    "D U+0300 U+036F #skip#\n"
    "D 0x2000 0x200A #SPACE# (rest ignored)\n"
    "d 0x0100 0xFFFF unsigned &#%u;\n"
    "D 0x10000 0x10FFFF ulong  &#x%lX;\n"
    "I greek.map\n";

// The e's combining mark lies in the #skip# range 0x300..0x36F, and the character after "a" lies
// in the #SPACE# range. Both are covered again by the later 0x100..0xFFFF range, so they print as
// &#769; and &#8194;. The trace shows greek.map begun and ended inside my.map.
TEST(MapFiles, TheExampleMapLineByLine) {
  // The later range over 0x100..0xFFFF also covers the skipped and spaced
  // ranges before it: the newest range wins.
  check_case({"example", {"-8", "-v", "-f", "my.map"},
              "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F" "e\xCC\x81" "a\xE2\x80\x82" "b\xE2\x82\xAC\xF0\x9F\x98\x80\xCE\xB1",
              "aeoeuess" "e&#769;" "a&#8194;" "b&#8364;&#x1F600;alpha",
              "Begin my.map\nBegin greek.map\nEnd greek.map\nEnd my.map\n", 0,
              {{"my.map", kExampleMap}, {"greek.map", "0x3B1 alpha\n"}}});
}

TEST(MapFiles, LineSyntax) {
  // "65 " plus these 2044 characters is 2047, one more than the longest single line.
  const std::string long_text(2044, 'x');
  check_cases({
      {"no white space after a number", {"-8", "-fm.map"}, "A", "A!", "", 0, {{"m.map", "65A!\n"}}},
      {"octal, and octal ending at 8", {"-8", "-fm.map"}, "A", "z", "", 0,
       {{"m.map", "0101 y\n08 x\n0101 z\n"}}},
      {"octal stops at 8: code 0", {"-8", "-fm.map"}, std::string(1, '\0'), "8 x", "", 0,
       {{"m.map", "08 x\n"}}},
      {"hex prefixes", {"-8", "-fm.map"}, "ABCD", "1234", "", 0,
       {{"m.map", "U+41 1\nu+42 2\n0x43 3\n0X44 4\n"}}},
      {"sign, white space and a second 0x after a prefix", {"-8", "-fm.map"}, "AB", "12", "", 0,
       {{"m.map", "U+ 0x41 1\n0x+42 2\n"}}},
      {"0x without a hex digit after it reads 0", {"-8", "-fm.map"}, std::string(1, '\0'), "xg", "", 0,
       {{"m.map", "0x0xg\n"}}},
      {"empty text, texts with #, % and inner spaces", {"-8", "-fm.map"}, "ABC", "a  #%b%%", "", 0,
       {{"m.map", "0x41\n0x42 a  #%b%%\n0x43\n"}}},
      {"blank, white and comment lines", {"-8", "-fm.map"}, "A", "a", "", 0,
       {{"m.map", "\n \t\n   # 0x41 no\n#\n0x41 a\n"}}},
      {"CRLF lines and trailing white space", {"-8", "-fm.map"}, "AB", "aa b", "", 0,
       {{"m.map", "0x41 a\r\n0x42 a b \t\r\n"}}},
      {"a line ends at NUL", {"-8", "-fm.map"}, "A", "ab", "", 0,
       {{"m.map", std::string("0x41 ab\0cd\n", 11)}}},
      {"bytes 128..255 are not white space", {"-8", "-fm.map"}, "A", "\xA0x\xA0", "", 0,
       {{"m.map", "0x41 \xA0x\xA0\n"}}},
      {"keywords in any case; containing one is literal", {"-8", "-fm.map"}, "ABCD", " x#SKIP#D", "", 0,
       {{"m.map", "0x41 #Skip#\n0x42 #space#\n0x43 x#SKIP#\n0x44 #echo#\n"}}},
      {"a line of 2047 characters, then its newline alone", {"-8", "-fm.map"}, "", "",
       report("Missing value in \"m.map\", line 3"), 1,
       {{"m.map", "65 " + long_text + "\nx\n"}}},
      {"a longer line continues as a new line", {"-8", "-fm.map"}, "", "",
       report("Missing value in \"m.map\", line 2"), 1,
       {{"m.map", "65 " + long_text + "yyy\n"}}},
      {"text of 2044 characters", {"-8", "-fm.map"}, "A", long_text, "", 0,
       {{"m.map", "65 " + long_text + "\n"}}},
  });
}

TEST(MapFiles, RangeLinesAndTemplates) {
  // The uchar width formats only the low byte, so 0x141 with <%c> gives "<A>". Below 256, a
  // template is formatted once, when defined, and cut at its first NUL, so %c of 0 leaves an empty
  // text. At 0x100 the same uchar %c writes the NUL byte itself. Widths of 3000 and 100000 give
  // texts of exactly that length. <%100000c> for 0 pads the NUL with 99999 spaces, and the cut
  // leaves "<" plus those spaces. With -w, every character the range formats is noted, as is
  // U+0110 outside it.
  check_cases({
      {"width words and templates", {"-8", "-fm.map"}, "\xC4\x80\xC5\x81\xF0\x9F\x98\x80",
       "<256><A><1F600>", "", 0,
       {{"m.map", "D 0x100 0x100 unsigned <%u>\nD 0x141 0x141 uchar <%c>\nD 0x10000 0x1FFFF ulong <%lX>\n"}}},
      {"long and plain lengths under either width", {"-8", "-fm.map"}, "\xC4\x80\xF0\x9F\x98\x80",
       "1001F600", "", 0,
       {{"m.map", "D 0x100 0xFFFF unsigned %lX\nD 0x10000 0x1FFFF ulong  %X\n"}}},
      {"empty template writes nothing", {"-8", "-fm.map"}, "a\xC4\x80" "b", "ab", "", 0,
       {{"m.map", "D 0x100 0x1FF unsigned\n"}}},
      {"templates over bytes are applied once, cut at NUL", {"-8", "-fm.map"},
       std::string("\x00" "A\xC4\x80", 4), std::string("<65>\0", 5), "", 0,
       {{"m.map", "D 0 0x7F uchar %c\nD 0x41 0x41 uchar <%u>\nD 0x100 0x100 uchar %c\n"}}},
      {"long texts over bytes are kept whole", {"-8", "-fm.map"}, "AB",
       std::string(2998, ' ') + "41" + std::string(99998, '0') + "42", "", 0,
       {{"m.map", "D 0x41 0x41 uchar %3000X\nD 0x42 0x42 uchar %0100000X\n"}}},
      {"a very wide %c of 0 is cut at its NUL", {"-8", "-fm.map"}, std::string("\0x", 2),
       "<" + std::string(99999, ' ') + "<", "", 0,
       {{"m.map", "D 0 0 uchar <%100000c>\n0x78 <\n"}}},
      {"a range over 0xF0..0x10F", {"-8", "-w", "-fm.map"}, "\xC3\xB0\xC3\xBF\xC4\x80\xC4\x8F\xC4\x90",
       "{F0}{FF}{100}{10F}[U+0110]",
       "(stdin):1: U+00F0   240\n(stdin):1: U+00FF   255\n(stdin):1: U+0100   256\n"
       "(stdin):1: U+010F   271\n(stdin):1: U+0110   272\n", 0,
       {{"m.map", "D 0xF0 0x10F unsigned {%X}\n"}}},
      {"echo over bytes is allowed, with notes", {"-8", "-w", "-fm.map"}, "\xC2\x85",
       "\x85", "(stdin):1: U+0085   133\n", 0, {{"m.map", "D 0x80 0xFF #ECHO#\n"}}},
      {"space and skip", {"-8", "-fm.map"}, "a\xC4\x80\xC5\x80" "b", "a b", "", 0,
       {{"m.map", "d 0x100 0x13F #space#\nD 0x140 0x17F #SKIP# whatever\n"}}},
  });
}

TEST(MapFiles, WhichDefinitionWins) {
  // Above 255, a symbol beats any range, earlier or later, and -w notes the code the range skips.
  // Below 256, whichever definition comes last wins. Among ranges the newest wins, so 0x110 gets
  // "2". A later -f file overrides an earlier file and the defaults.
  check_cases({
      {"last symbol wins, no note", {"-8", "-w", "-fm.map"}, "\xE2\x98\xBA", "b", "", 0,
       {{"m.map", "0x263A a\n0x263A b\n"}}},
      {"symbol beats a later range", {"-8", "-w", "-fm.map"}, "\xE2\x98\xBA\xE2\x98\xBB", "a",
       "(stdin):1: U+263B  9787\n", 0, {{"m.map", "0x263A a\nD 0x2600 0x26FF #SKIP#\n"}}},
      {"later range beats a symbol over a byte", {"-8", "-w", "-fm.map"}, "A", "",
       "(stdin):1: U+0041    65\n", 0, {{"m.map", "0x41 a\nD 0x40 0x5F #SKIP#\n"}}},
      {"later symbol beats a range over a byte", {"-8", "-w", "-fm.map"}, "A", "a", "", 0,
       {{"m.map", "D 0x40 0x5F #SKIP#\n0x41 a\n"}}},
      {"newest range wins where ranges overlap", {"-8", "-fm.map"},
       "\xC4\x80\xC4\x90\xC4\xA0", "122", "", 0,
       {{"m.map", "D 0x100 0x11F unsigned 1\nD 0x110 0x12F unsigned 2\n"}}},
      {"later files override earlier ones and the defaults", {"-8", "-fa.map", "-fb.map"},
       "\x01\xE2\x82\xAC", "^A<EUR>", "", 0,
       {{"a.map", "0x20AC EUR\n1 ^A\n"}, {"b.map", "0x20AC <EUR>\n"}}},
  });
}

TEST(MapFiles, ReportsOfLinesAndDefinitions) {
  check_cases({
      {"missing value, counting blank and comment lines", {"-8", "-fm.map"}, "", "",
       report("Missing value in \"m.map\", line 4"), 1, {{"m.map", "\n# c\n0x41 a\nU41 x\n"}}},
      {"range with one number", {"-8", "-fm.map"}, "", "", report("Missing value in \"m.map\", line 1"), 1,
       {{"m.map", "D 0x100\n"}}},
      {"Dx", {"-8", "-fm.map"}, "", "", report("Missing value in \"m.map\", line 1"), 1, {{"m.map", "Dx\n"}}},
      {"range without a word", {"-8", "-fm.map"}, "", "", report("Missing word in \"m.map\", line 1"), 1,
       {{"m.map", "D 0x100 0x1FF\n"}}},
      {"include without a name", {"-8", "-fm.map"}, "", "", report("Missing word in \"m.map\", line 2"), 1,
       {{"m.map", "0x41 a\nI\n"}}},
      {"width words are exact", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "Illegal action \"ULONG\""), 1,
       {{"m.map", "D 0x100 0x1FF ULONG %X\n"}}},
      {"#ECHO# symbol above 255", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "#ECHO# out of range: 0x100"), 1,
       {{"m.map", "0x100 #echo#\n"}}},
      {"symbol above 0x7FFFFFFF", {"-8", "-fm.map"}, "", "", report_at("m.map", 2, "x out of range: 0xFFFFFFFF"), 1,
       {{"m.map", "# c\n0xFFFFFFFF x\n"}}},
      {"keyword text above 0x7FFFFFFF", {"-8", "-fm.map"}, "", "",
       report_at("m.map", 1, "#SKIP# out of range: 0x80000000"), 1, {{"m.map", "0x80000000 #SKIP#\n"}}},
      {"negative number wraps", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "x out of range: 0xFFFFFFFB"), 1,
       {{"m.map", "-5 x\n"}}},
      {"more digits than 32 bits hold", {"-8", "-fm.map"}, "", "",
       report_at("m.map", 1, "x out of range: 0xFFFFFFFF"), 1, {{"m.map", "-99999999999 x\n"}}},
      {"range in the wrong order", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "Illegal range"), 1,
       {{"m.map", "D 0x41 0x40 #SKIP#\n"}}},
      {"both ends too large and in the wrong order", {"-8", "-fm.map"}, "", "",
       report_at("m.map", 1, "Illegal range"), 1, {{"m.map", "D 0x90000000 0x80000000 #SKIP#\n"}}},
      {"begin too large", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "Begin of range to large: 0x80000000"), 1,
       {{"m.map", "D 0x80000000 0x80000001 #SKIP#\n"}}},
      {"end too large", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "End of range to large: 0x80000000"), 1,
       {{"m.map", "D 5 0x80000000 #SKIP#\n"}}},
      {"echo above 255", {"-8", "-fm.map"}, "", "", report_at("m.map", 1, "Out of range for #ECHO#"), 1,
       {{"m.map", "D 0 0x1FF #echo#\n"}}},
  });
}

TEST(MapFiles, TemplatesAreCheckedWhenDefined) {
  for (std::string bad : {"%s", "%n", "%p", "%f", "%*d", "%1$X", "%X%X", "100%", "%y"}) {
    check_case({"template " + bad, {"-8", "-fm.map"}, "", "",
                report_at("m.map", 2, "Illegal format \"" + bad + "\""), 1,
                {{"m.map", "# c\nD 0x100 0x1FF unsigned " + bad + "\n"}}});
  }
  // The check applies even though uchar at 0x41 lies wholly in the byte range, where templates are
  // formatted when defined.
  check_case({"checked even when it covers bytes only", {"-8", "-fm.map"}, "", "",
              report_at("m.map", 1, "Illegal format \"%s\""), 1, {{"m.map", "D 0x41 0x41 uchar %s\n"}}});
}

TEST(MapFiles, OpeningAndReadingFailures) {
  TempDir dir;
  dir.write("d/placeholder", "");
  // The directory d opens, and only reading fails, so the report says "Reading" rather than
  // "Opening".
  RunResult r = run_runemap({"-8", "-f", "d"}, "", dir);
  EXPECT_EQ(r.err, report("Reading file \"d\": Is a directory\n"));
  EXPECT_EQ(r.status, 1);
  // A bare name that is missing is reported under the map directory, even when it is included from
  // another directory. A name with a slash or backslash is tried only as written and is reported
  // with '/', and line reports use that form too.
  check_cases({
      {"missing map names the map directory", {"-8", "-f", "nothere.map"}, "", "",
       report("Opening file \"" + built_map_dir() + "nothere.map\": No such file or directory\n"), 1},
      {"a name with a backslash is tried only as written, and named in its native form",
       {"-8", "-f", "sub\\x.map"}, "", "", report("Opening file \"sub/x.map\": No such file or directory\n"), 1},
      {"so is a name with a slash", {"-8", "-f", "sub/x.map"}, "", "",
       report("Opening file \"sub/x.map\": No such file or directory\n"), 1},
      {"included missing file", {"-8", "-fm.map"}, "", "",
       report("Opening file \"" + built_map_dir() + "gone.map\": No such file or directory\n"), 1,
       {{"m.map", "I gone.map\n"}}},
      {"an include missing beside its file too", {"-8", "-fsub/m.map"}, "", "",
       report("Opening file \"" + built_map_dir() + "gone.map\": No such file or directory\n"), 1,
       {{"sub/m.map", "I gone.map\n"}}},
      {"an empty name", {"-8", "-f", ""}, "", "", report("Opening file \"\": empty map file name\n"), 1},
      {"line reports name the file opened", {"-8", "-f", "maps\\bad.map"}, "", "",
       report("Missing value in \"maps/bad.map\", line 1"), 1, {{"maps/bad.map", "x\n"}}},
  });
}

TEST(MapFiles, ANameThatExistsButCannotBeOpenedIsReportedAtThatName) {
  // Only a name that does not exist is looked for in the next place: a
  // symbolic-link loop or a directory named like a ready map never loads
  // the ready one. (Tests run as root: a mode of 000 opens all the same.)
  const std::string loop = "Too many levels of symbolic links\n";
  // loop_link is empty when no link is made, and err holds the whole expected stderr, including
  // any -v trace.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string loop_link;  // made a link to itself
    std::string err;
  };
  const Case cases[] = {
      {"a ready map's name", {"-8", "-v", "-f", "cp1252.map"}, "cp1252.map",
       report("Opening file \"cp1252.map\": " + loop)},
      {"a name of one's own", {"-8", "-f", "mine.map"}, "mine.map", report("Opening file \"mine.map\": " + loop)},
      {"an include beside its file", {"-8", "-fsub/m.map"}, "sub/cp1252.map",
       report("Opening file \"sub/cp1252.map\": " + loop)},
      {"a directory", {"-8", "-v", "-f", "dir/cp1252.map"}, "",
       "Begin dir/cp1252.map\n" + report("Reading file \"dir/cp1252.map\": Is a directory\n")},
      {"a directory included", {"-8", "-fdir/m.map"}, "",
       report("Reading file \"dir/cp1252.map\": Is a directory\n")},
  };
  // Every case gets a fresh tree in which sub/m.map and dir/m.map both include cp1252.map, while
  // dir/cp1252.map is a directory.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("sub/m.map", "I cp1252.map\n");
    dir.write("dir/m.map", "I cp1252.map\n");
    dir.write("dir/cp1252.map/placeholder", "");
    if (!c.loop_link.empty()) {
      std::filesystem::path link = dir.path() + "/" + c.loop_link;
      // The link's target is its own file name, relative to its directory, so opening the link
      // fails with "Too many levels of symbolic links".
      std::filesystem::create_symlink(link.filename(), link);
    }
    // Each case fails while loading maps, so stdout stays empty whatever the input is.
    RunResult r = run_runemap(c.args, "\xE2\x82\xAC", dir);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
}

// Each of f0 through f10 sets A and then includes the next file. f0 through f10 are 11 nested
// levels, so f10's include of f11 is reported as too deep, with 11 Begin lines and no End.
TEST(MapFiles, IncludesNestAndTrace) {
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 0; i <= 10; ++i)
    chain.push_back({"f" + std::to_string(i) + ".map",
                     "0x41 " + std::to_string(i) + "\nI f" + std::to_string(i + 1) + ".map\n"});
  std::string begins, ends;
  for (int i = 0; i <= 10; ++i) {
    begins += "Begin f" + std::to_string(i) + ".map\n";
    // The End lines are prepended, so the innermost file, f10, ends first.
    ends = "End f" + std::to_string(i) + ".map\n" + ends;
  }
  chain.push_back({"f11.map", ""});
  check_case({"11 levels and one more", {"-8", "-v", "-ff0.map"}, "", "",
              begins + report("File \"f11.map\": nesting too deep"), 1, chain});
  // Without f11, and with f10 no longer including anything, all 11 levels load, and the deepest
  // file's "10" sets A last.
  chain.pop_back();
  chain.back().second = "0x41 10\n";
  check_case({"11 levels load", {"-8", "-v", "-ff0.map"}, "A", "10", begins + ends, 0, chain});

  std::string self_begins;
  // A file that includes itself is begun 11 times before the same limit stops it.
  for (int i = 0; i < 11; ++i) self_begins += "Begin self.map\n";
  check_case({"a file that includes itself", {"-8", "-v", "-fself.map"}, "", "",
              self_begins + report("File \"self.map\": nesting too deep"), 1,
              {{"self.map", "0x41 a\nI self.map\n"}}});
  // An include acts where it stands: n.map sets A to 2 and B to 3, then m.map's later line sets B
  // back to "b", giving "2b". The extra "o.map" is ignored. Each file counts its own lines. A name
  // in the working directory is found before one beside the including file.
  check_cases({
      {"-v traces only files named after it", {"-8", "-fa.map", "-v", "-fb.map"}, "AB", "ab",
       "Begin b.map\nEnd b.map\n", 0, {{"a.map", "0x41 a\n"}, {"b.map", "0x42 b\n"}}},
      {"includes take effect at their place; only the first name counts", {"-8", "-fm.map"}, "AB", "2b", "", 0,
       {{"m.map", "0x41 1\nI n.map o.map\n0x42 b\n"}, {"n.map", "0x41 2\n0x42 3\n"}}},
      {"included file's own line count", {"-8", "-fm.map"}, "", "", report("Missing value in \"n.map\", line 2"), 1,
       {{"m.map", "0x41 1\nI n.map\n"}, {"n.map", "0x41 2\nx\n"}}},
      {"including file's count goes on", {"-8", "-fm.map"}, "", "", report("Missing value in \"m.map\", line 3"), 1,
       {{"m.map", "0x41 1\nI n.map\nx\n"}, {"n.map", "0x41 2\n\n\n"}}},
      {"an include beside the including file", {"-8", "-v", "-f", "maps\\top.map"}, "A", "s", 
       "Begin maps/top.map\nBegin maps/sub.map\nEnd maps/sub.map\nEnd maps/top.map\n", 0,
       {{"maps/top.map", "I sub.map\n"}, {"maps/sub.map", "0x41 s\n"}}},
      {"a name in the current directory comes first", {"-8", "-v", "-f", "maps\\top.map"}, "A", "c", 
       "Begin maps/top.map\nBegin sub.map\nEnd sub.map\nEnd maps/top.map\n", 0,
       {{"maps/top.map", "I sub.map\n"}, {"maps/sub.map", "0x41 s\n"}, {"sub.map", "0x41 c\n"}}},
      {"an include with a directory", {"-8", "-v", "-ftop.map"}, "A", "x",
       "Begin top.map\nBegin sub/x.map\nEnd sub/x.map\nEnd top.map\n", 0,
       {{"top.map", "I sub\\x.map\n"}, {"sub/x.map", "0x41 x\n"}}},
      {"'/' separates directories too: an include beside its file", {"-8", "-v", "-f", "sub/both.map"}, "A", "s",
       "Begin sub/both.map\nBegin sub/my.map\nEnd sub/my.map\nEnd sub/both.map\n", 0,
       {{"sub/both.map", "I my.map\n"}, {"sub/my.map", "0x41 s\n"}}},
  });
}

TEST(MapFiles, TheDefaultDirectoryIsTheInstalledMapDirectory) {
  // punct.map ships with the programs; the working directory has none.
  const std::string punct = built_map_dir() + "punct.map";
  // The trace shows that all four names, even the one written with a directory of its own, load
  // the built punct.map.
  check_cases({
      {"bare name", {"-8", "-v", "-f", "punct.map"}, "\xE2\x80\x9Cok\xE2\x80\x9D", "\"ok\"",
       "Begin " + punct + "\nEnd " + punct + "\n"},
      {"written with the directory, any case", {"-8", "-v", "-f", "C:\\Runes\\punct.map"}, "\xE2\x82\xAC", "EUR",
       "Begin " + punct + "\nEnd " + punct + "\n"},
      {"included from a file in the current directory", {"-8", "-v", "-fm.map"}, "\xE2\x80\xA6", "...",
       "Begin m.map\nBegin " + punct + "\nEnd " + punct + "\nEnd m.map\n", 0,
       {{"m.map", "I punct.map\n"}}},
      {"included from a file in another directory", {"-8", "-v", "-fsub/mine.map"}, "\xE2\x80\xA6" "A", "...a",
       "Begin sub/mine.map\nBegin " + punct + "\nEnd " + punct + "\nEnd sub/mine.map\n", 0,
       {{"sub/mine.map", "I punct.map\n0x41 a\n"}}},
  });
}

TEST(MapFiles, ALargeMapLoads) {
  std::string map;
  // The numbers run in decimal from 65536, which is 0x10000. Texts such as "#0" are not keywords
  // and stay literal. The second input character has no mapping and prints as [U+000F0000].
  for (int i = 0; i < 100000; ++i) map += std::to_string(0x10000 + i) + " #" + std::to_string(i) + "\n";
  check_case({"100000 single mappings", {"-8", "-fbig.map"}, "\xF0\x90\x80\x80\xF3\xB0\x80\x80",
              "#0[U+000F0000]", "", 0, {{"big.map", map}}});
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer needs a huge address space
TEST(MapFiles, RunningOutOfMemoryIsReported) {
  TempDir dir;
  std::string line = " " + std::string(2000, 'x') + "\n";
  std::string map;
  // 40000 lines of roughly 2001 bytes each come to about 80 MB of text, above the 48 MiB (50331648
  // bytes) address-space limit set below. Loading must therefore fail with "Out of memory" and
  // status 1.
  for (int i = 0; i < 40000; ++i) map += std::to_string(0x10000 + i) + line;
  dir.write("huge.map", map);
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_bytes = "x";
  options.address_space_limit = 48ul << 20;
  // run_program is called directly so the address-space limit can be passed in options.
  RunResult r = run_program(RUNEMAP_BIN, {"-8", "-fhuge.map"}, options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, report("Out of memory"));
  EXPECT_EQ(r.status, 1);
}
#endif

}  // namespace
