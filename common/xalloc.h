// Guarded allocation: a request that the heap cannot meet releases the
// reserve block and ends the process with "Out of memory".
#pragma once

#include <cstddef>

// A 1024-byte block held from start-up so that the report of an exhausted
// heap can still be written.
extern void* reserve_block;

// Allocates reserve_block and makes operator new fail the same way as
// xalloc, so that standard containers are covered too.
void init_reserve();

void* xalloc(std::size_t size);
void* xrealloc(void* block, std::size_t size);
// A fresh copy of text; a null text gives a fresh empty string.
char* xstrdup(const char* text);

[[noreturn]] void out_of_memory();
