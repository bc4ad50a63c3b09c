/*
 * Loops over read, write and writev that repeat a call a signal interrupted (EINTR), and for
 * writes go on after a short write until every byte is out.
 */
#include "common/fd_io.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_two_all(int fd, const char* first, std::size_t first_length, const char* second,
                   std::size_t second_length) {
  iovec pieces[2] = {{const_cast<char*>(first), first_length},
                     {const_cast<char*>(second), second_length}};
  iovec* at = pieces;
  int count = 2;
  while (count > 0) {
    ssize_t n = ::writev(fd, at, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // What a short write left: the rest of a piece, and the pieces after.
    std::size_t written = static_cast<std::size_t>(n);
    // Drops each piece written in full, then moves into the one the write stopped in. With pieces
    // of 10 and 5 bytes and n = 12, the first is dropped and the second starts 2 bytes in with 3
    // left.
    while (count > 0 && written >= at->iov_len) {
      written -= at->iov_len;
      ++at;
      --count;
    }
    if (count > 0) {
      at->iov_base = static_cast<char*>(at->iov_base) + written;
      at->iov_len -= written;
    }
  }
  return true;
}

long read_some(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    // Only EINTR repeats the read; any other error returns -1 with errno left as read set it.
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}
