// runeform end to end: the command line and number forms, both output lines
// with their reports and partial output, write errors, long runs, and a
// table of random runs checked against Python's codecs (gen_oracle.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hex_testing.h"
#include "tests/run_program.h"

using namespace std::string_literals;

namespace {

// err and status default to "" and 0, so a successful case lists only its name, arguments and
// output.
struct RuneformCase {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err = "";
  int status = 0;
};

// The usage text goes to standard error with status 1 when no number is given, and to standard
// output with status 0 for --help.
const std::string kUsage =
    "\nThis is runeform, version 1.0\n\n"
    "Usage: runeform [-7|-8] [number...]\n\n"
    " -7: utf-7 only\n"
    " -8: utf-8 only\n\n";

// Fatal messages appear between "\nError runeform: " and two newlines.
std::string report(const std::string& message) {
  return "\nError runeform: " + message + "\n\n";
}

// SCOPED_TRACE puts the case name into every failure. Output and errors are compared through
// visible() on both sides.
void check_cases(const std::vector<RuneformCase>& cases) {
  for (const RuneformCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_program(RUNEFORM_BIN, c.args);
    EXPECT_EQ(visible(r.out), visible(c.out));
    EXPECT_EQ(visible(r.err), visible(c.err));
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(CommandLine, OptionsAndUsage) {
  // In "option after a number", 65 gives octets 00 and 41, which write "A" and "E". "-7" is then
  // 2^32 − 7 = 0xFFFFFFF9 and is refused, so the carried bits and the "-" are lost.
  check_cases({
      {"no arguments", {}, "", kUsage, 1},
      {"-7 alone", {"-7"}, "", kUsage, 1},
      {"-8 alone", {"-8"}, "", kUsage, 1},
      {"-7 -8 alone", {"-7", "-8"}, "", kUsage, 1},
      {"both lines", {"65"}, "+AEE-\nA\n"},
      {"-7", {"-7", "65"}, "+AEE-\n"},
      {"-8", {"-8", "65"}, "A\n"},
      {"-7 -8: the last wins", {"-7", "-8", "65"}, "A\n"},
      {"-8 -7: the last wins", {"-8", "-7", "65"}, "+AEE-\n"},
      // After the first number "-7" is the number 0xFFFFFFF9.
      {"option after a number", {"65", "-7"}, "+AE", report("Too large for UTF-7: 0xFFFFFFF9"), 1},
      {"-v is a number", {"-v", "65"}, "+AAAAQQ-\n\0A\n"s},
      {"--help: the usage text on standard output", {"--help"}, kUsage},
      {"--version", {"--version", "65"}, "runeform 1.2\n"},
      {"only the first argument is looked at", {"-8", "--help"}, "\0\n"s},
      {"--version after a number is a number", {"65", "--version"}, "+AEEAAA-\nA\0\n"s},
      {"other words are numbers, --Help too", {"--Help", "--helpx"}, "+AAAAAA-\n\0\0\n"s},
  });
}

// The program names itself by argv0 with its directory and extension removed, keeping the case, so
// the usage shows "RUNEFORM".
TEST(CommandLine, UsageNamesTheProgramByItsInvocation) {
  RunOptions options;
  options.argv0 = "C:\\TOOLS\\RUNEFORM.EXE";
  RunResult r = run_program(RUNEFORM_BIN, {}, options);
  EXPECT_EQ(r.err, "\nThis is runeform, version 1.0\n\nUsage: RUNEFORM [-7|-8] [number...]\n\n"
                   " -7: utf-7 only\n -8: utf-8 only\n\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Numbers, EveryFormAndNoArgumentRejected) {
  // "0101" is octal 65. In the second case, "08" stops at the 8 and gives 0, and "-4294967231" is
  // 2^32 − 4294967231 = 65.
  check_cases({
      {"forms of 65", {"-8", "65", "0101", "0x41", "0X41", "U+41", "u+0041", "+65", " \t65"},
       "AAAAAAAA\n"},
      {"digits end at the first stranger", {"-8", "66xyz", "1e3", "08", "0x", "0x4g"}, "B\x01\0\0\x04\n"s},
      {"no digits read as 0", {"-8", "abc", "-", "-x", "U+", "u+", "", "U+-1"}, "\0\0\0\0\0\0\0\n"s},
      {"the same number three ways", {"U+263A", "0x263a", "9786"},
       "+JjomOiY6-\n\xE2\x98\xBA\xE2\x98\xBA\xE2\x98\xBA\n"},
      {"minus negates modulo 2^32", {"-8", "-4294967231", "-0x80000001"}, "A\xFD\xBF\xBF\xBF\xBF\xBF\n"},
      {"-1 is 0xFFFFFFFF", {"-1"}, "+", report("Too large for UTF-7: 0xFFFFFFFF"), 1},
      {"too many digits saturate", {"-8", "99999999999"}, "", report("Too large for UTF-8: 0xFFFFFFFF"), 1},
      {"saturation ignores the sign", {"-8", "-99999999999"}, "", report("Too large for UTF-8: 0xFFFFFFFF"), 1},
      {"saturation, not truncation", {"-8", "0x100000041"}, "", report("Too large for UTF-8: 0xFFFFFFFF"), 1},
  });
}

TEST(Encoders, KnownValues) {
  // Each value is two octets, so three values fill exactly eight letters. Four values leave two
  // bits, which are flushed as the final "Q".
  check_cases({
      {"one value", {"0x41"}, "+AEE-\nA\n"},
      {"two values", {"0x41", "0x42"}, "+AEEAQg-\nAB\n"},
      {"three values", {"0x41", "0x42", "0x43"}, "+AEEAQgBD-\nABC\n"},
      {"four values", {"0x41", "0x42", "0x43", "0x44"}, "+AEEAQgBDAEQ-\nABCD\n"},
      {"zero", {"0"}, "+AAA-\n\0\n"s},
      {"two bytes", {"0xE9"}, "+AOk-\n\xC3\xA9\n"},
      {"three bytes", {"0x263A"}, "+Jjo-\n\xE2\x98\xBA\n"},
      {"surrogate", {"0xD800"}, "+2AA-\n\xED\xA0\x80\n"},
      {"byte order mark", {"0xFEFF"}, "+/v8-\n\xEF\xBB\xBF\n"},
      {"top of 16 bits", {"0xFFFF"}, "+//8-\n\xEF\xBF\xBF\n"},
      {"newline value", {"-8", "10"}, "\n\n"},
      {"four bytes, lowest", {"-8", "0x10000"}, "\xF0\x90\x80\x80\n"},
      {"four bytes", {"-8", "0x1F600"}, "\xF0\x9F\x98\x80\n"},
      {"five bytes", {"-8", "0x200000"}, "\xF8\x88\x80\x80\x80\n"},
      {"six bytes, highest", {"-8", "0x7FFFFFFF"}, "\xFD\xBF\xBF\xBF\xBF\xBF\n"},
  });
}

TEST(Encoders, ReportsLeaveOnlyWhatWasCompleted) {
  // For 0x41 and 0x263A, the octets 00 41 26 3A write "AEEmO" and carry the low two bits of 3A.
  // The refusal of 0x1F600 drops that carry.
  check_cases({
      {"UTF-7 refuses 0x10000", {"0x10000"}, "+", report("Too large for UTF-7: 0x10000"), 1},
      {"UTF-7 report before any UTF-8", {"0x7FFFFFFF"}, "+", report("Too large for UTF-7: 0x7FFFFFFF"), 1},
      {"UTF-7 keeps completed characters only", {"0x41", "0x263A", "0x1F600"}, "+AEEmO",
       report("Too large for UTF-7: 0x1F600"), 1},
      {"UTF-7 drops carried bits", {"-7", "0x41", "0x42", "0x10000", "0x10001"}, "+AEEAQ",
       report("Too large for UTF-7: 0x10000"), 1},
      {"UTF-8 line alone takes them", {"-8", "0x41", "0x263A", "0x1F600"},
       "A\xE2\x98\xBA\xF0\x9F\x98\x80\n"},
      {"UTF-8 refuses 0x80000000", {"-8", "0x80000000"}, "", report("Too large for UTF-8: 0x80000000"), 1},
      {"UTF-8 keeps earlier values, no newline", {"-8", "0x41", "0xE9", "0x80000000", "0xFFFFFFFF"},
       "A\xC3\xA9", report("Too large for UTF-8: 0x80000000"), 1},
  });
}

TEST(Output, WriteErrorIsReported) {
  // Writing to /dev/full fails, and the failure is reported as a fatal error.
  RunOptions options;
  options.stdout_path = "/dev/full";
  RunResult r = run_program(RUNEFORM_BIN, {"65"}, options);
  EXPECT_EQ(r.err, report("Writing output: No space left on device"));
  EXPECT_EQ(r.status, 1);
}

TEST(Output, HundredThousandNumbers) {
  // 65 66 67 repeated, then one more 65: the base64 groups repeat every
  // three values, and the last value leaves bits to flush.
  std::vector<std::string> args;
  for (int i = 0; i < 100000; ++i) args.push_back(std::to_string(65 + i % 3));
  std::string utf7 = "+", utf8;
  for (int i = 0; i < 33333; ++i) {
    utf7 += "AEEAQgBD";
    utf8 += "ABC";
  }
  RunResult r = run_program(RUNEFORM_BIN, args);
  EXPECT_EQ(r.out, utf7 + "AEE-\n" + utf8 + "A\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// getline drops an empty last field, so one is added back when the text ends in the separator. For
// example, "a\t" gives {"a", ""}; an empty text gives no fields.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(text);
  for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
  if (!text.empty() && text.back() == separator) fields.emplace_back();
  return fields;
}

// Random runs of values in every number form, with the output that Python's
// codecs give for them; regenerate with gen_oracle.py.
TEST(Oracle, RandomRunsMatchPythonCodecs) {
  std::ifstream table(RUNEFORM_ORACLE_CASES);
  ASSERT_TRUE(table) << RUNEFORM_ORACLE_CASES;
  int cases = 0;
  std::size_t values = 0;
  for (std::string line; std::getline(table, line);) {
    // Blank lines and lines starting with '#' are not cases.
    if (line.empty() || line[0] == '#') continue;
    // The four fields are the mode, the space-separated arguments, the UTF-7 line, and the UTF-8
    // line as hex.
    std::vector<std::string> fields = split(line, '\t');
    ASSERT_EQ(fields.size(), 4u) << line;
    const std::string& mode = fields[0];
    std::vector<std::string> args = split(fields[1], ' ');
    values += args.size();
    std::string expected = from_hex(fields[3]) + "\n";
    // "both" expects the UTF-7 line before the UTF-8 one. Any other mode must be "-8", which is
    // passed as the first argument.
    if (mode == "both") {
      expected = fields[2] + "\n" + expected;
    } else {
      ASSERT_EQ(mode, "-8") << line;
      args.insert(args.begin(), "-8");
    }
    RunResult r = run_program(RUNEFORM_BIN, args);
    EXPECT_EQ(visible(r.out), visible(expected)) << line;
    EXPECT_EQ(r.err, "") << line;
    EXPECT_EQ(r.status, 0) << line;
    ++cases;
  }
  // The minimum counts keep an empty or cut-short table from passing without checking anything.
  EXPECT_GE(cases, 400);
  EXPECT_GE(values, 4000u);
}

}  // namespace
