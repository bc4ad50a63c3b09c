// The C API against the program: the same output, notes, counts and report
// texts for the same maps and input, whatever the chunking; misuse is an
// error code; tables shared by converters on many threads.
#include "runemap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/capi_testing.h"
#include "tests/run_program.h"

namespace {

// Tables whose map directory is the build tree's (a static test program
// cannot tell where an installation's library is).
struct Tables {
  // The handle is created by the member initialiser, so the constructor body can already set the
  // map directory on it. The destructor frees it when the test scope ends, including after a
  // failed ASSERT. The constructor checks with EXPECT because it cannot return a failure.
  runemap_tables* t = runemap_tables_new();
  Tables() { EXPECT_EQ(runemap_tables_set_map_dir(t, MAP_DIR), RUNEMAP_OK); }
  ~Tables() { runemap_tables_free(t); }
};

#ifdef CAPI_TEST_SHARED
// The shared library finds the map directory beside itself, as installed
// (lib/../share/runemap/), without being told.
TEST(Library, FindsItsOwnMapDirectory) {
  // No map directory is set here, so loading a bare "ascii.map" can only succeed through the
  // library's own lookup beside its installed location.
  runemap_tables* t = runemap_tables_new();
  EXPECT_EQ(runemap_tables_load_file(t, "ascii.map"), RUNEMAP_OK) << runemap_tables_error(t);
  runemap_tables_free(t);
}
#endif

// status holds the first code other than RUNEMAP_OK from feed or finish, or RUNEMAP_OK if there
// was none. out and notes gather what the two callbacks were handed, and summary holds the text
// runemap_summary returns at the end.
struct Streamed {
  int status = RUNEMAP_OK;
  std::string out, notes, summary;
};

// Feeds `input` in pieces whose sizes come from `random` (0: all at once).
Streamed stream(runemap_tables* t, runemap_encoding enc, const std::string& input,
                std::mt19937* random, const char* name = "in.txt") {
  Streamed s;
  // Output goes through append_output into s.out and notes through append_note_line into s.notes,
  // so both can be compared with the program's standard output and standard error byte for byte.
  runemap_converter* c = runemap_converter_new(t, enc, append_output, &s.out);
  EXPECT_EQ(runemap_converter_set_notes(c, append_note_line, &s.notes), RUNEMAP_OK);
  // Counting has to be switched on before the first feed. MisuseIsAnErrorCodeNeverACrash shows
  // that a later call returns RUNEMAP_ERROR_MISUSE.
  EXPECT_EQ(runemap_converter_set_counting(c, 1), RUNEMAP_OK);
  // The name must match the path the program was given, because notes and the summary name the
  // input and are compared as text.
  EXPECT_EQ(runemap_converter_set_input_name(c, name), RUNEMAP_OK);
  // The loop stops at the first failing feed, so a converter that reported an error is not fed
  // again.
  for (std::size_t at = 0; at < input.size() && s.status == RUNEMAP_OK;) {
    // Most pieces are 1 to 9 bytes, which splits multibyte sequences and "+" runs across feeds.
    // For example, a draw of 23 gives 1 + 23 % 9 = 6.
    std::size_t n = random ? 1 + (*random)() % 9 : input.size();
    // One draw in five picks 0 to 69999 bytes instead, so zero-length feeds and large pieces are
    // exercised as well as small ones.
    if (random && (*random)() % 5 == 0) n = (*random)() % 70000;
    // The last piece is cut to the bytes that remain. A zero-length piece leaves `at` unchanged,
    // and the next pass draws again.
    n = std::min(n, input.size() - at);
    s.status = runemap_feed(c, input.data() + at, n);
    at += n;
  }
  // finish runs only if every feed succeeded, so a failing status is kept rather than overwritten.
  if (s.status == RUNEMAP_OK) s.status = runemap_finish(c);
  char* summary;
  size_t length;
  // The summary is fetched even after a failure. Its length is given separately, and the buffer is
  // released with runemap_free rather than free.
  EXPECT_EQ(runemap_summary(c, &summary, &length), RUNEMAP_OK);
  s.summary.assign(summary, length);
  runemap_free(summary);
  runemap_converter_free(c);
  return s;
}

// Random pieces are appended until the text reaches at least `length` bytes, so it can overrun by
// up to one piece. The pieces mix ASCII, newlines, "+" runs and several arrangements of high
// bytes, so each of the three modes meets varied input.
std::string mixed_text(std::mt19937& random, std::size_t length) {
  static const char* pieces[] = {"plain text ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x80\x9C",
                                 "\xF0\x9F\x98\x80", "\xD0\x96", "\xE4\xB8\xAD", "+AGE-", "+-",
                                 "\xC3", "\x80", "\xFC", "\xF8\x88\x80\x80\x80", "\xCE\xB1"};
  std::string s;
  while (s.size() < length) s += pieces[random() % std::size(pieces)];
  return s;
}

// The program runs in `dir`, so a bare map name like "ascii.map" is looked up from there, just as
// the library sees it in the tests that chdir.
RunOptions in_dir(const std::string& dir, const char* stdin_path = "") {
  RunOptions o;
  o.stdin_path = stdin_path;
  o.cwd = dir;
  return o;
}

// Any value other than RUNEMAP_UTF7 or RUNEMAP_MIXED maps to "-8".
const char* option_of(runemap_encoding enc) {
  return enc == RUNEMAP_UTF7 ? "-7" : enc == RUNEMAP_MIXED ? "-m" : "-8";
}

TEST(Library, WritesWhatTheProgramWritesInAnyChunking) {
  TempDir dir;
  std::mt19937 random(17);
  std::string input = mixed_text(random, 200000);
  std::string path = dir.write("in.txt", input);
  std::string own = dir.write("own.map", "0xE9 e\nD 0x400 0x4FF uchar <%02x>\nI punct.map\n");
  for (runemap_encoding enc : {RUNEMAP_UTF8, RUNEMAP_UTF7, RUNEMAP_MIXED}) {
    Tables t;
    ASSERT_EQ(runemap_tables_load_file(t.t, "ascii.map"), RUNEMAP_OK) << runemap_tables_error(t.t);
    ASSERT_EQ(runemap_tables_load_file(t.t, own.c_str()), RUNEMAP_OK) << runemap_tables_error(t.t);
    // With -w the program's standard error carries the notes, and with -s it carries the summary.
    // Two runs are needed to get each one separately for comparison.
    RunResult w = run_program(RUNEMAP_BIN, {option_of(enc), "-f", "ascii.map", "-f", own, "-w", path},
                              in_dir(dir.path()));
    RunResult s = run_program(RUNEMAP_BIN, {option_of(enc), "-f", "ascii.map", "-f", own, "-s", path},
                              in_dir(dir.path()));
    ASSERT_EQ(w.status, 0) << w.err;
    // A null generator feeds the whole input at once, giving the reference that every chunked run
    // must reproduce.
    Streamed whole = stream(t.t, enc, input, nullptr, path.c_str());
    EXPECT_EQ(whole.out, w.out) << option_of(enc);
    EXPECT_EQ(whole.notes, w.err) << option_of(enc);
    EXPECT_EQ(whole.summary, s.err) << option_of(enc);
    // The rounds keep drawing from the same generator, so each round splits the input differently.
    // Only output and notes are compared, not the summary.
    for (int round = 0; round < 3; ++round) {
      Streamed pieces = stream(t.t, enc, input, &random, path.c_str());
      ASSERT_EQ(pieces.out, whole.out);
      ASSERT_EQ(pieces.notes, whole.notes);
    }
    char* out;
    size_t length;
    // The one-shot runemap_convert must give the program's output too, without any converter or
    // callbacks.
    ASSERT_EQ(runemap_convert(t.t, enc, input.data(), input.size(), &out, &length), RUNEMAP_OK);
    EXPECT_EQ(std::string(out, length), w.out);
    runemap_free(out);
  }
}

TEST(Library, AMapGivenAsTextLoadsAsTheSameFileWould) {
  TempDir dir;
  const std::string text = "# mine\nI punct.map\n0x20AC EUR\nD 0x100 0xFFFF unsigned &#%u;\n";
  std::string path = dir.write("mine.map", text);
  Tables from_file, from_text;
  ASSERT_EQ(runemap_tables_load_file(from_file.t, path.c_str()), RUNEMAP_OK);
  // The text is loaded under the name "mine.map", so the same name appears wherever loading the
  // file would use it.
  ASSERT_EQ(runemap_tables_load_text(from_text.t, "mine.map", text.data(), text.size()), RUNEMAP_OK)
      << runemap_tables_error(from_text.t);
  const std::string input = "\xE2\x82\xAC \xE2\x80\x9C\xD0\x96\xE2\x80\x9D\n";
  char *a, *b;
  size_t na, nb;
  ASSERT_EQ(runemap_convert(from_file.t, RUNEMAP_UTF8, input.data(), input.size(), &a, &na), 0);
  ASSERT_EQ(runemap_convert(from_text.t, RUNEMAP_UTF8, input.data(), input.size(), &b, &nb), 0);
  // "EUR" comes from the 0x20AC line. "&#1046;" is the D line's %u format, which prints the value
  // in decimal for a character in 0x100..0xFFFF.
  EXPECT_EQ(std::string(a, na), "EUR \"&#1046;\"\n");
  EXPECT_EQ(std::string(b, nb), std::string(a, na));
  runemap_free(a);
  runemap_free(b);
}

// The library's message is the program's report without its layout
// ("\nError runemap: " before it, newlines after it).
TEST(Library, MapErrorsComeBackWithTheProgramsText) {
  TempDir dir;
  struct Case {
    // A null map makes the loop remove bad.map, so the last case tests a file that does not exist.
    const char* map;  // the text of bad.map, or null: no such file
    const char* message;
  } cases[] = {
      {"D 5 4 #skip#\n", "in file \"bad.map\", line 1: Illegal range"},
      {"\n\nD 0x100 0x1FF unsigned %s\n", "in file \"bad.map\", line 3: Illegal format \"%s\""},
      {"I missing.map\n", "Opening file \"" MAP_DIR "/missing.map\": No such file or directory"},
      {"0x41 A\nI bad.map\n", "File \"bad.map\": nesting too deep"},
      {nullptr, "Opening file \"" MAP_DIR "/bad.map\": No such file or directory"},
  };
  for (const Case& c : cases) {
    // Every case rewrites or removes the same file, so no state carries over from the previous
    // case.
    if (c.map) dir.write("bad.map", c.map);
    else std::remove((dir.path() + "/bad.map").c_str());
    // Standard input is /dev/null so the program cannot wait for input; it stops at the map error
    // with status 1.
    RunResult r = run_program(RUNEMAP_BIN, {"-8", "-f", "bad.map"}, in_dir(dir.path(), "/dev/null"));
    Tables t;
    ASSERT_EQ(runemap_tables_set_map_dir(t.t, MAP_DIR), RUNEMAP_OK);
    // Bare names are looked up from the working directory first, so the library has to stand where
    // the program ran. The messages show that a name found nowhere is reported under MAP_DIR.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(runemap_tables_load_file(t.t, "bad.map"), RUNEMAP_ERROR_MAP);
    // Moving to "/" instead of staying leaves a working directory that still exists after TempDir
    // removes `dir`.
    ASSERT_EQ(chdir("/"), 0);
    const std::string message = runemap_tables_error(t.t);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(r.status, 1);
    // Trailing newlines are stripped from standard error before the prefix is added. For example,
    // "\nError runemap: X\n\n" becomes "\nError runemap: X". If the text were all newlines, npos +
    // 1 would be 0 and give an empty string.
    EXPECT_EQ(r.err.substr(0, r.err.find_last_not_of('\n') + 1), "\nError runemap: " + message);
  }
}

TEST(Library, MisuseIsAnErrorCodeNeverACrash) {
  Tables t;
  std::string out;
  char* text;
  // ends = {1} describes a batch of one 1-byte input, so the only fault in the batch call below is
  // the null text.
  size_t length, ends[1] = {1}, out_ends[1];
  EXPECT_EQ(runemap_tables_load_file(nullptr, "ascii.map"), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_tables_load_file(t.t, nullptr), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_tables_load_text(t.t, "x", nullptr, 5), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_convert(nullptr, RUNEMAP_UTF8, "a", 1, &text, &length), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_convert(t.t, RUNEMAP_UTF8, nullptr, 1, &text, &length), RUNEMAP_ERROR_MISUSE);
  // 9 lies outside the encodings the tests use, and is refused rather than converted.
  EXPECT_EQ(runemap_convert(t.t, static_cast<runemap_encoding>(9), "a", 1, &text, &length),
            RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_convert_batch(t.t, RUNEMAP_UTF8, nullptr, ends, 1, &text, out_ends),
            RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_converter_new(nullptr, RUNEMAP_UTF8, append_output, &out), nullptr);
  EXPECT_EQ(runemap_feed(nullptr, "a", 1), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_finish(nullptr), RUNEMAP_ERROR_MISUSE);

  runemap_converter* c = runemap_converter_new(t.t, RUNEMAP_UTF8, append_output, &out);
  EXPECT_EQ(runemap_feed(c, nullptr, 3), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_next_input(c, "b"), RUNEMAP_ERROR_MISUSE);  // not finished
  EXPECT_EQ(runemap_feed(c, "ab", 2), RUNEMAP_OK);
  EXPECT_EQ(runemap_converter_set_counting(c, 1), RUNEMAP_ERROR_MISUSE);  // after the first feed
  EXPECT_EQ(runemap_finish(c), RUNEMAP_OK);
  EXPECT_EQ(runemap_finish(c), RUNEMAP_ERROR_MISUSE);
  EXPECT_EQ(runemap_feed(c, "c", 1), RUNEMAP_ERROR_MISUSE);
  // A misuse code comes with a non-empty message from runemap_converter_error.
  EXPECT_STRNE(runemap_converter_error(c), "");
  EXPECT_EQ(runemap_next_input(c, "b"), RUNEMAP_OK);
  EXPECT_EQ(runemap_feed(c, "c", 1), RUNEMAP_OK);
  EXPECT_EQ(runemap_finish(c), RUNEMAP_OK);
  // The output of both inputs went to the same callback, so `out` holds them back to back.
  EXPECT_EQ(out, "abc");
  // Tables cannot be loaded into while a converter made from them still exists.
  EXPECT_EQ(runemap_tables_load_file(t.t, "ascii.map"), RUNEMAP_ERROR_MISUSE);  // in use
  runemap_converter_free(c);
  runemap_converter_free(nullptr);
  runemap_tables_free(nullptr);
  EXPECT_STREQ(runemap_version(), "1.2");
}

TEST(Library, EmptyResultsAreEmptyNotErrors) {
  Tables t;
  char* text = nullptr;
  size_t length = 1;
  ASSERT_EQ(runemap_convert(t.t, RUNEMAP_UTF8, nullptr, 0, &text, &length), RUNEMAP_OK);
  EXPECT_EQ(length, 0u);
  runemap_free(text);
  // A converter can be made without a write callback. Its summary, with no input at all, is empty
  // rather than an error.
  runemap_converter* c = runemap_converter_new(t.t, RUNEMAP_UTF8, nullptr, nullptr);
  ASSERT_EQ(runemap_summary(c, &text, &length), RUNEMAP_OK);
  EXPECT_EQ(length, 0u);
  runemap_free(text);
  runemap_converter_free(c);
}

TEST(Library, AWriteCallbackThatRefusesStopsTheConversion) {
  Tables t;
  // Any nonzero return from the write callback counts as a refusal.
  auto refuse = [](void*, const char*, size_t) { return 1; };
  runemap_converter* c = runemap_converter_new(t.t, RUNEMAP_UTF8, refuse, nullptr);
  // The refusal surfaces only at finish here, so this feed still returns RUNEMAP_OK.
  EXPECT_EQ(runemap_feed(c, "abc", 3), RUNEMAP_OK);
  EXPECT_EQ(runemap_finish(c), RUNEMAP_ERROR_WRITE);
  EXPECT_STREQ(runemap_converter_error(c), "Writing output: Operation canceled");
  // After a write error the converter takes no more input.
  EXPECT_EQ(runemap_feed(c, "abc", 3), RUNEMAP_ERROR_MISUSE);
  runemap_converter_free(c);
}

TEST(Library, ABatchConvertsEachInputAsIfAlone) {
  Tables t;
  ASSERT_EQ(runemap_tables_load_file(t.t, "ascii.map"), RUNEMAP_OK);
  std::mt19937 random(3);
  // An empty input and short ones come first, so any decoder state left over at one input's end
  // would change the next input's output.
  std::vector<std::string> inputs = {"", "+AGE", "\xE2\x82", "caf\xC3\xA9"};
  for (int k = 0; k < 200; ++k) inputs.push_back(mixed_text(random, random() % 40));
  for (runemap_encoding enc : {RUNEMAP_UTF8, RUNEMAP_UTF7, RUNEMAP_MIXED}) {
    std::string all;
    std::vector<size_t> ends, out_ends(inputs.size());
    // ends holds running totals of input sizes, not lengths. For example, inputs "" and "+AGE"
    // give 0 and 4, and out_ends holds the same kind of totals for the output.
    for (const std::string& s : inputs) ends.push_back((all += s).size());
    char* out;
    ASSERT_EQ(runemap_convert_batch(t.t, enc, all.data(), ends.data(), ends.size(), &out,
                                    out_ends.data()), RUNEMAP_OK);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      char* one;
      size_t length;
      ASSERT_EQ(runemap_convert(t.t, enc, inputs[k].data(), inputs[k].size(), &one, &length), 0);
      // The k-th output starts where the previous one ended, or at 0 for the first.
      std::size_t start = k ? out_ends[k - 1] : 0;
      EXPECT_EQ(std::string(out + start, out_ends[k] - start), std::string(one, length)) << k;
      runemap_free(one);
    }
    runemap_free(out);
  }
}

