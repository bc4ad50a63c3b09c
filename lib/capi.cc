// The C API (include/runemap.h) over the converter's core: handles that own
// core values, every call guarded so that nothing is thrown across it.
#include "runemap.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/failure.h"
#include "common/output.h"
#include "runemap/converter.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/tables.h"

// Gives each API function C linkage and default visibility, so these names are exported from the
// shared library even when other symbols are hidden.
#define RUNEMAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Failure kinds other than MEMORY, WRITE and MISUSE all become RUNEMAP_ERROR_MAP, so any error
// raised while loading a map reports as a map error.
int status_of(const Failure& f) {
  switch (f.kind) {
    case FailureKind::MEMORY: return RUNEMAP_ERROR_MEMORY;
    case FailureKind::WRITE: return RUNEMAP_ERROR_WRITE;
    case FailureKind::MISUSE: return RUNEMAP_ERROR_MISUSE;
    default: return RUNEMAP_ERROR_MAP;
  }
}

// A failure's message without the newlines some reports end in.
void keep_message(std::string* error, const Failure& f) {
  // Copying the message can itself run out of memory; the message is then left empty so that
  // nothing escapes to the C caller.
  try {
    *error = f.message;
    while (!error->empty() && error->back() == '\n') error->pop_back();
  } catch (...) {
    error->clear();
  }
}

// Runs `work`: RUNEMAP_OK, or the failure's status with its message in
// *error (which may be null).
template <class Work>
int run(std::string* error, Work&& work) {
  // The failure starts as MISUSE with no message; guarded fills it in only when `work` fails.
  Failure failure{FailureKind::MISUSE, {}, false};
  // On success the handle's last message is cleared, so runemap_*_error shows "" after any call
  // that succeeded.
  if (guarded(&failure, work)) {
    if (error) error->clear();
    return RUNEMAP_OK;
  }
  // Calls made with no handle (runemap_tables_new, runemap_converter_new, runemap_convert_batch,
  // runemap_summary) pass a null `error`, so only the status reaches the caller.
  if (error) keep_message(error, failure);
  return status_of(failure);
}

// Raises a MISUSE failure with `what` as its message; inside run this becomes RUNEMAP_ERROR_MISUSE
// and the handle's error text.
[[noreturn]] void misuse(const char* what) { fail(FailureKind::MISUSE, "%s", what); }

// The map directory of this installation of the library: share/runemap/
// where the library's directory leads to it (RUNEMAP_LIB_TO_MAP_DIR, fixed
// when it was built), else the directory fixed when it was built.
std::string library_map_dir() {
  // A function-local static is initialized once, even with several threads calling, so the dladdr
  // and realpath lookup runs only on the first call and every later runemap_tables_new reuses its
  // result.
  static const std::string dir = [] {
    Dl_info info;
    // dladdr on a function of the library names the file it was loaded from; realpath resolves
    // symbolic links so the relative path starts from the library's real directory.
    if (dladdr(reinterpret_cast<void*>(&runemap_version), &info) != 0 && info.dli_fname) {
      char resolved[PATH_MAX];
      if (realpath(info.dli_fname, resolved) != nullptr) {
        std::string path(resolved);
        // realpath gives an absolute path, so rfind always finds a '/'; "/usr/lib/librunemap.so.1"
        // becomes "/usr/lib/" before the relative part is appended.
        path.erase(path.rfind('/') + 1);
        path += RUNEMAP_LIB_TO_MAP_DIR;
        struct stat st;
        char canonical[PATH_MAX];
        // The joined path is used only if it exists and is a directory, in canonical form with a
        // trailing '/' so that bare map names can be appended to it directly.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            realpath(path.c_str(), canonical) != nullptr)
          return std::string(canonical) + "/";
      }
    }
    // Used when dladdr or realpath fails, or when no directory is found relative to the library.
    return std::string(RUNEMAP_INSTALL_MAP_DIR "/");
  }();
  return dir;
}

// A C caller may pass any int as the enum: it is read as an int.
InputEncoding encoding_of(const runemap_encoding& encoding) {
  // Copying the bytes into an int means an out-of-range value, such as 7, is only compared as a
  // number and reaches the default case, which reports RUNEMAP_ERROR_MISUSE "no such encoding".
  int value;
  static_assert(sizeof value == sizeof encoding);
  std::memcpy(&value, &encoding, sizeof value);
  switch (value) {
    case RUNEMAP_UTF8: return ENC_UTF8;
    case RUNEMAP_UTF7: return ENC_UTF7;
    case RUNEMAP_MIXED: return ENC_MIXED;
    default: misuse("no such encoding");
  }
}

}  // namespace

