// The map file loader: the input is the text of a map file, loaded into
// fresh built-in tables, which are then frozen; for every byte value and
// for the edges of every symbol and range the frozen tables must write what
// the plain reading of the definitions writes, with the same note flag.
//
// Map files are read from memory. An include of any name loads the input
// itself, so self-inclusion down to the depth limit is exercised all the
// time; two kinds of name are exceptions, so that the lines after an
// include and the failed opening are reached as well:
//   a name whose file part begins with "empty"    an empty map file
//   a name whose file part begins with "missing"  no such file

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/output.h"
#include "fuzz/fuzz_support.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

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
void close_files() {
  for (auto& f : opened)  // the files a report left open
    if (!f->closed) std::fclose(f->stream);
  opened.clear();
}

// A field this wide is written as it asks, gigabytes and all, in pieces
// through the output buffer; it is not written here.
bool bounded(const Template* t) {
  return t == nullptr || (t->conversion.field_width <= 4096 && t->conversion.precision <= 4096);
}

std::string written(OutputTables& frozen, CodePoint c, bool* note) {
  CapturedOutput out;
  if (c < PAGED_LIMIT) {
    const OutputEntry& e = frozen.page(c)[c % PAGE_SIZE];
    *note = (e.info & ENTRY_NOTE) != 0;
    if (e.info <= ENTRY_INLINE_MAX)
      output_write(e.text, e.info);
    else
      frozen.write_long(e, c);
  } else {
    frozen.write_unpaged(c, note);
  }
  return out.all();
}

void check_what_was_defined(const Tables& tables) {
  for (const ByteSlot& slot : tables.bytes)
    if (!bounded(slot.deferred.get())) return;
  for (const RangeRule& r : tables.ranges)
    if (!bounded(r.format.get())) return;
  std::vector<CodePoint> codes;
  for (CodePoint b = 0; b < 256; ++b) codes.push_back(b);
  for (const SymbolDefinition& s : tables.symbols) codes.push_back(s.code_point);
  for (const RangeRule& r : tables.ranges)
    for (CodePoint c : {r.first - 1, r.first, r.first + (r.last - r.first) / 2, r.last, r.last + 1})
      codes.push_back(c & MAX_CODE_POINT);
  OutputTables frozen(Tables(tables), true);
  for (CodePoint c : codes) {
    ReferenceOutput expected = reference_output(tables, c);
    bool note = false;
    std::string text = written(frozen, c, &note);
    if (text != expected.text || note != expected.note)
      fuzz_fail("U+%X: wrote %zu bytes (note %d), the definitions say %zu (note %d)", c,
                text.size(), note, expected.text.size(), expected.note);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_program_name("runemap");
  set_report_handler(throw_report);
  set_map_opener(open_memory_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_data = data;
  input_size = size;
  try {
    Tables tables;
    install_defaults(tables);
    load_map_file(tables, "fuzz.map", DEFAULT_MAP_DIR, 0, false);
    check_what_was_defined(tables);
  } catch (const Report& report) {
    if (report.status != 1 || report.text.rfind("\nError runemap: ", 0) != 0)
      fuzz_fail("unexpected report (status %d): %s", report.status, report.text.c_str());
  }
  close_files();
  return 0;
}
