// runemap end to end: command line, reports, UTF-8 input through the
// built-in tables, -w notes, output errors.
#include <signal.h>

#include <algorithm>
#include <string>

#include "tests/runemap_case.h"

namespace {

// Tests compare this text byte for byte, on standard error after a bad option and on standard
// output for --help, so it must change together with the program's usage text.
const std::string kUsage =
    "\nThis is runemap, version 1.0\n\n"
    "Usage: runemap -7|-8 [-f mapfile] [-v] [-w] [infile]\n\n"
    "  -7 : Input is UTF-7\n"
    "  -8 : Input is UTF-8\n"
    "  -f : File with definitions of the symbol mappings\n"
    "       If multiple -f options are given, the files are processed in turn\n"
    "  -v : Verbose\n"
    "  -w : Warning messages\n\n";

// The options are parsed before any input is read. Any unknown option, or any option after the
// first file name, gives the usage with status 1. An empty argument counts as a file name, hence
// the usage for a later -w. A -f map is loaded as soon as it is parsed, so its error comes before
// a later bad -X. Text joined to -f, as in -foo, is the file name, and so is the next argument
// even if it starts with '-'.
TEST(CommandLine, OptionsAndReports) {
  // Mapping 0x41 to "a" makes input "A" come out as "a", which shows the map was loaded in each -f
  // form.
  const std::string map = "0x41 a\n";
  check_cases({
      {"no encoding", {}, "x", "", report("Missing option '-7' or '-8'"), 1},
      {"unknown option --", {"--", "-8"}, "x", "", kUsage, 1},
      {"unknown option -V", {"-V"}, "x", "", kUsage, 1},
      {"unknown option -F", {"-8", "-F"}, "x", "", kUsage, 1},
      {"unknown option -7x", {"-7x"}, "x", "", kUsage, 1},
      {"option after the file", {"in.txt", "-8"}, "", "", kUsage, 1, {{"in.txt", "A"}}},
      {"-f last", {"-8", "-f"}, "x", "", report("Missing argument for option '-f'"), 1},
      {"missing file before missing encoding", {"nope.txt"}, "", "",
       report("Opening file \"nope.txt\": No such file or directory\n"), 1},
      {"empty file name", {"-8", ""}, "", "", report("Opening file \"\": No such file or directory\n"), 1},
      {"-7 -8 is UTF-8", {"-7", "-8"}, "+AGE-\xC3\xA9", "+AGE-\xE9"},
      {"-8 -7 is UTF-7", {"-8", "-7"}, "+AGE-\xC3\xA9", "a\xC3\xA9"},
      {"named input file", {"-8", "in.txt"}, "ignored", "caf\xE9\n", "", 0, {{"in.txt", "caf\xC3\xA9\n"}}},
      {"-fNAME", {"-fm.map", "-8"}, "A", "a", "", 0, {{"m.map", map}}},
      {"-f NAME", {"-f", "m.map", "-8"}, "A", "a", "", 0, {{"m.map", map}}},
      {"-foo loads oo", {"-foo", "-8"}, "A", "a", "", 0, {{"oo", map}}},
      {"-f -v loads a file named -v", {"-f", "-v", "-8"}, "A", "a", "", 0, {{"-v", map}}},
      {"map error before a later bad option", {"-f", "bad.map", "-X"}, "", "",
       report("Missing value in \"bad.map\", line 1"), 1, {{"bad.map", "x\n"}}},
      {"empty argument ends the options", {"-8", "", "-w"}, "", "", kUsage, 1},
  });
}

TEST(CommandLine, HelpAndVersion) {
  check_cases({
      {"--help: the usage text on standard output", {"--help"}, "", kUsage},
      {"--version", {"--version"}, "", "runemap 1.2\n"},
      {"options before them have acted", {"-8", "-v", "-fm.map", "--version", "-X"}, "", "runemap 1.2\n",
       "Begin m.map\nEnd m.map\n", 0, {{"m.map", "0x41 a\n"}}},
      {"other long options are unknown", {"--verbose"}, "", "", kUsage, 1},
      {"after the first input they are misplaced", {"-8", "in.txt", "--help"}, "", "", kUsage, 1,
       {{"in.txt", "A"}}},
  });
}

TEST(CommandLine, SeveralInputsAndStandardInput) {
  // a.txt ends without a newline and b.txt holds an empty line, so the notes show line numbers
  // counted afresh for each input, such as b.txt:3.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "a\x01\n\x01"}, {"b.txt", "b\n\nB\x01"}};
  // A UTF-8 sequence or UTF-7 run never spans two inputs: the end of c.txt cuts it, and the rest
  // of it in d.txt is read as new input. Once standard input has been read to its end, a second
  // "-" reads nothing more.
  check_cases({
      {"in order into one output; notes name each input, lines from 1", {"-8", "-w", "a.txt", "b.txt", "-", "a.txt"},
       "\x01s", "a[U+0001]\n[U+0001]b\n\nB[U+0001][U+0001]sa[U+0001]\n[U+0001]",
       "a.txt:1: U+0001     1\na.txt:2: U+0001     1\nb.txt:3: U+0001     1\n(stdin):1: U+0001     1\n"
       "a.txt:1: U+0001     1\na.txt:2: U+0001     1\n", 0, files},
      {"- alone is standard input", {"-8", "-"}, "x", "x"},
      {"- twice: read to its end once", {"-8", "-", "-"}, "x", "x"},
      {"a UTF-8 sequence ends with its file", {"-8", "c.txt", "d.txt"}, "", "x\xE2[U+0082]\xACy", "", 0,
       {{"c.txt", "x\xE2\x82"}, {"d.txt", "\xACy"}}},
      {"a UTF-7 run ends with its file", {"-7", "c.txt", "d.txt"}, "", "aAGE-", "", 0,
       {{"c.txt", "+AGE"}, {"d.txt", "AGE-"}}},
      {"an input that cannot be opened ends the run after the ones before it", {"-8", "a.txt", "nope.txt", "b.txt"},
       "", "a[U+0001]\n[U+0001]", report("Opening file \"nope.txt\": No such file or directory\n"), 1, files},
      {"the first input is opened before the encoding is missed", {"a.txt", "b.txt"}, "", "",
       report("Missing option '-7' or '-8'"), 1, files},
      {"an option after the first input is misplaced", {"-8", "a.txt", "b.txt", "-w"}, "", "", kUsage, 1, files},
      {"-- stays unknown after an input", {"-8", "a.txt", "--"}, "", "", kUsage, 1, files},
  });
}

TEST(CommandLine, CharacterDeviceOnStandardInputGivesUsage) {
  // Each list reads standard input at some point, either with no file named or through "-". The
  // empty list also lacks -8, yet it gets the usage rather than the missing-encoding report, so
  // the device check comes first.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-8"},
                           std::vector<std::string>{"-8", "-"},
                           std::vector<std::string>{"-8", "/dev/null", "-"}}) {
    RunOptions options;
    options.stdin_path = "/dev/null";
    RunResult r = run_program(RUNEMAP_BIN, args, options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.status, 1);
  }
}

