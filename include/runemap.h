/*
 * runemap.h: the converter as a library.
 *
 * Decodes UTF-8, UTF-7 or mixed UTF-8/Windows-1252 text and writes every
 * character through mapping tables, exactly as the runemap program does:
 * the same built-in defaults, the same map files (found, included and
 * layered as "runemap -f" does), the same output byte for byte, and the same
 * notes about characters without a mapping of their own.
 *
 * Two handles, both opaque:
 *
 *   runemap_tables     the built-in defaults with map files layered over
 *                      them in order (later definitions override earlier
 *                      ones). Loaded on one thread; once a converter has
 *                      been made from it, it is read-only and may be shared
 *                      by any number of converters on any number of threads
 *                      at once. Free it after its last converter.
 *   runemap_converter  one input at a time: fed in chunks of any size, then
 *                      finished. The output does not depend on how the
 *                      input was cut into chunks. Used by one thread at a
 *                      time.
 *
 * Errors are values: every function that can fail returns a runemap_status
 * (RUNEMAP_OK is 0), and the handle keeps the message of its last failure
 * (runemap_tables_error, runemap_converter_error): for a map file the same
 * text that the program reports, such as
 *   in file "my.map", line 3: Illegal range
 * The library never writes to standard output or standard error, never
 * ends the process, and returns running out of memory as an error. A NULL
 * handle, a NULL buffer with a non-zero length, or a call out of order
 * (feed after finish, load after the tables are in use) is
 * RUNEMAP_ERROR_MISUSE, never a crash.
 *
 * Link with -lrunemap (pkg-config runemap, or find_package(runemap) in
 * CMake). See runemap(3).
 */
#ifndef RUNEMAP_H
#define RUNEMAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RUNEMAP_VERSION_MAJOR 1
#define RUNEMAP_VERSION_MINOR 2

typedef enum runemap_status {
  RUNEMAP_OK = 0,
  RUNEMAP_ERROR_MAP = 1,    /* a map file: cannot be opened or read, or an error in it */
  RUNEMAP_ERROR_MEMORY = 2, /* out of memory */
  RUNEMAP_ERROR_WRITE = 3,  /* the write callback returned non-zero */
  RUNEMAP_ERROR_MISUSE = 4  /* a NULL argument, or a call out of order */
} runemap_status;

typedef enum runemap_encoding {
  RUNEMAP_UTF8 = 0,  /* runemap -8 */
  RUNEMAP_UTF7 = 1,  /* runemap -7 */
  RUNEMAP_MIXED = 2  /* runemap -m: well-formed UTF-8, every other byte as Windows-1252 */
} runemap_encoding;

typedef struct runemap_tables runemap_tables;
typedef struct runemap_converter runemap_converter;

/* "1.2": the library's version, as "runemap --version" names it. */
const char *runemap_version(void);

/* A short fixed text for a status ("out of memory", ...). */
const char *runemap_status_text(int status);

/* ---- tables ---- */

/* The built-in defaults. NULL only when out of memory. */
runemap_tables *runemap_tables_new(void);
void runemap_tables_free(runemap_tables *tables);

/* The directory that bare map names are looked for in last, as the
 * program's share/runemap/. By default the map directory of this
 * installation of the library. */
int runemap_tables_set_map_dir(runemap_tables *tables, const char *directory);

/* Loads a map file over what is loaded, as "-f name" does: the name as
 * written, then (for a bare name) in the map directory; its includes too. */
int runemap_tables_load_file(runemap_tables *tables, const char *name);

/* Loads a map given as text; `name` names it in error messages (NULL:
 * "(text)"), and its bare-named includes are looked for as for a file
 * named on the command line. The text is read as the file would be. */
int runemap_tables_load_text(runemap_tables *tables, const char *name, const char *text,
                             size_t length);

/* The message of the last failure of a load on these tables ("" if none). */
const char *runemap_tables_error(const runemap_tables *tables);

/* ---- one call ---- */

/* Converts one whole input; *output gets the output (malloc'd, free it with
 * runemap_free; not NUL-terminated) and *output_length its length. On
 * failure *output is NULL. */
