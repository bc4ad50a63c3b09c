// Every plain-run kernel form this build has (the vector form where there
// is one, the 64-bit word form always) against the byte-by-byte form, at
// every length, alignment and room, with a stop byte at every place: the
// same length, and the same bytes copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

#include "runemap/plain_run.h"

namespace {

using Kernel = std::size_t (*)(const unsigned char*, std::size_t, char*, std::size_t, KernelSet,
                               std::size_t*);

// Pairs a kernel with the name printed in every failure message and in the list of forms at the
// start of each test.
struct NamedKernel {
  const char* name;
  Kernel kernel;
};

// The vector form is listed only when RUNEMAP_VECTOR_KERNEL is defined, and that macro's value is
// then its name; copy_printable is listed too, so the form this build dispatches to is checked as
// well.
constexpr NamedKernel kKernels[] = {
#ifdef RUNEMAP_VECTOR_KERNEL
    {RUNEMAP_VECTOR_KERNEL, copy_printable_vector},
#endif
    {"64-bit word", copy_printable_word},
    {"this build's", copy_printable},
};

// Runs the byte-by-byte copy once as the reference, then asserts for each form the same length,
// bytes and newline count; a failed ASSERT returns from this helper, so later forms go unchecked
// for that input.
void expect_same(const std::string& s, std::size_t offset, std::size_t room, KernelSet k) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + offset;
  std::size_t n = s.size() - offset;
  // Both buffers hold 16 bytes past room; only the first returned-count bytes are compared.
  std::string scalar(room + 16, '\0');
  std::size_t scalar_lines = 0;
  std::size_t b = copy_printable_scalar(p, n, scalar.data(), room, k, &scalar_lines);
  for (const NamedKernel& form : kKernels) {
    std::string kernel(room + 16, '\0');
    std::size_t kernel_lines = 0;
    std::size_t a = form.kernel(p, n, kernel.data(), room, k, &kernel_lines);
    ASSERT_EQ(a, b) << form.name << ": " << testing::PrintToString(s.substr(offset)) << " room " << room;
    ASSERT_EQ(kernel.substr(0, a), scalar.substr(0, b)) << form.name;
    ASSERT_EQ(kernel_lines, scalar_lines) << form.name;
  }
}

constexpr KernelSet kKernelSets[] = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(PlainRun, EveryKernelFormAgreesWithTheByteByByteForm) {
  for (const NamedKernel& form : kKernels) std::cout << "kernel form: " << form.name << "\n";
  std::mt19937 random(3);
  // Some of these may be plain under a given KernelSet; the comparison holds whether or not the
  // run stops there.
  const unsigned char stops[] = {0x00, 0x09, 0x0A, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xC3, 0xFF, '+'};
  std::string text(96, 'a');
  for (char& c : text) c = static_cast<char>(0x20 + random() % 0x5F);
  // '+' is also a stop, so it is removed here and appears only where it is placed.
  for (char& c : text) if (c == '+') c = '*';
  // Offsets 0 to 15 cover every alignment of the start; at runs up to text.size() inclusive, and
  // at == size places no stop, leaving a run to the end.
  for (unsigned char stop : stops)
    for (std::size_t offset = 0; offset < 16; ++offset)
      for (std::size_t at = offset; at <= text.size(); ++at) {
        std::string s = text;
        if (at < s.size()) s[at] = static_cast<char>(stop);
        // Rooms of 0, 5, 16, 33 and 200 cover no space at all, space that ends partway, and more
        // than the 96-byte text.
        for (KernelSet k : kKernelSets)
          for (std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{33}, std::size_t{200}})
            expect_same(s, offset, room, k);
      }
  // Random strings of 0 to 69 bytes, with room 0 to 79, so room falls on both sides of the length.
  for (int round = 0; round < 20000; ++round) {
    std::string s(random() % 70, ' ');
    // Seven bytes in eight are printable; of the rest, three in four are newlines and the others
    // any byte at all.
    for (char& c : s)
      c = static_cast<char>(random() % 8 ? 0x20 + random() % 0x5F : random() % 4 ? '\n' : random());
    for (KernelSet k : kKernelSets) expect_same(s, 0, random() % 80, k);
  }
}

using ScanKernel = std::size_t (*)(const unsigned char*, std::size_t, KernelSet, std::size_t*);

struct NamedScanKernel {
  const char* name;
  ScanKernel kernel;
};

