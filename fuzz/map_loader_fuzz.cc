// The map file loader: the input is the text of a map file, loaded into
// fresh built-in tables; what it defines is then written once for every
// byte value and for the edges of every symbol and range.
//
// Map files are read from memory. An include of any name loads the input
// itself, so self-inclusion down to the depth limit is exercised all the
// time; two kinds of name are exceptions, so that the lines after an
// include and the failed opening are reached as well:
//   a name whose file part begins with "empty"    an empty map file
//   a name whose file part begins with "missing"  no such file
//
// The loader keeps what it allocates for the whole run, as the program
// never ends a load but by exiting. Here every xalloc, xrealloc and xstrdup
// is tracked (the link wraps them) and released after each input, with the
// parsed templates that the tables refer to, so that memory stays flat over
// millions of inputs. A template that only a byte value referred to, and
// that a later definition of that value replaced, is not found again: leak
// detection is off for this target (fuzz/run.sh), the rest of the memory
// is checked by AddressSanitizer as everywhere.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/xalloc.h"
#include "fuzz/fuzz_support.h"
#include "runemap/map_loader.h"
#include "runemap/tables.h"

namespace {

// ---- allocations of one input ----
std::unordered_set<void*>* tracked;

void track(void* block) {
  if (tracked != nullptr) tracked->insert(block);
}

}  // namespace

extern "C" {
void* __real__Z6xallocm(std::size_t size);
void* __real__Z8xreallocPvm(void* block, std::size_t size);
char* __real__Z7xstrdupPKc(const char* text);

void* __wrap__Z6xallocm(std::size_t size) {
  void* block = __real__Z6xallocm(size);
  track(block);
  return block;
}

void* __wrap__Z8xreallocPvm(void* block, std::size_t size) {
  if (tracked != nullptr && block != nullptr) tracked->erase(block);
  void* moved = __real__Z8xreallocPvm(block, size);
  track(moved);
  return moved;
}

char* __wrap__Z7xstrdupPKc(const char* text) {
  char* copy = __real__Z7xstrdupPKc(text);
  track(copy);
  return copy;
}
}

namespace {

// ---- map files in memory ----
const std::uint8_t* input_data;
std::size_t input_size;

struct MemoryFile {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool closed = false;
  std::FILE* stream = nullptr;
};
std::vector<std::unique_ptr<MemoryFile>> opened;

ssize_t read_memory_file(void* cookie, char* buffer, std::size_t size) {
  auto* f = static_cast<MemoryFile*>(cookie);
  std::size_t n = std::min(size, f->size - f->pos);
  std::memcpy(buffer, f->data + f->pos, n);
  f->pos += n;
  return static_cast<ssize_t>(n);
}

int close_memory_file(void* cookie) {
  static_cast<MemoryFile*>(cookie)->closed = true;
  return 0;
}

std::FILE* open_memory_file(const char* name) {
  const char* part = file_name_part(name);
  if (std::strncmp(part, "missing", 7) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  auto f = std::make_unique<MemoryFile>();
  f->data = input_data;
  f->size = std::strncmp(part, "empty", 5) == 0 ? 0 : input_size;
  cookie_io_functions_t io{read_memory_file, nullptr, nullptr, close_memory_file};
  f->stream = fopencookie(f.get(), "r", io);
  if (f->stream == nullptr) fuzz_fail("fopencookie failed");
  opened.push_back(std::move(f));
  return opened.back()->stream;
}

// ---- after an input ----
void release_input() {
  for (auto& f : opened)  // the files a report left open
    if (!f->closed) std::fclose(f->stream);
  opened.clear();
  // The parsed templates: of the ranges, and of byte values whose text is
  // made each time they are written.
  std::unordered_set<const Template*> templates;
  for (std::size_t i = 0; i < range_table.used; ++i) templates.insert(range_table.entries[i].parsed);
  for (unsigned b = 0; b < 256; ++b)
    if (byte_table.byte_length[b] == BYTE_TEXT_DEFERRED) templates.insert(byte_table.byte_template[b]);
  for (const Template* t : templates) delete t;
  for (void* block : *tracked) std::free(block);
  tracked->clear();
  clear_tables();
}

// A field this wide is written as it asks, gigabytes and all, in pieces
// through the output buffer; with such a range no value above 255 is
// written out here.
bool bounded(const Template* t) {
  return t == nullptr || (t->conversion.field_width <= 4096 && t->conversion.precision <= 4096);
}

void write_what_was_defined() {
  for (unsigned b = 0; b < 256; ++b)
    if (byte_table.byte_length[b] != BYTE_TEXT_DEFERRED || bounded(byte_table.byte_template[b]))
      put_byte(static_cast<unsigned char>(b));
  for (std::size_t i = 0; i < range_table.used; ++i)
    if (!bounded(range_table.entries[i].parsed)) return;
  for (std::size_t i = 0; i < symbol_table.used; ++i)
    put_code_point(symbol_table.entries[i].code_point);
  for (std::size_t i = 0; i < range_table.used; ++i) {
    const RangeEntry& r = range_table.entries[i];
    put_code_point(r.first_code);
    put_code_point(r.last_code);
    put_code_point(r.first_code + (r.last_code - r.first_code) / 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_program_name("runemap");
  set_report_handler(throw_report);
  set_map_opener(open_memory_file);
  warnings = true;  // notes of what is written go to nowhere
  note_stream = std::fopen("/dev/null", "w");
  tracked = new std::unordered_set<void*>;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_data = data;
  input_size = size;
  CapturedOutput out;
  try {
    clear_tables();
    install_defaults();
    load_map_file("fuzz.map", DEFAULT_MAP_DIR, 0);
    finish_symbols();
    write_what_was_defined();
    out.all();
  } catch (const Report& report) {
    if (report.status != 1 || report.text.rfind("\nError runemap: ", 0) != 0)
      fuzz_fail("unexpected report (status %d): %s", report.status, report.text.c_str());
  }
  release_input();
  return 0;
}