TEST(Library, ConvertOneIsEachInputAsIfAloneAndGoesOnCounting) {
  Tables t;
  ASSERT_EQ(runemap_tables_load_file(t.t, "ascii.map"), RUNEMAP_OK);
  std::mt19937 random(5);
  for (runemap_encoding enc : {RUNEMAP_UTF8, RUNEMAP_UTF7, RUNEMAP_MIXED}) {
    // No write callback is given: convert_one hands back its own pointer, which the test reads
    // before the next call and never frees.
    runemap_converter* c = runemap_converter_new(t.t, enc, nullptr, nullptr);
    ASSERT_EQ(runemap_converter_set_counting(c, 1), RUNEMAP_OK);
    std::string all_input;
    for (int k = 0; k < 300; ++k) {
      // The first input is fixed and every later one is random, so counting keeps accumulating
      // across 300 separate conversions.
      std::string input = k == 0 ? "+AGE" : mixed_text(random, random() % 60);
      const char* out;
      size_t length;
      ASSERT_EQ(runemap_convert_one(c, input.data(), input.size(), &out, &length), RUNEMAP_OK);
      char* alone;
      size_t alone_length;
      ASSERT_EQ(runemap_convert(t.t, enc, input.data(), input.size(), &alone, &alone_length), 0);
      EXPECT_EQ(std::string(out, length), std::string(alone, alone_length)) << k;
      runemap_free(alone);
    }
    // The counts gathered across all convert_one calls are still held by the converter afterwards.
    EXPECT_GT(runemap_count_size(c), 0u);
    // Not in the middle of a fed input, and the write callback is needed to feed.
    const char* out;
    size_t length;
    EXPECT_EQ(runemap_feed(c, "\xE2\x82", 2), RUNEMAP_OK);
    EXPECT_EQ(runemap_convert_one(c, "a", 1, &out, &length), RUNEMAP_ERROR_MISUSE);
    EXPECT_EQ(runemap_finish(c), RUNEMAP_ERROR_WRITE);
    runemap_converter_free(c);
  }
}