// Holds the editable Tables while maps are loaded; the first converter moves them into `frozen`,
// after which `tables` is empty and every load is refused through `in_use`.
struct runemap_tables {
  Tables tables;
  std::string map_dir;
  std::string error;
  // Shared by pointer with every load through MapLoadSettings, so the count runs across all loads
  // on these tables.
  std::size_t files_loaded = 0;  // see MAX_MAP_FILES
  std::once_flag freezing;
  std::unique_ptr<const OutputTables> frozen;
  std::atomic<bool> in_use{false};

  // The frozen tables, made by the first converter on any thread.
  const OutputTables& freeze() {
    // call_once makes `frozen` exactly once even when converters are first used on several threads
    // at once; the other threads wait and then see the finished tables.
    std::call_once(freezing, [this] {
      frozen = std::make_unique<const OutputTables>(std::move(tables));
      in_use.store(true, std::memory_order_release);
    });
    return *frozen;
  }
  void check_loadable() const {
    // The acquire load pairs with the release store in freeze, so a load after the first
    // conversion is refused rather than touching the moved-from tables.
    if (in_use.load(std::memory_order_acquire)) misuse("the tables are in use: load before converting");
  }
};

// State runs READY, then FEEDING after start, FINISHED after runemap_finish, and FEEDING again
// after runemap_next_input or runemap_convert_one; FAILED follows any failure other than misuse,
// and start refuses every later call.
struct runemap_converter {
  runemap_converter(runemap_tables* t, InputEncoding e, runemap_write_fn w, void* context)
      : tables(t), encoding(e), write(w), write_context(context) {}

  runemap_tables* tables;
  InputEncoding encoding;
  runemap_write_fn write;
  void* write_context;
  runemap_note_fn note = nullptr;
  void* note_context = nullptr;
  bool counting = false;
  std::string input_name = "(stdin)";
  // Kept in the handle rather than the Converter, so counts go on across inputs and stay readable
  // through runemap_count_get and runemap_summary.
  UnmappedTally tally;
  std::unique_ptr<Output> out;
  std::unique_ptr<Converter> converter;
  enum State { READY, FEEDING, FINISHED, FAILED } state = READY;
  // Tells an input that is partly fed apart from one that has only just begun, so
  // runemap_convert_one refuses only the former.
  bool fed = false;  // a feed since the current input began
  std::string error;

  // Output goes to the write callback, or, for runemap_convert_one, into
  // `collected`.
  bool collecting = false;
  std::string collected;

  // The Output's only sink: runemap_convert_one collects into `collected`; otherwise a missing
  // callback, or a non-zero return from it, is handed back to the Output as ECANCELED.
  static int write_out(void* context, const char* bytes, std::size_t length) {
    auto* c = static_cast<runemap_converter*>(context);
    if (c->collecting) {
      c->collected.append(bytes, length);
      return 0;
    }
    if (c->write == nullptr) return ECANCELED;
    return c->write(c->write_context, bytes, length) == 0 ? 0 : ECANCELED;
  }
  // Adapts the core's note to runemap_note, widening line and code point to unsigned long; it is
  // installed only when `note` is set, so `note` is never null here.
  static void call_note(void* context, const char* input, std::uint32_t line, CodePoint code_point,
                        int stray_byte) {
    auto* c = static_cast<runemap_converter*>(context);
    runemap_note n{input, line, code_point, stray_byte};
    c->note(c->note_context, &n);
  }

  // Builds the Output and Converter lazily at the first feed, finish or runemap_convert_one, so
  // settings changed while READY are taken in; freezing the tables here is what ends loading on
  // them.
  void start() {
    if (state == FAILED) misuse("the converter failed before");
    if (state == FINISHED) misuse("the input is finished: call runemap_next_input first");
    // Once built, the Converter is reused, but the two state checks above still run on every call.
    if (converter) return;
    const OutputTables& frozen = tables->freeze();
    // `this` is the write context, which holds because the handle is allocated with new and never
    // moves.
    out = std::make_unique<Output>(WriteTarget{write_out, this}, null_target());
    NoteSettings notes;
    if (note) notes.call = {call_note, this};
    if (counting) notes.tally = &tally;
    converter = std::make_unique<Converter>(frozen, encoding, *out, notes, input_name.c_str());
    state = FEEDING;
  }
  // A misuse leaves the state as it was, so a wrong call can be followed by a right one; a memory,
  // write or map failure marks the converter FAILED.
  int guard(int status) {
    if (status != RUNEMAP_OK && status != RUNEMAP_ERROR_MISUSE) state = FAILED;
    return status;
  }
};

