// runeform in process: the input is its command line (arguments separated
// by NUL bytes, the program name not included). Its number reading and
// both encoders run as in the program (runeform_run with an Output of its
// own; a Failure reported as the program reports it, after the output
// written so far), and the whole result (output, report, status) is checked against an independent statement of what it
// must be:
//   - options: "--help" or "--version" as the first argument (the help
//     text or the version on standard output, status 0), else leading
//     arguments "-7" or "-8", the last one counting;
//   - numbers: what strtoull reads in base 0 from the argument ("U+" or
//     "u+" read as "0x"), negated modulo 2^32 after a minus sign, and
//     0xFFFFFFFF when the digits exceed 32 bits;
//   - UTF-7: "+", the values as big-endian 16-bit units in base64, the last
//     bits padded, "-\n"; a value over 0xFFFF stops the line there;
//   - UTF-8: the shortest form of up to six bytes; from 0x80000000 a report.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "runeform/cli.h"

namespace {

std::uint32_t expected_number(const std::string& arg) {
  std::string text = arg;
  if (text.size() >= 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+')
    text = "0x" + text.substr(2);
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // A newer C library reads "0b" as a binary prefix; here it is an octal 0.
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) return 0;
  errno = 0;
  char* end;
  unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str()) return 0;
  unsigned long long magnitude = negative ? 0 - n : n;
  if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
}

struct Expected {
  std::string out;
  std::string report;  // empty: success
};

Expected expected_run(const std::vector<std::string>& args) {
  Expected e;
  // --help and --version count only as the first argument.
  if (!args.empty() && args[0] == "--version") {
    e.out = "runeform " RUNEMAP_VERSION "\n";
    return e;
  }
  if (!args.empty() && args[0] == "--help") {
    e.report = "help";
    return e;
  }
  bool utf7 = true, utf8 = true;
  std::size_t first = 0;
  for (; first < args.size() && (args[first] == "-7" || args[first] == "-8"); ++first) {
    utf7 = args[first] == "-7";
    utf8 = !utf7;
  }
  if (first == args.size()) {
    e.report = "usage";
    return e;
  }
  std::vector<std::uint32_t> values;
  for (std::size_t i = first; i < args.size(); ++i) values.push_back(expected_number(args[i]));

  char text[64];
  if (utf7) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    e.out += '+';
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint32_t v : values) {
      if (v > 0xFFFF) {
        std::snprintf(text, sizeof text, "\nError runeform: Too large for UTF-7: 0x%X\n\n", v);
        e.report = text;
        return e;
      }
      bits = (bits << 16) | v;
      count += 16;
      for (; count >= 6; count -= 6) e.out += alphabet[(bits >> (count - 6)) & 63];
      bits &= (1u << count) - 1;
    }
    if (count > 0) e.out += alphabet[(bits << (6 - count)) & 63];
    e.out += "-\n";
  }
  if (utf8) {
    for (std::uint32_t v : values) {
      if (v >= 0x80000000u) {
        std::snprintf(text, sizeof text, "\nError runeform: Too large for UTF-8: 0x%X\n\n", v);
        e.report = text;
        return e;
      }
      if (v < 0x80) {
        e.out += static_cast<char>(v);
        continue;
      }
      // n bytes hold 5n + 1 value bits (n >= 2): 11, 16, 21, 26, 31.
      int n = 2;
      while (v >> (5 * n + 1) != 0) ++n;
      e.out += static_cast<char>(((0xFF00u >> n) & 0xFF) | v >> (6 * (n - 1)));
      for (int k = n - 2; k >= 0; --k) e.out += static_cast<char>(0x80 | ((v >> (6 * k)) & 63));
    }
    e.out += '\n';
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_program_name("runeform");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (true) {
      const char* nul = static_cast<const char*>(std::memchr(p, 0, end - p));
      args.emplace_back(p, nul ? nul : end);
      if (!nul) break;
      p = nul + 1;
    }
  }
  std::vector<char*> argv{const_cast<char*>("runeform")};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Expected expected = expected_run(args);
  // As run_with_stdio does: the status of the run, or the failure's
  // report after the output so far.
  std::string report;
  int status = 0;
  // One Output for all inputs (making its buffers for each would take
  // most of the time); flushed, it holds nothing between inputs.
  static Captured captured;
  captured.text.clear();
  captured.notes.clear();
  Failure failure;
  if (guarded(&failure, [&] {
        status = runeform_run(static_cast<int>(argv.size() - 1), argv.data(), captured.out);
      })) {
    captured.out.flush();
  } else {
    if (captured.out.try_flush() != 0) fuzz_fail("the output so far could not be written");
    status = failure.status();
    report = report_text(failure);
  }
  const std::string& written = captured.text;

  if (expected.report == "help") {
    if (status != 0 || written.rfind("runeform " RUNEMAP_VERSION ": ", 0) != 0 || !report.empty())
      fuzz_fail("expected the help on standard output, got status %d", status);
    return 0;
  }
  if (expected.report == "usage") {
    if (status != 1 || report.rfind("\nThis is runeform", 0) != 0 || !written.empty())
      fuzz_fail("expected the usage text, got status %d: %s", status, report.c_str());
    return 0;
  }
  if (report != expected.report || status != (expected.report.empty() ? 0 : 1))
    fuzz_fail("status %d, report \"%s\"; expected \"%s\"", status, report.c_str(),
              expected.report.c_str());
  if (written != expected.out)
    fuzz_fail("wrote %zu bytes \"%s\", expected %zu bytes \"%s\"", written.size(),
              written.c_str(), expected.out.size(), expected.out.c_str());
  return 0;
}