// The name is what follows the last '/', '\' or ':', with the extension dropped, cut to eight
// characters. RUNEMAP.EXE becomes RUNEMAP and not the first eight characters "RUNEMAP.", which
// shows the extension goes before the cut.
TEST(CommandLine, ProgramNameIsTheFileNamePartCutToEightCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/local/bin/runemap", "runemap"},
      {"C:\\TOOLS\\RUNEMAP.EXE", "RUNEMAP"},
      {"./convert-everything.v2", "convert-"},
      {"a:b", "b"},
  };
  for (const auto& [argv0, name] : cases) {
    RunOptions options;
    options.stdin_bytes = "x";
    options.argv0 = argv0;
    RunResult r = run_program(RUNEMAP_BIN, {}, options);
    EXPECT_EQ(r.err, "\nError " + name + ": Missing option '-7' or '-8'\n\n") << argv0;
    options.argv0 = argv0;
    // The same name must also appear in the usage text that a bad option brings.
    r = run_program(RUNEMAP_BIN, {"-X"}, options);
    EXPECT_NE(r.err.find("Usage: " + name + " -7|-8"), std::string::npos) << argv0;
  }
}

// Opening a directory succeeds but reading it fails inside the scanner. The message is the
// scanner's own and the status is 2, not the 1 of runemap's reports.
TEST(CommandLine, DirectoryAsInputIsAReadFailureOfTheScanner) {
  TempDir dir;
  RunResult r = run_runemap({"-8", dir.path()}, "", dir);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "input in flex scanner failed\n");
  EXPECT_EQ(r.status, 2);
}

