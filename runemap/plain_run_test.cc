// The plain-run kernel chosen for this build against its scalar form, at
// every length, alignment and room, with a stop byte at every place: the
// same length, and the same bytes copied.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "runemap/plain_run.h"

namespace {

void expect_same(const std::string& s, std::size_t offset, std::size_t room, bool plus) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + offset;
  std::size_t n = s.size() - offset;
  std::string kernel(room + 16, '\0'), scalar(room + 16, '\0');
  std::size_t a = copy_printable(p, n, kernel.data(), room, plus);
  std::size_t b = copy_printable_scalar(p, n, scalar.data(), room, plus);
  ASSERT_EQ(a, b) << testing::PrintToString(s.substr(offset)) << " room " << room;
  ASSERT_EQ(kernel.substr(0, a), scalar.substr(0, b));
}

TEST(PlainRun, KernelAgreesWithTheScalarForm) {
#ifdef RUNEMAP_VECTOR_KERNEL
  std::cout << "vector kernel: " << RUNEMAP_VECTOR_KERNEL << "\n";
#else
  std::cout << "scalar kernel only\n";
#endif
  std::mt19937 random(3);
  const unsigned char stops[] = {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0xC3, 0xFF, '+'};
  std::string text(96, 'a');
  for (char& c : text) c = static_cast<char>(0x20 + random() % 0x5F);
  for (char& c : text) if (c == '+') c = '*';
  for (unsigned char stop : stops)
    for (std::size_t offset = 0; offset < 16; ++offset)
      for (std::size_t at = offset; at <= text.size(); ++at) {
        std::string s = text;
        if (at < s.size()) s[at] = static_cast<char>(stop);
        for (bool plus : {false, true})
          for (std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{33}, std::size_t{200}})
            expect_same(s, offset, room, plus);
      }
  for (int round = 0; round < 20000; ++round) {
    std::string s(random() % 70, ' ');
    for (char& c : s) c = static_cast<char>(random() % 8 ? 0x20 + random() % 0x5F : random());
    for (bool plus : {false, true}) expect_same(s, 0, random() % 80, plus);
  }
}

}  // namespace