int runemap_convert(runemap_tables *tables, runemap_encoding encoding, const char *input,
                    size_t input_length, char **output, size_t *output_length);

/* Converts `count` inputs, each a whole input of its own (as if converted
 * one by one), in one call: input k is input[ends[k-1] .. ends[k]) (with
 * ends[-1] taken as 0). *output gets all outputs one after another, and
 * output_ends[k] (count entries, given by the caller) where output k ends. */
int runemap_convert_batch(runemap_tables *tables, runemap_encoding encoding, const char *input,
                          const size_t *ends, size_t count, char **output, size_t *output_ends);

void runemap_free(void *memory);

/* ---- streaming ---- */

/* Receives output as it is made; returns 0, or non-zero to stop the
 * conversion (the feed or finish then returns RUNEMAP_ERROR_WRITE). The
 * bytes are valid only during the call. */
typedef int (*runemap_write_fn)(void *context, const char *bytes, size_t length);

/* A character without a mapping of its own (stray_byte < 0), or, in mixed
 * input, a byte that was not part of well-formed UTF-8 and was read as
 * code_point (stray_byte is that byte). `input` is the converter's input
 * name, `line` counts from 1. */
typedef struct runemap_note {
  const char *input;
  unsigned long line;
  unsigned long code_point;
  int stray_byte;
} runemap_note;
typedef void (*runemap_note_fn)(void *context, const runemap_note *note);

/* A converter over `tables` (which must outlive it), writing through
 * `write` (NULL: the converter is used with runemap_convert_one only).
 * NULL on a NULL tables or when out of memory. */
runemap_converter *runemap_converter_new(runemap_tables *tables, runemap_encoding encoding,
                                         runemap_write_fn write, void *write_context);
void runemap_converter_free(runemap_converter *converter);

/* Notes for each character without a mapping, as "-w" writes them. Set
 * before the first feed. */
int runemap_converter_set_notes(runemap_converter *converter, runemap_note_fn note,
                                void *note_context);
/* Counting of the characters without a mapping, as "-s" sums them up (off
 * by default). Set before the first feed. */
int runemap_converter_set_counting(runemap_converter *converter, int on);
/* The name notes and counts give the input; "(stdin)" by default. */
int runemap_converter_set_input_name(runemap_converter *converter, const char *name);

int runemap_feed(runemap_converter *converter, const char *bytes, size_t length);
/* The end of the input: what was held back for more input is decided and
 * all output is written. */
int runemap_finish(runemap_converter *converter);
/* After finish: the next input, named `name` (NULL: "(stdin)"), from line
 * 1; counts go on across inputs, as over the program's several inputs. */
int runemap_next_input(runemap_converter *converter, const char *name);

/* Converts one whole input at once, as feed, finish and next input would
 * (line 1, its own UTF-7 runs), without calling the write callback: the
 * output is handed back in memory the converter owns, valid until the next
 * call on it. Notes and counts go on as for streaming. Between inputs only
 * (not after a feed that was not finished). For many short texts this is
 * the fast way: nothing is allocated per call once the converter has
 * grown. */
int runemap_convert_one(runemap_converter *converter, const char *input, size_t length,
                        const char **output, size_t *output_length);

/* The counts (with counting on): the distinct characters without a mapping
 * and the distinct stray bytes of mixed input, in order of first
 * appearance; at most 100,000 (past them, occurrences are only summed up in
 * the summary's last line). `input` stays valid until the next call on the
 * converter. */
typedef struct runemap_count {
  unsigned long code_point;
  unsigned long count;
  const char *input; /* where it first appeared */
  unsigned long line;
  int stray_byte;    /* -1, or the byte of mixed input read as code_point */
} runemap_count;
size_t runemap_count_size(const runemap_converter *converter);
int runemap_count_get(const runemap_converter *converter, size_t index, runemap_count *out);
/* The summary that "-s" writes, as text (malloc'd; free with
 * runemap_free). */
int runemap_summary(const runemap_converter *converter, char **text, size_t *length);

/* The message of the converter's last failure ("" if none). */
const char *runemap_converter_error(const runemap_converter *converter);

#ifdef __cplusplus
}
#endif

#endif /* RUNEMAP_H */