// Every write to /dev/full fails with ENOSPC. Setting stdout_path also keeps run_program from
// reading the output back.
TEST(Output, WriteErrorIsReported) {
  RunOptions options;
  options.stdin_bytes = "some text\n";
  options.stdout_path = "/dev/full";
  RunResult r = run_program(RUNEMAP_BIN, {"-8"}, options);
  EXPECT_EQ(r.err, report("Writing output: No space left on device"));
  EXPECT_EQ(r.status, 1);
}

// Runs a bash script in `dir`; returns what it prints.
std::string run_script(const TempDir& dir, const std::string& text) {
  // The script first changes to dir, so relative names in text resolve there. Only the script's
  // standard output is captured.
  std::string script = dir.write("script.sh", "cd '" + dir.path() + "'\n" + text);
  FILE* shell = popen(("bash '" + script + "'").c_str(), "r");
  // EXPECT_NE records the failure and goes on; the loop and pclose are then skipped through the
  // null check.
  EXPECT_NE(shell, nullptr);
  std::string out;
  char buffer[256];
  for (std::size_t n; shell && (n = fread(buffer, 1, sizeof buffer, shell)) > 0;) out.append(buffer, n);
  if (shell) pclose(shell);
  return out;
}

TEST(Output, ClosedPipeEndsQuietly) {
  // A reader that goes away ends the converter by SIGPIPE, like any filter;
  // where the parent ignores SIGPIPE, the closed pipe is a write error.
  TempDir dir;
  // Four MiB is far more than a pipe holds, so runemap is still writing when head exits after one
  // byte.
  dir.write("big.txt", std::string(1 << 22, 'x'));
  const std::string run = std::string("'") + RUNEMAP_BIN + "' -8 big.txt 2>err | head -c 1 >/dev/null";
  // PIPESTATUS[0] is runemap's own status in the pipeline. Left at the default, SIGPIPE kills it
  // silently.
  EXPECT_EQ(run_script(dir, run + "; echo ${PIPESTATUS[0]}"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(read_file(dir.path() + "/err"), "");
  // A signal ignored with trap stays ignored across exec, so the write fails with EPIPE instead,
  // which gives a report and status 1.
  EXPECT_EQ(run_script(dir, "trap '' PIPE; " + run + "; echo ${PIPESTATUS[0]}"), "1\n");
  EXPECT_EQ(read_file(dir.path() + "/err"), report("Writing output: Broken pipe"));
}

TEST(Output, LosingTheReaderOfTheNotesNeverShortensTheConversion) {
  TempDir dir;
  std::string text;
  // Each input line becomes "a[U+0001][U+20AC]\n" under the default tables, 1 + 8 + 8 + 1 = 18
  // bytes, which gives the expected size of 100000 × 18.
  for (int i = 0; i < 100000; ++i) text += "a\x01\xE2\x82\xAC\n";
  dir.write("big.txt", text);
  const std::string runemap = std::string("'") + RUNEMAP_BIN + "'";
  // "2>&1 >out.txt" sends the notes into the pipe before standard output is moved to the file.
  // head -n 3 then closes the notes' reader early, yet status 0 and an out.txt equal to plain.txt
  // show that the conversion ran to its end.
  EXPECT_EQ(run_script(dir, runemap + " -8 big.txt >plain.txt; " + runemap +
                                " -8 -w big.txt 2>&1 >out.txt | head -n 3 >notes.txt;"
                                " echo ${PIPESTATUS[0]}"),
            "0\n");
  EXPECT_EQ(read_file(dir.path() + "/notes.txt"),
            "big.txt:1: U+0001     1\nbig.txt:1: U+20AC  8364\nbig.txt:2: U+0001     1\n");
  std::string out = read_file(dir.path() + "/out.txt");
  EXPECT_EQ(out.size(), 100000u * 18);
  // EXPECT_TRUE on the comparison keeps a failure from printing both strings of 1.8 million bytes.
  EXPECT_TRUE(out == read_file(dir.path() + "/plain.txt")) << "the output differs";
}

TEST(MapDirectory, WithoutProcTheDirectoryFixedAtBuildTimeIsUsed) {
  // /proc hidden in a mount namespace of its own, as in a chroot.
  TempDir dir;
  // An empty tmpfs is mounted over /proc inside a private mount namespace. "$0" is the runemap
  // path, run with -l, and its standard error is merged into the captured text.
  std::string out = run_script(
      dir, std::string("unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc && '") +
               "'exec \"$0\" -l' '" + RUNEMAP_BIN + "' 2>&1; echo status $?");
  // Without the privilege to create the namespace or mount, unshare or mount prints its own error,
  // and the test is skipped instead of failed.
  if (out.find("unshare:") != std::string::npos || out.find("mount:") != std::string::npos)
    GTEST_SKIP() << "no mount namespace here: " << out;
  const std::string dir_fixed = RUNEMAP_INSTALL_MAP_DIR "/";
  // The quoted directory must be the one compiled in as RUNEMAP_INSTALL_MAP_DIR, with a slash
  // appended.
  EXPECT_NE(out.find("\"" + dir_fixed + "\""), std::string::npos) << out;
}

// Every code point class of the built-in tables, decoded from UTF-8.
TEST(DefaultTables, EachClassOfCodePoint) {
  // Code points up to 0xFF other than controls and DEL come out as one byte, e.g. the two bytes C3
  // A9 as the single byte E9. Tab, newline, form feed and return pass as themselves. Every other
  // value is written as [U+...], with four hex digits up to FFFF and eight above it.
  check_cases({
      {"ASCII", {"-8"}, "A~ ", "A~ "},
      {"Latin-1 as one byte each", {"-8"}, "\xC3\xA9\xC2\xA0\xC3\xBF", "\xE9\xA0\xFF"},
      {"tab, newline, form feed, return", {"-8"}, "\t\n\f\r", "\t\n\f\r"},
      {"other controls", {"-8"}, std::string("\x00\x01\x0B\x1B\x1F", 5),
       "[U+0000][U+0001][U+000B][U+001B][U+001F]"},
      {"DEL and C1 controls", {"-8"}, "\x7F\xC2\x80\xC2\x9F", "[U+007F][U+0080][U+009F]"},
      {"BMP", {"-8"}, "\xC4\x80\xE2\x82\xAC\xEF\xBF\xBF", "[U+0100][U+20AC][U+FFFF]"},
      {"beyond the BMP", {"-8"}, "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xFD\xBF\xBF\xBF\xBF\xBF",
       "[U+00010000][U+0001F600][U+7FFFFFFF]"},
  });
}

// The scanner's cuts, seen through the default tables, which write 80..9F as
// [U+00XX] whether they arrive as a byte or as a decoded value.
TEST(Utf8Input, MalformedSequencesAreCutIntoBytesAndValues) {
  // A lead byte takes the next byte as a continuation whatever its value. C3 then 'A' gives (0x03
  // << 6) | (0x41 & 0x3F) = 0xC1, written as one byte. E2 then E2 82 gives (0x2 << 12) | (0x22 <<
  // 6) | 0x02 = 0x2882, leaving AC alone. Overlong forms are decoded too: C1 81 gives (0x01 << 6)
  // | 0x01 = 0x41, 'A'. Only a newline or the end of input cuts a sequence, and its lead byte is
  // then written as itself.
  check_cases({
      {"ASCII after a lead byte is a continuation", {"-8"}, "\xC3" "A", "\xC1"},
      {"newline cuts a sequence", {"-8"}, "\xC3\n", "\xC3\n"},
      {"lead byte at the end", {"-8"}, "\xC3", "\xC3"},
      {"cut three-byte lead", {"-8"}, "\xE0" "A", "\xE0" "A"},
      {"cut four-byte sequence", {"-8"}, "\xF0\x9F\x98\nA", "\xF0[U+009F][U+0098]\nA"},
      {"lead byte as a continuation", {"-8"}, "\xC3\xC3\xA9", "\xC3\xA9"},
      {"lead byte as a continuation, 3 bytes", {"-8"}, "\xE2\xE2\x82\xAC", "[U+2882]\xAC"},
      {"NUL as a continuation", {"-8"}, std::string("\xC3\x00", 2), "\xC0"},
      {"NUL alone", {"-8"}, std::string("\x00\xC3\xA9", 3), std::string("[U+0000]\xE9")},
      {"overlong NUL", {"-8"}, "\xC0\x80", "[U+0000]"},
      {"overlong A", {"-8"}, "\xC1\x81", "A"},
      {"surrogate", {"-8"}, "\xED\xA0\x80", "[U+D800]"},
      {"largest 4-byte", {"-8"}, "\xF7\xBF\xBF\xBF", "[U+001FFFFF]"},
      {"5-byte", {"-8"}, "\xF8\x88\x80\x80\x80", "[U+00200000]"},
      {"6-byte with ASCII tail", {"-8"}, "\xFC\xBF\xBF\xBF\xBF" "A", "[U+3FFFFFC1]"},
      {"stray bytes", {"-8"}, "\x80\xFE\xFF", "[U+0080]\xFE\xFF"},
      {"CRLF", {"-8"}, "a\r\nb", "a\r\nb"},
      {"empty input", {"-8"}, "", ""},
  });
}

TEST(Utf8Input, SequenceAcrossARefillDecodesWhole) {
  // 8191 ASCII bytes put the three-byte sequence at offsets 8191 to 8193, across the 8192-byte
  // boundary.
  std::string input = std::string(8191, 'a') + "\xE2\x82\xAC\n";
  check_case({"straddles the first refill", {"-8"}, input, std::string(8191, 'a') + "[U+20AC]\n"});
}

// A note is "name:line: U+XXXX" followed by the decimal value right-aligned: width 5 up to FFFF
// and width 10 above it. So U+0001 gives "    1" and U+0001F600 gives "    128512".
TEST(Warnings, NoteLinesNameInputLineAndValue) {
  check_cases({
      {"stdin, line numbers from 1", {"-8", "-w"}, "\t\x01\n\n\xE2\x82\xAC\n", "\t[U+0001]\n\n[U+20AC]\n",
       "(stdin):1: U+0001     1\n(stdin):3: U+20AC  8364\n"},
      {"named file and a wide value", {"-w", "-8", "in.txt"}, "",
       "[U+0001F600]", "in.txt:1: U+0001F600     128512\n", 0, {{"in.txt", "\xF0\x9F\x98\x80"}}},
      {"-w anywhere among the options", {"-8", "-fm.map", "-w"}, "\xE2\x82\xAC\xE2\x80\x94",
       "EUR[U+2014]", "(stdin):1: U+2014  8212\n", 0, {{"m.map", "0x20AC EUR\n"}}},
      {"no note for mapped bytes", {"-8", "-w"}, "A\xC3\xA9\r\n", "A\xE9\r\n", ""},
  });
}

TEST(Summary, OneLinePerCharacterWithoutAMappingInOrderOfFirstAppearance) {
  // A summary line is the character's first note, a tab and its count over all inputs, then a tab
  // and the character's UTF-8 unless it is a control, a surrogate or above 10FFFF. In the first
  // case U+0001 has two occurrences in in.txt and one on standard input, hence 3.
  check_cases({
      {"where first, the note's value, how often, the character", {"-8", "-s", "in.txt", "-"},
       "\xE2\x82\xAC\x01",
       "[U+0001]\n[U+20AC][U+20AC][U+0001F600][U+0001]\n[U+20AC][U+0001]",
       "in.txt:1: U+0001     1\t3\n"
       "in.txt:2: U+20AC  8364\t3\t\xE2\x82\xAC\n"
       "in.txt:2: U+0001F600     128512\t1\t\xF0\x9F\x98\x80\n", 0,
       {{"in.txt", "\x01\n\xE2\x82\xAC\xE2\x82\xAC\xF0\x9F\x98\x80\x01\n"}}},
      {"-w and -s: the notes, then the summary", {"-8", "-w", "-s"}, "\xCE\xB1\n\xCE\xB1",
       "[U+03B1]\n[U+03B1]",
       "(stdin):1: U+03B1   945\n(stdin):2: U+03B1   945\n(stdin):1: U+03B1   945\t2\t\xCE\xB1\n"},
      {"controls, surrogates and values above 10FFFF are not shown", {"-8", "-s"},
       "\xC2\x85\xED\xA0\x80\xF8\x88\x80\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF",
       "[U+0085][U+D800][U+00200000][U+0010FFFF][U+FFFF]",
       "(stdin):1: U+0085   133\t1\n(stdin):1: U+D800 55296\t1\n"
       "(stdin):1: U+00200000    2097152\t1\n(stdin):1: U+0010FFFF    1114111\t1\t\xF4\x8F\xBF\xBF\n"
       "(stdin):1: U+FFFF 65535\t1\t\xEF\xBF\xBF\n"},
      {"mapped characters are not listed", {"-8", "-s", "-fm.map"}, "\xE2\x82\xAC\xE2\x80\x94",
       "EUR[U+2014]", "(stdin):1: U+2014  8212\t1\t\xE2\x80\x94\n", 0, {{"m.map", "0x20AC EUR\n"}}},
      {"nothing without a mapping: no summary", {"-8", "-s"}, "plain \xC3\xA9", "plain \xE9"},
  });
}

// The summary lists at most 100,000 different characters; the occurrences
// of the others are summed up in one closing line, so memory does not grow
// with the input.
TEST(Summary, ListsAtMostOneHundredThousandCharacters) {
  std::string input;
  // Four-byte UTF-8 for values from 0x10000 up, e.g. 0x10000 gives F0 90 80 80.
  auto add = [&input](unsigned c) {  // four-byte forms from U+10000 up
    input += static_cast<char>(0xF0 | (c >> 18));
    input += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    input += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    input += static_cast<char>(0x80 | (c & 0x3F));
  };
  // These are 100002 different characters, so the last two, 0x10000 + 100000 and 0x10000 + 100001,
  // fall beyond the limit of 100000.
  for (unsigned c = 0x10000; c < 0x10000 + 100002; ++c) add(c);
  add(0x10000);  // listed: counted
  // The unlisted characters now have 1 + 2 = 3 occurrences, the number the closing line must give.
  add(0x10000 + 100001);  // not listed: summed up
  TempDir dir;
  RunResult r = run_runemap({"-8", "-s", "-e"}, input, dir);
  EXPECT_EQ(r.status, 3);
  ASSERT_GT(r.err.size(), 200u);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "(stdin):1: U+00010000      65536\t2\t\xF0\x90\x80\x80\n");
  // Searching back from size − 2 skips the final newline, so tail is the whole last line.
  std::string tail = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
  EXPECT_EQ(tail, "(3 more occurrences of characters not listed: the summary lists at most 100000)\n");
  // 100000 listed lines plus the closing line make 100001 newlines; the input has none of its own,
  // so there are no notes from other lines.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 100001);
}

TEST(ExitStatus, ThreeWhenACharacterHadNoMappingOfItsOwn) {
  // A range marked #SKIP# writes nothing, yet its characters still count as unmapped for -e. A
  // report's status 1 replaces 3, and without -e the status stays 0 even when -s lists characters.
  check_cases({
      {"-e: all of the output, then status 3", {"-8", "-e"}, "a\x01" "b", "a[U+0001]b", "", 3},
      {"-e and nothing without a mapping", {"-8", "-e"}, "ab\xC3\xA9\n", "ab\xE9\n", "", 0},
      {"a map that leaves nothing out", {"-8", "-e", "-fm.map"}, "\x01", "^A", "", 0, {{"m.map", "1 ^A\n"}}},
      {"a skipped range writes nothing but is no mapping of its own", {"-8", "-e", "-fm.map"}, "a\xCC\x81",
       "a", "", 3, {{"m.map", "D 0x300 0x36F #SKIP#\n"}}},
      {"over all inputs", {"-8", "-e", "a.txt", "b.txt"}, "", "[U+0001]b", "", 3,
       {{"a.txt", "\x01"}, {"b.txt", "b"}}},
      {"a report wins over status 3", {"-8", "-e", "a.txt", "nope.txt"}, "", "[U+0001]",
       report("Opening file \"nope.txt\": No such file or directory\n"), 1, {{"a.txt", "\x01"}}},
      {"-e -s -w together", {"-e", "-s", "-w", "-8"}, "\x01", "[U+0001]",
       "(stdin):1: U+0001     1\n(stdin):1: U+0001     1\t1\n", 3},
      {"without -e the status stays 0", {"-8", "-s"}, "\x01", "[U+0001]", "(stdin):1: U+0001     1\t1\n"},
  });
}

TEST(Utf7Input, RunsThroughTheTables) {
  // "+-" stands for '+', and a '-' that ends a run is dropped. Any other byte ends a run and is
  // written. Units below 256 use the byte table, and surrogate halves are written one by one,
  // never joined. Bytes outside runs are not decoded as UTF-8, and malformed runs write nothing to
  // standard error.
  check_cases({
      {"plain text and escapes", {"-7"}, "Hi a+-b -+- --", "Hi a+b -+ --"},
      {"units 0..255 use the byte table", {"-7"}, "+AGEA6QAB-", "a\xE9[U+0001]"},
      {"BMP and unpaired surrogates", {"-7"}, "+ZeVnLIqe- +2D3eAA-", "[U+65E5][U+672C][U+8A9E] [U+D83D][U+DE00]"},
      {"run ended by another byte, which is written", {"-7"}, "+AGE!+AGE\xE9", "a!a\xE9"},
      {"bytes outside runs pass as themselves", {"-7"}, std::string("x\0y\xC3\xA9\x80", 6),
       std::string("x[U+0000]y\xC3\xA9[U+0080]")},
      {"malformed input is quiet", {"-7"}, "+A- +AG- + +AGEA- +", "   a "},
      {"map files apply", {"-7", "-fm.map"}, "+IKw-", "EUR", "", 0, {{"m.map", "0x20AC EUR\n"}}},
      {"notes count lines across runs", {"-7", "-w"}, "a\n+AAE\n+IKw-\n", "a\n[U+0001]\n[U+20AC]\n",
       "(stdin):2: U+0001     1\n(stdin):3: U+20AC  8364\n"},
  });
}

}  // namespace
