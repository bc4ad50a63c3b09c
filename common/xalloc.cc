#include "common/xalloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/diag.h"

void* reserve_block;

void out_of_memory() {
  std::free(reserve_block);
  reserve_block = nullptr;
  fatal("Out of memory");
}

void init_reserve() {
  reserve_block = std::malloc(1024);  // without it the run goes on unguarded
  std::set_new_handler(out_of_memory);
}

void* xalloc(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (block == nullptr) out_of_memory();
  return block;
}

void* xrealloc(void* block, std::size_t size) {
  void* moved = std::realloc(block, size ? size : 1);
  if (moved == nullptr) out_of_memory();
  return moved;
}

char* xstrdup(const char* text) {
  if (text == nullptr) text = "";
  std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(xalloc(size));
  std::memcpy(copy, text, size);
  return copy;
}
