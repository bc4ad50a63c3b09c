#include "common/xalloc.h"

#include <cstdlib>
#include <new>

#include "common/diag.h"

namespace {
constexpr std::size_t RESERVE_SIZE = 1024;
void* reserve_block;
}  // namespace

void out_of_memory() {
  std::free(reserve_block);
  reserve_block = nullptr;
  fatal("Out of memory");
}

void init_reserve() {
  reserve_block = std::malloc(RESERVE_SIZE);  // without it the run goes on unguarded
  std::set_new_handler(out_of_memory);
}
