// The UTF-7 decoder against Python's UTF-7 encoder: every string must come
// back as exactly its UTF-16 code units, surrogates left unpaired.
// testdata/utf7_oracle.txt is made by gen_utf7_oracle.py.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/decoder_testing.h"

namespace {

TEST(Utf7Oracle, PythonEncodedTextDecodesToItsCodeUnits) {
  std::ifstream table(UTF7_ORACLE);
  ASSERT_TRUE(table) << UTF7_ORACLE;
  int checked = 0;
  for (std::string line; std::getline(table, line);) {
    std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    std::string utf7 = from_hex(line.substr(0, tab));
    std::vector<CodePoint> expected;
    std::istringstream units(line.substr(tab + 1));
    for (std::string unit; units >> unit;) expected.push_back(std::stoul(unit, nullptr, 16));

    std::vector<CodePoint> values;
    for (const DecodeCall& c : decode_calls(MemoryInput(utf7), ENC_UTF7)) values.push_back(c.value);
    EXPECT_EQ(values, expected) << "UTF-7 input: " << utf7;
    ++checked;
  }
  EXPECT_GT(checked, 400);
}

}  // namespace
