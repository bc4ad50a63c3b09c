// An experiment beside the benchmark, not part of the program: runemap's
// conversion with reading and writing on threads of their own. One thread
// reads standard input and cuts it into blocks at newlines (decoding never
// crosses a newline, so each block converts on its own), this thread
// converts block after block, and one more writes the converted blocks out.
// Note lines are not written (their line numbers would restart per block).
//
//   runemap_pipelined -7|-8 [-f mapfile]... < in > out
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/fd_io.h"
#include "common/output.h"
#include "common/startup.h"
#include "tests/decoder_testing.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/table_sink.h"

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;
constexpr std::size_t QUEUE_DEPTH = 4;

// A bounded queue of strings between two threads.
class Queue {
 public:
  void push(std::string s) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return items_.size() < QUEUE_DEPTH; });
    items_.push_back(std::move(s));
    changed_.notify_all();
  }
  bool pop(std::string& s) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return false;
    s = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return true;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> items_;
  bool closed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  start_program(argv[0]);
  InputEncoding encoding = ENC_UTF8;
  Tables tables;
  install_defaults(tables);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-7") == 0) encoding = ENC_UTF7;
    if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc)
      load_map_file(tables, argv[++i], DEFAULT_MAP_DIR, 0, false);
  }
  OutputTables frozen(std::move(tables), false);

  Queue blocks, converted;
  std::thread reader([&] {
    std::string carry;
    for (;;) {
      std::string block = carry;
      block.resize(carry.size() + BLOCK_SIZE);
      long n = read_some(0, block.data() + carry.size(), BLOCK_SIZE);
      if (n <= 0) {
        if (!carry.empty()) blocks.push(std::move(carry));
        break;
      }
      block.resize(carry.size() + static_cast<std::size_t>(n));
      std::size_t cut = block.rfind('\n');
      if (cut == std::string::npos) {
        carry = std::move(block);
        continue;
      }
      carry = block.substr(cut + 1);
      block.resize(cut + 1);
      blocks.push(std::move(block));
    }
    blocks.close();
  });
  std::thread writer([&] {
    for (std::string s; converted.pop(s);) write_all(1, s.data(), s.size());
  });

  std::string out;
  output_capture(&out);
  InputBuffer in(MemoryInput("").source());
  for (std::string block; blocks.pop(block);) {
    MemoryInput source(block);
    in.restart(source.source());
    TableSink sink(frozen, "(stdin)");
    decode(in, encoding, sink);
    output_flush();
    converted.push(std::move(out));
    out.clear();
  }
  output_capture(nullptr);
  converted.close();
  reader.join();
  writer.join();
  return 0;
}