RUNEMAP_EXPORT const char* runemap_version(void) { return RUNEMAP_VERSION; }

// Any value outside the enum, such as 9, gets "unknown status".
RUNEMAP_EXPORT const char* runemap_status_text(int status) {
  switch (status) {
    case RUNEMAP_OK: return "no error";
    case RUNEMAP_ERROR_MAP: return "map file error";
    case RUNEMAP_ERROR_MEMORY: return "out of memory";
    case RUNEMAP_ERROR_WRITE: return "output not written";
    case RUNEMAP_ERROR_MISUSE: return "misuse of the library";
  }
  return "unknown status";
}

// Output from runemap_convert, runemap_convert_batch and runemap_summary comes from malloc or
// realloc in Collected, so std::free releases it.
RUNEMAP_EXPORT void runemap_free(void* memory) { std::free(memory); }

// ---- tables ----

RUNEMAP_EXPORT runemap_tables* runemap_tables_new(void) {
  // `t` stays null on failure; until release, the unique_ptr frees the half-made tables if
  // installing defaults or finding the map directory fails.
  runemap_tables* t = nullptr;
  run(nullptr, [&] {
    auto made = std::make_unique<runemap_tables>();
    install_defaults(made->tables);
    made->map_dir = library_map_dir();
    t = made.release();
  });
  return t;
}

// Deleting a null pointer does nothing, so a NULL handle is allowed here.
RUNEMAP_EXPORT void runemap_tables_free(runemap_tables* tables) { delete tables; }

RUNEMAP_EXPORT int runemap_tables_set_map_dir(runemap_tables* tables, const char* directory) {
  if (!tables) return RUNEMAP_ERROR_MISUSE;
  return run(&tables->error, [&] {
    if (!directory) misuse("no directory");
    tables->check_loadable();
    std::string dir = directory;
    // A '/' is appended when missing: "maps" becomes "maps/", so bare names can be joined to it
    // directly.
    if (dir.empty() || dir.back() != '/') dir += '/';
    tables->map_dir = std::move(dir);
  });
}

RUNEMAP_EXPORT int runemap_tables_load_file(runemap_tables* tables, const char* name) {
  if (!tables) return RUNEMAP_ERROR_MISUSE;
  return run(&tables->error, [&] {
    if (!name) misuse("no map file name");
    // Refused once a converter has frozen the tables, because `tables->tables` has been moved out
    // by then.
    tables->check_loadable();
    FileMapOpener opener;
    MapLoadSettings settings{&opener, tables->map_dir, {}, &tables->files_loaded};
    load_map_file(tables->tables, name, DEFAULT_MAP_DIR, 0, settings);
  });
}

RUNEMAP_EXPORT int runemap_tables_load_text(runemap_tables* tables, const char* name,
                                            const char* text, size_t length) {
  if (!tables) return RUNEMAP_ERROR_MISUSE;
  return run(&tables->error, [&] {
    // A NULL text with length 0 is loaded as the empty text.
    if (!text && length != 0) misuse("a NULL text with a length");
    tables->check_loadable();
    FileMapOpener opener;
    MapLoadSettings settings{&opener, tables->map_dir, {}, &tables->files_loaded};
    load_map_text(tables->tables, name ? name : "(text)", text ? text : "", length, settings);
  });
}

RUNEMAP_EXPORT const char* runemap_tables_error(const runemap_tables* tables) {
  // A NULL handle gets a fixed text instead of a dereference.
  return tables ? tables->error.c_str() : "no tables";
}

// ---- one call ----

namespace {

// Output collected in malloc'd memory, handed to the caller as it is.
struct Collected {
  // Grows with realloc so that `data` can be handed to the caller and released with std::free by
  // runemap_free.
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  ~Collected() { std::free(data); }

  // Capacity at least doubles: from 0, five bytes give a capacity of 5; three more give max(10, 8)
  // = 10. Running out throws std::bad_alloc instead of returning non-zero.
  static int append(void* context, const char* bytes, std::size_t length) {
    auto* c = static_cast<Collected*>(context);
    if (length == 0) return 0;  // no copy from or to a null pointer
    if (c->capacity - c->size < length) {
      std::size_t want = std::max(c->capacity * 2, c->size + length);
      void* bigger = std::realloc(c->data, want);
      if (!bigger) throw std::bad_alloc();
      c->data = static_cast<char*>(bigger);
      c->capacity = want;
    }
    std::memcpy(c->data + c->size, bytes, length);
    c->size += length;
    return 0;
  }
  // An empty result still yields a non-null 1-byte block, so *output is non-null on every success;
  // ownership passes to the caller and the destructor then frees nothing.
  char* release() {
    if (!data) data = static_cast<char*>(std::malloc(1));
    if (!data) throw std::bad_alloc();
    char* d = data;
    data = nullptr;
    return d;
  }
};

}  // namespace

