// The UTF-7 decoder against its reference; see decoder_fuzz.h.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  decoder_fuzz::make_table_sets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return decoder_fuzz::fuzz_one(ENC_UTF7, data, size);
}