// One set of tables, eight threads each converting its own input with a
// converter of its own; pages are made on first use by whichever thread
// comes first. Run under ThreadSanitizer in CI.
TEST(Library, TablesSharedByConvertersOnEightThreads) {
  Tables t;
  // The D line covers every value from 0x100 up, so every character in the inputs goes through the
  // shared tables' range pages.
  ASSERT_EQ(runemap_tables_load_text(t.t, "wide", "D 0x100 0x10FFFF ulong <%lX>\n", 28), 0);
  constexpr int kThreads = 8;
  std::vector<std::string> inputs, expected(kThreads), got(kThreads);
  std::mt19937 random(8);
  for (int k = 0; k < kThreads; ++k) {
    std::string s;
    for (int i = 0; i < 20000; ++i) {
      // Thread k gets values from 0x100 + 0x1000·k to 0x30FF + 0x1000·k; for example, k = 1 gives
      // 0x1100..0x40FF. Neighbouring ranges overlap, so several threads reach the same pages.
      char32_t c = 0x100 + random() % 0x3000 + 0x1000 * k;
      // Each value is packed into three bytes: 0xE0 with bits 12 and up, then two bytes of 0x80
      // with six bits each.
      char u[4] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (c & 0x3F))};
      s.append(u, 3);
    }
    inputs.push_back(s);
  }
  {
    // Separate tables on one thread, fed all at once, give the expected output without any
    // sharing.
    Tables alone;
    ASSERT_EQ(runemap_tables_load_text(alone.t, "wide", "D 0x100 0x10FFFF ulong <%lX>\n", 28), 0);
    for (int k = 0; k < kThreads; ++k) expected[k] = stream(alone.t, RUNEMAP_UTF8, inputs[k], nullptr).out;
  }
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      // Each thread has its own generator seeded with k, so the chunking differs between threads
      // but repeats from run to run.
      std::mt19937 r(k);
      got[k] = stream(t.t, RUNEMAP_UTF8, inputs[k], &r).out;
    });
  for (std::thread& th : threads) th.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(got[k], expected[k]) << "thread " << k;
}

}  // namespace