RUNEMAP_EXPORT int runemap_convert_batch(runemap_tables* tables, runemap_encoding encoding,
                                         const char* input, const size_t* ends, size_t count,
                                         char** output, size_t* output_ends) {
  // Cleared first so that *output is NULL on every failure path, including the argument checks
  // below.
  if (output) *output = nullptr;
  // Checked before run because there is no handle to keep a message in; a NULL input is accepted
  // only when the last end is 0.
  if (!tables || !output || (count != 0 && (!ends || !output_ends)) ||
      (!input && count != 0 && ends[count - 1] != 0))
    return RUNEMAP_ERROR_MISUSE;
  return run(nullptr, [&] {
    InputEncoding enc = encoding_of(encoding);
    // Converting freezes the tables, so any load on them after this is refused.
    const OutputTables& frozen = tables->freeze();
    Collected collected;
    Output out({Collected::append, &collected}, null_target());
    Converter converter(frozen, enc, out, {}, "(stdin)");
    std::size_t start = 0;
    for (std::size_t k = 0; k < count; ++k) {
      // Ends must not decrease: for ends {3, 2} the call fails at k = 1 and the whole batch fails,
      // with *output left NULL.
      if (ends[k] < start) misuse("the ends of the inputs go back");
      converter.feed(reinterpret_cast<const unsigned char*>(input) + start, ends[k] - start);
      converter.finish();
      // Ends are cumulative: if input 0 makes 2 bytes and input 1 makes 1, output_ends is {2, 3}.
      output_ends[k] = collected.size;
      converter.next_input("(stdin)");
      start = ends[k];
    }
    *output = collected.release();
  });
}

// One input is a batch of one.
RUNEMAP_EXPORT int runemap_convert(runemap_tables* tables, runemap_encoding encoding,
                                   const char* input, size_t input_length, char** output,
                                   size_t* output_length) {
  // The length is written only when the batch of one succeeds.
  if (output) *output = nullptr;
  if (!output_length) return RUNEMAP_ERROR_MISUSE;
  const size_t end = input_length;
  size_t output_end = 0;
  const int status = runemap_convert_batch(tables, encoding, input, &end, 1, output, &output_end);
  if (status == RUNEMAP_OK) *output_length = output_end;
  return status;
}

// ---- streaming ----

RUNEMAP_EXPORT runemap_converter* runemap_converter_new(runemap_tables* tables,
                                                        runemap_encoding encoding,
                                                        runemap_write_fn write,
                                                        void* write_context) {
  // With no handle there is nowhere to keep a message, so NULL tables simply give NULL.
  if (!tables) return nullptr;
  runemap_converter* c = nullptr;
  run(nullptr, [&] {
    // A bad encoding makes the constructor argument fail before new runs, so `c` stays null; the
    // tables are not frozen until the first conversion.
    c = new runemap_converter(tables, encoding_of(encoding), write, write_context);
  });
  return c;
}

RUNEMAP_EXPORT void runemap_converter_free(runemap_converter* converter) { delete converter; }

RUNEMAP_EXPORT int runemap_converter_set_notes(runemap_converter* converter, runemap_note_fn note,
                                               void* note_context) {
  // The settings are read only when start builds the Converter, so they are accepted only while
  // READY.
  if (!converter || converter->state != runemap_converter::READY) return RUNEMAP_ERROR_MISUSE;
  converter->note = note;
  converter->note_context = note_context;
  return RUNEMAP_OK;
}

RUNEMAP_EXPORT int runemap_converter_set_counting(runemap_converter* converter, int on) {
  if (!converter || converter->state != runemap_converter::READY) return RUNEMAP_ERROR_MISUSE;
  converter->counting = on != 0;
  return RUNEMAP_OK;
}

RUNEMAP_EXPORT int runemap_converter_set_input_name(runemap_converter* converter,
                                                    const char* name) {
  if (!converter || converter->state != runemap_converter::READY) return RUNEMAP_ERROR_MISUSE;
  // Run under guard because assigning the name may allocate.
  return run(&converter->error, [&] { converter->input_name = name ? name : "(stdin)"; });
}