constexpr NamedScanKernel kScanKernels[] = {
#ifdef RUNEMAP_VECTOR_SCAN
    {RUNEMAP_VECTOR_SCAN, scan_printable_vector},
#endif
    {"64-bit word", scan_printable_word},
    {"this build's", scan_printable},
};

// Each scanning form measures the run the byte-by-byte copy takes, with the
// same newlines.
void expect_same_scan(const std::string& s, std::size_t offset, KernelSet k) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + offset;
  const std::size_t n = s.size() - offset;
  std::string copy(n + 16, '\0');
  std::size_t want_lines = 0;
  // Given room n, the reference copy is limited only by where the run stops; that is the length
  // each scan must return.
  const std::size_t want = copy_printable_scalar(p, n, copy.data(), n, k, &want_lines);
  for (const NamedScanKernel& form : kScanKernels) {
    std::size_t lines = 0;
    ASSERT_EQ(form.kernel(p, n, k, &lines), want)
        << form.name << ": " << testing::PrintToString(s.substr(offset, 80)) << "... of " << n;
    ASSERT_EQ(lines, want_lines) << form.name;
  }
}

TEST(PlainRun, EveryScanningFormAgreesWithTheByteByByteCopy) {
  for (const NamedScanKernel& form : kScanKernels) std::cout << "scan form: " << form.name << "\n";
  std::mt19937 random(4);
  const unsigned char stops[] = {0x00, 0x09, 0x0A, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xC3, 0xFF, '+'};
  // A stop byte at every place of a run longer than two 64-byte steps,
  // from every alignment, newlines among the printable bytes.
  std::string text(200, 'a');
  // About one byte in nine becomes a newline, so newline counts are checked against every stop
  // place.
  for (char& c : text) c = random() % 9 ? static_cast<char>(0x20 + random() % 0x5F) : '\n';
  for (char& c : text) if (c == '+') c = '*';
  for (unsigned char stop : stops)
    for (std::size_t offset = 0; offset < 16; ++offset)
      for (std::size_t at = offset; at <= text.size(); ++at) {
        std::string s = text;
        if (at < s.size()) s[at] = static_cast<char>(stop);
        for (KernelSet k : kKernelSets) expect_same_scan(s, offset, k);
      }
  // Long runs: all newlines (a count that would overflow a byte lane
  // without its sums), newlines and text, and a stop far in.
  for (std::size_t length : {std::size_t{255 * 64}, std::size_t{70000}}) {
    std::string lines(length, '\n');
    std::string mixed(length, 'x');
    for (std::size_t i = 0; i < length; i += 1 + random() % 5) mixed[i] = '\n';
    std::string stopped = mixed;
    // The 0x01 lands within the last 100 bytes, at index length - 1 - (0 to 99).
    stopped[length - 1 - random() % 100] = '\x01';
    for (const std::string* s : {&lines, &mixed, &stopped})
      for (KernelSet k : kKernelSets) expect_same_scan(*s, 0, k);
  }
  for (int round = 0; round < 5000; ++round) {
    std::string s(random() % 300, ' ');
    for (char& c : s)
      c = static_cast<char>(random() % 8 ? 0x20 + random() % 0x5F : random() % 4 ? '\n' : random());
    // The double remainder keeps the offset within the string: size 3 gives 0 to 3, an empty
    // string gives 0.
    for (KernelSet k : kKernelSets) expect_same_scan(s, random() % 16 % (s.size() + 1), k);
  }
}

}  // namespace

namespace {

// The reference reading of a plain run: single plain bytes, and two-byte forms
// of the Latin-1 values marked.
std::string plain_reading(const std::string& s, std::size_t room, const PlainSet& set,
                          std::size_t* taken, std::size_t* newlines) {
  // Stops once out holds room bytes; a Latin-1 form takes two input bytes but writes one, so taken
  // can exceed the output.
  std::string out;
  std::size_t i = 0;
  *newlines = 0;
  while (i < s.size() && out.size() < room) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (set.bytes[b]) {
      out += s[i++];
      *newlines += b == '\n';
      continue;
    }
    // A byte outside set.bytes continues the run only as a 0xC2 or 0xC3 lead, with a table given
    // and a byte after it.
    if (!set.latin1 || (b != 0xC2 && b != 0xC3) || i + 1 == s.size()) break;
    unsigned char next = static_cast<unsigned char>(s[i + 1]);
    // The second byte must be 0x80 to 0xBF, so the piece of C3 then a newline ends the run at its
    // lead.
    if (next < 0x80 || next > 0xBF) break;
    // For C3 A9: (0x03 << 6) | 0x29 = 0xE9; for C2 A0 it is 0xA0.
    unsigned char value = static_cast<unsigned char>(((b & 0x1F) << 6) | (next & 0x3F));
    // With the test's table 0xE9 is marked but 0xA0 is not, since 160 % 5 == 0, so C2 A0 ends the
    // run.
    if (!set.latin1[value]) break;
    out += static_cast<char>(value);
    i += 2;
  }
  *taken = i;
  return out;
}

