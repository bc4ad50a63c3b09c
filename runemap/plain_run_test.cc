// The plain-run kernel chosen for this build against its scalar form, at
// every length and alignment, with a stop byte at every place.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runemap/plain_run.h"

namespace {

TEST(PlainRun, KernelAgreesWithTheScalarForm) {
#ifdef RUNEMAP_VECTOR_KERNEL
  std::cout << "vector kernel: " << RUNEMAP_VECTOR_KERNEL << "\n";
#else
  std::cout << "scalar kernel only\n";
#endif
  std::mt19937 random(3);
  const unsigned char stops[] = {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0xC3, 0xFF, '+'};
  std::string text(96, 'a');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(0x20 + random() % 0x5F);
  for (unsigned char stop : stops)
    for (std::size_t offset = 0; offset < 16; ++offset)
      for (std::size_t at = offset; at <= text.size(); ++at) {
        std::string s = text;
        for (char& c : s) if (c == '+') c = '*';
        if (at < s.size()) s[at] = static_cast<char>(stop);
        const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + offset;
        std::size_t n = s.size() - offset;
        for (bool plus : {false, true})
          ASSERT_EQ(printable_run(p, n, plus), printable_run_scalar(p, n, plus))
              << "stop " << int(stop) << " at " << at << " offset " << offset;
      }
  for (int round = 0; round < 20000; ++round) {
    std::string s(random() % 70, ' ');
    for (char& c : s) c = static_cast<char>(random() % 8 ? 0x20 + random() % 0x5F : random());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (bool plus : {false, true})
      ASSERT_EQ(printable_run(p, s.size(), plus), printable_run_scalar(p, s.size(), plus));
  }
}

}  // namespace
