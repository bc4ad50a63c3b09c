// Reading and writing file descriptors, with interrupted calls resumed.
#pragma once

#include <cstddef>

// Writes all `length` bytes; false (errno set) when a write fails.
bool write_all(int fd, const char* bytes, std::size_t length);

// Writes all of two pieces, one after the other, with vectored writes;
// false (errno set) when a write fails.
bool write_two_all(int fd, const char* first, std::size_t first_length, const char* second,
                   std::size_t second_length);

// Reads up to `size` bytes: the count, 0 at the end, -1 on an error.
long read_some(int fd, void* buffer, std::size_t size);
