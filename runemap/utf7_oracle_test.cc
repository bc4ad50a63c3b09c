// The UTF-7 decoder against Python's UTF-7 encoder: every string must come
// back as exactly its UTF-16 code units, surrogates left unpaired.
// testdata/utf7_oracle.txt is made by gen_utf7_oracle.py.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runemap/scanner.h"

namespace {

struct ValueSink {
  std::vector<CodePoint> values;
  void byte(unsigned char b) { values.push_back(b); }
  void code_point(CodePoint c) { values.push_back(c); }
  void flush() {}
};

struct StringInput {
  std::string bytes;
  std::size_t pos = 0;
  static long read(void* context, unsigned char* buffer, std::size_t size) {
    auto* in = static_cast<StringInput*>(context);
    std::size_t n = std::min(size, in->bytes.size() - in->pos);
    in->bytes.copy(reinterpret_cast<char*>(buffer), n, in->pos);
    in->pos += n;
    return static_cast<long>(n);
  }
};

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(Utf7Oracle, PythonEncodedTextDecodesToItsCodeUnits) {
  std::ifstream table(UTF7_ORACLE);
  ASSERT_TRUE(table) << UTF7_ORACLE;
  std::vector<unsigned char> buffer(SCAN_BUFFER_SIZE + 2);
  int checked = 0;
  for (std::string line; std::getline(table, line);) {
    std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    StringInput input{from_hex(line.substr(0, tab))};
    std::vector<CodePoint> expected;
    std::istringstream units(line.substr(tab + 1));
    for (std::string unit; units >> unit;) expected.push_back(std::stoul(unit, nullptr, 16));

    ValueSink sink;
    Scanner<ValueSink> scanner({StringInput::read, &input, false}, sink, buffer.data());
    scanner.run(ENC_UTF7);
    EXPECT_EQ(sink.values, expected) << "UTF-7 input: " << input.bytes;
    ++checked;
  }
  EXPECT_GT(checked, 400);
}

}  // namespace
