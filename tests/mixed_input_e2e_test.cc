// runemap -m end to end: well-formed UTF-8 with stray bytes read as
// Windows-1252, the notes that -w gives them, and the whole of it against
// Python's UTF-8 decoder with a per-byte Windows-1252 error handler.
#include <cstdlib>
#include <string>

#include "tests/runemap_case.h"

namespace {

// Each row gives a name, the arguments, standard input and the expected standard output, then
// optionally standard error, exit status and files written into a fresh working directory first.
// The last rows show that -m and -8 cancel each other and the later one wins. Under -8 the lead
// byte 0xC3 takes '(' (0x28) as a continuation: (0x03 << 6) | 0x28 = 0xE8, written as one byte.
// Under -m the 0xC3 stays a stray byte and '(' is written as itself.
TEST(MixedInput, StrayBytesStandForWindows1252Characters) {
  check_cases({
      {"Latin-1 among UTF-8", {"-m"}, "M\xFCller und S\xF6hne, caf\xC3\xA9\n",
       "M\xFCller und S\xF6hne, caf\xE9\n"},
      {"Windows-1252 bytes and the five it leaves undefined", {"-m"}, "\x93" "a\x94 \x80 \x81\x8D\x8F\x90\x9D",
       "[U+201C]a[U+201D] [U+20AC] [U+0081][U+008D][U+008F][U+0090][U+009D]"},
      {"a cut sequence never swallows what follows", {"-m"}, "caf\xC3 and \xE2\x82" "A\xE2\x82\xC3\xA9",
       "caf\xC3 and \xE2[U+201A]A\xE2[U+201A]\xE9"},
      {"no overlong forms, surrogates or values above 10FFFF", {"-m"}, "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
       "\xC0\xAF\xED\xA0[U+20AC]\xF4[U+0090][U+20AC][U+20AC]"},
      {"four-byte characters", {"-m"}, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "[U+0001F600][U+0010FFFF]"},
      {"the tables see the character a stray byte stands for", {"-m", "-fm.map"}, "\x80 \xE2\x82\xAC",
       "EUR EUR", "", 0, {{"m.map", "0x20AC EUR\n"}}},
      {"-w: a note for each stray byte, then the character's own", {"-m", "-w", "in.txt"}, "",
       "a\xFC\n[U+20AC]\xE9\n",
       "in.txt:1: byte 0xFC not UTF-8, read as U+00FC\n"
       "in.txt:2: byte 0x80 not UTF-8, read as U+20AC\n"
       "in.txt:2: U+20AC  8364\n", 0, {{"in.txt", "a\xFC\n\x80\xC3\xA9\n"}}},
      {"-s lists each stray byte value with its count, in order of first appearance",
       {"-m", "-s", "-e"}, "\xFC\x80\n\xFC\xC3\xA9",
       "\xFC[U+20AC]\n\xFC\xE9",
       "(stdin):1: byte 0xFC not UTF-8, read as U+00FC\t2\n"
       "(stdin):1: byte 0x80 not UTF-8, read as U+20AC\t1\n"
       "(stdin):1: U+20AC  8364\t1\t\xE2\x82\xAC\n", 3},
      {"-e: a rescued byte is status 3 even when its character has a mapping", {"-m", "-e"},
       "caf\xE9", "caf\xE9", "", 3},
      {"-e: well-formed input with every character mapped is status 0", {"-m", "-e"},
       "caf\xC3\xA9", "caf\xE9", "", 0},
      {"-m -8: the last wins", {"-m", "-8"}, "\xC3(", "\xE8"},
      {"-8 -m", {"-8", "-m"}, "\xC3(", "\xC3("},
      {"-m -7", {"-m", "-7"}, "+AGE-", "a"},
  });
}

TEST(MixedInput, ReadsAsPythonWithAWindows1252FallbackPerByte) {
  TempDir dir;
  const std::string command =
      "python3 " MIXED_ORACLE_SCRIPT " '" + dir.path() + "' 20261212";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  dir.write("numbers.map", "D 0 0x7FFFFFFF ulong <%lX>\n");
  RunResult r = run_runemap({"-m", "-f", "numbers.map", "in.bin"}, "", dir);
  const std::string expected = read_file(dir.path() + "/expected.txt");
  // Requiring over a million bytes keeps an empty or cut-short expected.txt from passing alongside
  // an equally short result.
  ASSERT_GT(expected.size(), 1000000u);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // On a match the test ends here. Only a mismatch is located, so the report shows 60 bytes of
  // each side instead of two strings of over a million bytes.
  if (r.out == expected) return;
  std::size_t at = 0;
  while (at < r.out.size() && at < expected.size() && r.out[at] == expected[at]) ++at;
  // Stepping back to the last '<' at or before the difference starts both excerpts at the
  // beginning of a written item, since the map's template puts '<' before each value.
  at = expected.rfind('<', at);
  ADD_FAILURE() << "first difference at output byte " << at << ": runemap "
                << r.out.substr(at, 60) << ", Python " << expected.substr(at, 60);
}

}  // namespace