TEST(PlainRun, RunsWithNewlinesAndLatin1FormsAgreeWithTheReferenceReading) {
  std::mt19937 random(5);
  // bytes_some marks every third byte below 0x80 starting at 0x00; latin1 marks values from 0x80
  // not divisible by 5.
  bool bytes[256] = {}, bytes_some[256] = {}, latin1[256] = {};
  for (unsigned b = 0x20; b < 0x7F; ++b) bytes[b] = true;
  bytes['\n'] = bytes['\t'] = true;
  for (unsigned b = 0; b < 0x80; b += 3) bytes_some[b] = true;
  for (unsigned v = 0x80; v < 0x100; ++v) latin1[v] = v % 5 != 0;
  const PlainSet sets[] = {{bytes, latin1, true, false},
                           {bytes, nullptr, true, true},
                           {bytes_some, latin1, false, false}};
  // Marked and unmarked Latin-1 forms, a lead cut by a newline, a three-byte form, '+', 0x01 and a
  // long plain stretch.
  const char* pieces[] = {"abc ", "\n", "\t", "\xC3\xA9", "\xC2\xA0", "\xC3\n", "\xC2\x80",
                          "\xE2\x82\xAC", "+", "\x01", "0123456789abcdefghij"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    while (s.size() < random() % 90) s += pieces[random() % std::size(pieces)];
    const PlainSet& set = sets[round % 3];
    std::size_t room = random() % 100;
    std::string out(room + 16, '\0');
    std::size_t newlines = 0, written = 0;
    // copy_plain_run returns the input bytes taken and reports the output bytes through written;
    // both must match the reference.
    std::size_t taken = copy_plain_run(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                                       out.data(), room, set, &newlines, &written);
    std::size_t want_taken, want_newlines;
    std::string want = plain_reading(s, room, set, &want_taken, &want_newlines);
    ASSERT_EQ(out.substr(0, written), want) << testing::PrintToString(s) << " room " << room;
    ASSERT_EQ(taken, want_taken);
    ASSERT_EQ(newlines, want_newlines);
  }
}


// The run a sink may write out as it is read: the bytes of the set alone,
// never a Latin-1 form, with its newlines.
TEST(PlainRun, ScannedRunsAreThePlainBytesAlone) {
  std::mt19937 random(7);
  bool bytes[256] = {}, bytes_some[256] = {}, latin1[256] = {};
  for (unsigned b = 0x20; b < 0x7F; ++b) bytes[b] = true;
  bytes['\n'] = bytes['\t'] = true;
  for (unsigned b = 0; b < 0x80; b += 3) bytes_some[b] = true;
  // Every Latin-1 value is marked here, yet the scan must still stop at C3 A9, since it takes only
  // plain bytes.
  for (unsigned v = 0x80; v < 0x100; ++v) latin1[v] = true;
  bool bytes_utf7[256];
  std::copy(std::begin(bytes), std::end(bytes), bytes_utf7);
  bytes_utf7['+'] = false;
  const PlainSet sets[] = {{bytes, latin1, true, false},
                           {bytes_utf7, nullptr, true, true},
                           {bytes_some, latin1, false, false}};
  const char* pieces[] = {"abc ", "\n", "\t", "\xC3\xA9", "+", "\x01", "\r",
                          "0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // Every tenth round builds at least a random length below 3000, so long runs are scanned too.
    const std::size_t length = round % 10 == 0 ? random() % 3000 : random() % 120;
    while (s.size() < length) s += pieces[random() % std::size(pieces)];
    const PlainSet& set = sets[round % 3];
    std::size_t want = 0, want_newlines = 0;
    while (want < s.size() && set.bytes[static_cast<unsigned char>(s[want])])
      want_newlines += s[want++] == '\n';
    std::size_t newlines = 0;
    ASSERT_EQ(scan_plain_bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size(), set,
                               &newlines),
              want)
        << testing::PrintToString(s.substr(0, 100));
    ASSERT_EQ(newlines, want_newlines);
  }
}

}  // namespace
