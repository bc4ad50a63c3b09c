// The -m decoder against the plain decoder; see scanner_fuzz.h.
#include "fuzz/scanner_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scanner_fuzz::make_table_sets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return scanner_fuzz::fuzz_one(ENC_MIXED, data, size);
}
