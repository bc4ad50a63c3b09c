/* convert: standard input to standard output through the default tables
 * and the map files named as arguments (later ones override earlier ones),
 * as "runemap -8 -f map..." does; then, on standard error, how many
 * distinct characters had no mapping of their own. A small user of
 * librunemap: build it with
 *   cc convert.c $(pkg-config --cflags --libs runemap) -o convert
 */
#include <stdio.h>
#include <stdlib.h>

#include <runemap.h>

static int write_stdout(void *context, const char *bytes, size_t length) {
  (void)context;
  return fwrite(bytes, 1, length, stdout) == length ? 0 : 1;
}

int main(int argc, char **argv) {
  runemap_tables *tables = runemap_tables_new();
  if (tables == NULL) {
    fprintf(stderr, "convert: out of memory\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    if (runemap_tables_load_file(tables, argv[i]) != RUNEMAP_OK) {
      fprintf(stderr, "convert: %s\n", runemap_tables_error(tables));
      runemap_tables_free(tables);
      return 1;
    }
  }
  runemap_converter *converter = runemap_converter_new(tables, RUNEMAP_UTF8, write_stdout, NULL);
  int status = converter ? runemap_converter_set_counting(converter, 1) : RUNEMAP_ERROR_MEMORY;
  char buffer[65536];
  size_t n;
  while (status == RUNEMAP_OK && (n = fread(buffer, 1, sizeof buffer, stdin)) > 0)
    status = runemap_feed(converter, buffer, n);
  if (status == RUNEMAP_OK) status = runemap_finish(converter);
  if (status == RUNEMAP_OK)
    fprintf(stderr, "%lu characters without a mapping\n",
            (unsigned long)runemap_count_size(converter));
  else
    fprintf(stderr, "convert: %s\n",
            converter ? runemap_converter_error(converter) : runemap_status_text(status));
  runemap_converter_free(converter);
  runemap_tables_free(tables);
  return status == RUNEMAP_OK && fflush(stdout) == 0 ? 0 : 1;
}