RUNEMAP_EXPORT int runemap_feed(runemap_converter* converter, const char* bytes, size_t length) {
  if (!converter) return RUNEMAP_ERROR_MISUSE;
  return converter->guard(run(&converter->error, [&] {
    if (!bytes && length != 0) misuse("a NULL buffer with a length");
    // start refuses a FINISHED or FAILED converter before `fed` is set.
    converter->start();
    converter->fed = true;
    converter->converter->feed(reinterpret_cast<const unsigned char*>(bytes), length);
  }));
}

RUNEMAP_EXPORT int runemap_finish(runemap_converter* converter) {
  if (!converter) return RUNEMAP_ERROR_MISUSE;
  return converter->guard(run(&converter->error, [&] {
    converter->start();
    // The state is set before the core finish, so a failing finish is turned into FAILED by guard,
    // and a second runemap_finish is refused as misuse.
    converter->state = runemap_converter::FINISHED;
    converter->fed = false;
    converter->converter->finish();
  }));
}

RUNEMAP_EXPORT int runemap_next_input(runemap_converter* converter, const char* name) {
  if (!converter) return RUNEMAP_ERROR_MISUSE;
  return converter->guard(run(&converter->error, [&] {
    // Only allowed after runemap_finish; afterwards the state is FEEDING with `fed` false, so
    // runemap_convert_one may follow.
    if (converter->state != runemap_converter::FINISHED) misuse("the input is not finished");
    converter->input_name = name ? name : "(stdin)";
    converter->converter->next_input(converter->input_name.c_str());
    converter->state = runemap_converter::FEEDING;
  }));
}

RUNEMAP_EXPORT int runemap_convert_one(runemap_converter* converter, const char* input,
                                       size_t length, const char** output,
                                       size_t* output_length) {
  if (!converter) return RUNEMAP_ERROR_MISUSE;
  return converter->guard(run(&converter->error, [&] {
    if (!output || !output_length || (!input && length != 0)) misuse("a NULL argument");
    // From FINISHED the next input is begun here; from READY, start builds the Converter; FEEDING
    // is accepted only if nothing was fed since the input began.
    if (converter->state == runemap_converter::FINISHED) {
      converter->converter->next_input(converter->input_name.c_str());
      converter->state = runemap_converter::FEEDING;
    } else if (converter->state == runemap_converter::FEEDING && converter->fed) {
      misuse("an input is being fed: finish it first");
    }
    converter->start();
    converter->collected.clear();
    converter->collecting = true;
    // Resets `collecting` on every way out, failures included, so later feeds go to the write
    // callback again.
    struct Stop {
      runemap_converter* c;
      ~Stop() { c->collecting = false; }
    } stop{converter};
    converter->converter->feed(reinterpret_cast<const unsigned char*>(input), length);
    converter->converter->finish();
    // Beginning the next input here keeps the converter ready for another runemap_convert_one; the
    // pointer handed out stays valid until the next call clears `collected`.
    converter->converter->next_input(converter->input_name.c_str());
    *output = converter->collected.data();
    *output_length = converter->collected.size();
  }));
}

// A NULL handle counts as having no entries.
RUNEMAP_EXPORT size_t runemap_count_size(const runemap_converter* converter) {
  return converter ? converter->tally.entries.size() : 0;
}

RUNEMAP_EXPORT int runemap_count_get(const runemap_converter* converter, size_t index,
                                     runemap_count* out) {
  if (!converter || !out || index >= converter->tally.entries.size()) return RUNEMAP_ERROR_MISUSE;
  // An entry names its input by index into `tally.inputs`, so the name is kept once per input
  // rather than per entry.
  const UnmappedTally::Entry& e = converter->tally.entries[index];
  *out = {e.code_point, e.count, converter->tally.inputs[e.input].c_str(), e.line, e.stray_byte};
  return RUNEMAP_OK;
}

RUNEMAP_EXPORT int runemap_summary(const runemap_converter* converter, char** text,
                                   size_t* length) {
  // Cleared first, so *text is NULL on every failure.
  if (text) *text = nullptr;
  if (!converter || !text || !length) return RUNEMAP_ERROR_MISUSE;
  return run(nullptr, [&] {
    std::string summary = unmapped_summary(converter->tally);
    Collected collected;
    // Copied into malloc'd memory so the caller frees it with runemap_free; an empty summary still
    // gives a non-null block.
    Collected::append(&collected, summary.data(), summary.size());
    *length = collected.size;
    *text = collected.release();
  });
}

RUNEMAP_EXPORT const char* runemap_converter_error(const runemap_converter* converter) {
  // A NULL handle gets a fixed text instead of a dereference.
  return converter ? converter->error.c_str() : "no converter";
}
