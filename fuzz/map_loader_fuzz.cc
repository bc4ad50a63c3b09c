// The map file loader: the input is the text of a map file, loaded into
// fresh built-in tables, which are then frozen; for every byte value and
// for the edges of every symbol and range the frozen tables must write
// (through OutputTables::write, the one dispatch) what the plain reading of
// the definitions writes, with the same note flag. Every failure must come
// back as a Failure of kind MAP, with a message that the program writes
// after "Error runemap: ".
//
// Map files are read from memory through a MapOpener of this target's own.
// An include of any name loads the input itself, so self-inclusion down to
// the depth limit is exercised all the time; two kinds of name are
// exceptions, so that the lines after an include and the failed opening are
// reached as well:
//   a name whose file part begins with "empty"    an empty map file
//   a name whose file part begins with "missing"  no such file
//
// The same text is loaded through the C API too (runemap_tables_load_text,
// as a map given as text) when it includes nothing (the C API opens
// includes in the file system): the status and the error text must be the
// ones load_map_file gives (without the final newlines that some messages
// carry), and after a successful load, runemap_convert must write for every
// code point checked above (as UTF-8 of up to six bytes) what the plain
// reading writes.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/failure.h"
#include "common/output.h"
#include "fuzz/fuzz_support.h"
#include "runemap.h"
#include "tests/decoder_testing.h"
#include "tests/tables_testing.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

namespace {

// ---- map files in memory ----
class MemoryOpener : public MapOpener {
 public:
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  int opened = 0;  // opens asked for, the first file included

  std::unique_ptr<MapStream> open(const char* name, int* error) override {
    ++opened;
    const char* part = file_name_part(name);
    if (std::strncmp(part, "missing", 7) == 0) {
      *error = ENOENT;
      return nullptr;
    }
    const bool empty = std::strncmp(part, "empty", 5) == 0;
    return text_map_stream(reinterpret_cast<const char*>(data), empty ? 0 : size);
  }
};

// A field this wide is written as it asks, gigabytes and all, in pieces
// through the output buffer; it is not written here.
bool bounded(const Template* t) {
  return t == nullptr || (t->conversion.field_width <= 4096 && t->conversion.precision <= 4096);
}

// What `c` writes (through `captured`, emptied first).
std::string written(const OutputTables& frozen, CodePoint c, Captured& captured, bool* note) {
  captured.text.clear();
  *note = frozen.write(c, captured.out);
  captured.out.flush();
  return captured.text;
}

// The code points to check: every byte value, every symbol, and the edges
// and middle of every range.
std::vector<CodePoint> codes_to_check(const Tables& tables) {
  std::vector<CodePoint> codes;
  for (CodePoint b = 0; b < 256; ++b) codes.push_back(b);
  for (const SymbolDefinition& s : tables.symbols) codes.push_back(s.code_point);
  for (const RangeRule& r : tables.ranges)
    for (CodePoint c : {r.first - 1, r.first, r.first + (r.last - r.first) / 2, r.last, r.last + 1})
      codes.push_back(c & MAX_CODE_POINT);
  return codes;
}

// All fields are small enough to be written here.
bool all_bounded(const Tables& tables) {
  for (const ByteSlot& slot : tables.bytes)
    if (!bounded(slot.deferred.get())) return false;
  for (const RangeRule& r : tables.ranges)
    if (!bounded(r.format.get())) return false;
  return true;
}

void check_what_was_defined(const Tables& tables) {
  OutputTables frozen{Tables(tables)};
  // One Output for all inputs (making its buffers for each would take
  // most of the time); flushed, it holds nothing between inputs.
  static Captured captured;
  for (CodePoint c : codes_to_check(tables)) {
    ReferenceOutput expected = reference_output(tables, c);
    bool note = false;
    std::string text = written(frozen, c, captured, &note);
    if (text != expected.text || note != expected.note)
      fuzz_fail("U+%X: wrote %zu bytes (note %d), the definitions say %zu (note %d)", c,
                text.size(), note, expected.text.size(), expected.note);
  }
}

// The code point in UTF-8 of up to six bytes (31 bits), as the decoder
// reads it.
void append_utf8(std::string& s, CodePoint c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
    return;
  }
  int n = 2;
  while (n < 6 && c >> (5 * n + 1) != 0) ++n;
  s += static_cast<char>(((0xFF00u >> n) & 0xFF) | c >> (6 * (n - 1)));
  for (int k = n - 2; k >= 0; --k) s += static_cast<char>(0x80 | ((c >> (6 * k)) & 63));
}

// The message as the C API gives it: without the final newlines.
std::string without_final_newlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The same text through the C API: the same outcome, the same message, and
// after a success the same output as the plain reading of `tables`.
void check_through_the_api(const std::uint8_t* data, std::size_t size, bool loaded,
                           const Tables& tables, const Failure& failure) {
  std::unique_ptr<runemap_tables, void (*)(runemap_tables*)> api(runemap_tables_new(),
                                                                  runemap_tables_free);
  if (!api) fuzz_fail("runemap_tables_new failed");
  int status =
      runemap_tables_load_text(api.get(), "fuzz.map", reinterpret_cast<const char*>(data), size);
  const std::string error = runemap_tables_error(api.get());
  if (loaded) {
    if (status != RUNEMAP_OK)
      fuzz_fail("the C API failed (status %d: %s) where load_map_file loaded", status,
                error.c_str());
  } else if (status != RUNEMAP_ERROR_MAP || error != without_final_newlines(failure.message)) {
    fuzz_fail("the C API gave status %d \"%s\"; load_map_file \"%s\"", status, error.c_str(),
              failure.message.c_str());
  }
  if (!loaded || !all_bounded(tables)) return;
  std::string input;
  for (CodePoint c : codes_to_check(tables)) append_utf8(input, c);
  ReferenceText plain{tables, "fuzz", {}, {}};
  reference_decode(ENC_UTF8, reinterpret_cast<const std::uint8_t*>(input.data()), input.size(),
                   plain);
  char* output = nullptr;
  std::size_t length = 0;
  status = runemap_convert(api.get(), RUNEMAP_UTF8, input.data(), input.size(), &output, &length);
  if (status != RUNEMAP_OK) fuzz_fail("runemap_convert: status %d", status);
  std::string got(output, length);
  runemap_free(output);
  if (got != plain.out)
    fuzz_fail("runemap_convert wrote %zu bytes, the definitions say %zu (first difference at %zu)",
              got.size(), plain.out.size(), first_difference(got, plain.out));
}

MemoryOpener opener;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  opener.data = data;
  opener.size = size;
  opener.opened = 0;
  MapLoadSettings settings{&opener, "/nonexistent/share/runemap/", {}};
  Tables tables;
  install_defaults(tables);
  Failure failure;
  const bool loaded = guarded(&failure, [&] {
    load_map_file(tables, "fuzz.map", DEFAULT_MAP_DIR, 0, settings);
  });
  if (!loaded &&
      (failure.kind != FailureKind::MAP || failure.whole || failure.message.empty()))
    fuzz_fail("unexpected failure (kind %d, whole %d): %s", static_cast<int>(failure.kind),
              failure.whole, failure.message.c_str());
  if (loaded && all_bounded(tables)) check_what_was_defined(tables);
  if (opener.opened == 1) check_through_the_api(data, size, loaded, tables, failure);
  return 0;
}
