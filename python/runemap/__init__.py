"""runemap: Unicode text through mapping tables, from Python.

A thin ctypes layer over the shared library librunemap: no compiler is
needed, and the output is byte for byte what the ``runemap`` program
writes for the same input, maps and encoding.

    >>> import runemap
    >>> conv = runemap.Converter(maps=["ascii.map"])
    >>> conv.convert("Smörgåsbord für 5 €")
    b'Smorgasbord fur 5 EUR'

Maps are named as ``runemap -f`` names them (a path, or a bare name found in
the current directory and then in the map directory, such as ``ascii.map``)
or given as text with :class:`MapText`; several are layered in order, later
definitions overriding earlier ones.

What there is:

- :class:`Converter`: ``convert`` (one whole input), ``convert_batch`` (many
  short inputs in one call into the library), ``stream`` (feed and finish in
  chunks of any size, with notes and counts), ``reader`` and
  ``convert_file`` (file objects, in constant memory).
- :func:`register_error`: an error handler for Python's codecs that spells
  through the maps what a code page cannot hold.
- :class:`MapError`: a map that cannot be loaded, with the program's report
  text.

The library is found through RUNEMAP_LIBRARY, the installation, or the
system's library path (see ``runemap._lib``).
"""

import array
import codecs
import collections
import functools
import ctypes
import io
import itertools
import os
import platform
import threading
import weakref

from . import _lib

__all__ = ["Converter", "Stream", "Reader", "MapText", "Note", "Count", "RunemapError",
           "MapError", "register_error", "format_summary", "library_version", "ENCODINGS"]

_c = _lib.load()

__version__ = _c.runemap_version().decode("ascii")


def library_version():
    """The loaded library's version, as ``runemap --version`` names it."""
    return _c.runemap_version().decode("ascii")


# ---- errors ---------------------------------------------------------------

class RunemapError(Exception):
    """A failure reported by the library; ``status`` is its code, ``text``
    its message."""

    def __init__(self, text, status=None):
        super().__init__(text)
        self.text = text
        self.status = status


class MapError(RunemapError):
    """A map that cannot be opened or read, or an error in it. ``text`` is
    the report the program gives, e.g.
    ``in file "my.map", line 3: Illegal range``."""


def _message(raw):
    return os.fsdecode(raw) if raw else ""


def _raise(status, message=b"", pending=None):
    if pending:
        raise pending[0]
    text = _message(message) or _message(_c.runemap_status_text(status))
    if status == _lib.ERROR_MAP:
        raise MapError(text, status)
    if status == _lib.ERROR_MEMORY:
        raise MemoryError(text)
    raise RunemapError(text, status)


# ---- values ---------------------------------------------------------------

class MapText:
    """A map given as text instead of a file: ``text`` (str, read as its
    UTF-8, or bytes) is read as a map file with that content would be, and
    ``name`` names it in error messages (default ``(text)``). Its include
    lines with bare names are looked for as for a file named with ``-f``."""

    __slots__ = ("text", "name")

    def __init__(self, text, name=None):
        self.text = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        self.name = name

    def __repr__(self):
        return "MapText(%r, name=%r)" % (self.text, self.name)

    def __eq__(self, other):
        return isinstance(other, MapText) and (self.text, self.name) == (other.text, other.name)

    def __hash__(self):
        return hash((self.text, self.name))

    def __reduce__(self):
        return (MapText, (self.text, self.name))


_NoteBase = collections.namedtuple("Note", "input line code_point stray_byte")


class Note(_NoteBase):
    """A character without a mapping of its own (``stray_byte`` None), or,
    in mixed input, a byte that was not part of well-formed UTF-8 and was
    read as ``code_point`` (``stray_byte`` is the byte). ``input`` is the
    stream's input name, ``line`` counts from 1. ``str(note)`` is the line
    ``runemap -w`` writes for it, without the newline."""

    __slots__ = ()

    def __str__(self):
        if self.stray_byte is not None:
            return "%s:%d: byte 0x%02X not UTF-8, read as U+%04X" % (
                self.input, self.line, self.stray_byte, self.code_point)
        if self.code_point >= 0x10000:
            return "%s:%d: U+%08X %10u" % (self.input, self.line, self.code_point, self.code_point)
        return "%s:%d: U+%04X %5u" % (self.input, self.line, self.code_point, self.code_point)


Count = collections.namedtuple("Count", "code_point count input line stray_byte",
                               defaults=(None,))
Count.__doc__ = """A character without a mapping of its own, or (``stray_byte``
not None) a byte of mixed input that was not UTF-8 and was read as
``code_point``: how many times it came, and the input and line where it came
first (as ``runemap -s`` lists them)."""


def _shown(code_point):
    """Whether a summary line shows the character itself."""
    return not (code_point < 0x20 or 0x7F <= code_point < 0xA0
                or 0xD800 <= code_point < 0xE000 or code_point > 0x10FFFF)


def format_summary(counts):
    """The text ``runemap -s`` writes (bytes) for a list of :class:`Count`,
    e.g. counts summed over the pieces of a large job: per character its
    first note line, a tab, the count, and a tab and the character unless it
    is a control, a surrogate or above U+10FFFF or a stray byte. (The
    program lists at most 100,000 and sums up the rest in a last line;
    this lists what it is given.)"""
    lines = []
    for c in counts:
        line = "%s\t%d" % (Note(c.input, c.line, c.code_point, c.stray_byte), c.count)
        if c.stray_byte is None and _shown(c.code_point):
            line += "\t" + chr(c.code_point)
        lines.append(line + "\n")
    return "".join(lines).encode("utf-8", "surrogateescape")


ENCODINGS = {"utf-8": 0, "utf-7": 1, "mixed": 2}
_ALIASES = {"utf8": "utf-8", "-8": "utf-8", "utf7": "utf-7", "-7": "utf-7", "-m": "mixed"}


def _encoding(name):
    key = str(name).lower().replace("_", "-")
    key = _ALIASES.get(key, key)
    if key not in ENCODINGS:
        raise ValueError("unknown encoding %r: one of %s" % (name, ", ".join(ENCODINGS)))
    return key


def _as_bytes(data):
    if isinstance(data, bytes):
        return data
    if isinstance(data, str):
        # Lone surrogates pass as the generous UTF-8 decoder reads them.
        return data.encode("utf-8", "surrogatepass")
    return bytes(data)


# Short inputs go through a converter kept per thread with
# runemap_convert_one (nothing allocated per call). ctypes' own conversions
# cost more than such an input's conversion, so the hot path calls without
# argtypes, every argument already of its C type, and makes the bytes with
# PyBytes_FromStringAndSize from the ctypes objects themselves (about half
# the time of argtypes and string_at). A length passed as a Python int goes
# as a C int, which the calling conventions below widen to the 64-bit
# register; elsewhere it is made a size_t first.
_SHORT = 1 << 16
_NO_WRITE = _lib.WRITE_FN()  # NULL: the converter is used with runemap_convert_one only
_convert_one = _c["runemap_convert_one"]
_convert_one.restype = ctypes.c_int
_bytes_from = ctypes.PyDLL(None)["PyBytes_FromStringAndSize"]
_bytes_from.restype = ctypes.py_object
if ctypes.sizeof(ctypes.c_size_t) == ctypes.sizeof(ctypes.c_int) or \
        platform.machine().lower() in ("x86_64", "amd64", "aarch64", "arm64"):
    def _length(n):
        return n
else:
    _length = ctypes.c_size_t
_string_at = ctypes.string_at


def _free_tables(tables, kept):
    for handle in kept:
        _c.runemap_converter_free(handle)
    _c.runemap_tables_free(tables)


def _kept_converter(converter):
    """A function converting one short input through a converter of the
    library kept for the calling thread."""
    raw = _c.runemap_converter_new(converter._tables, converter._enc, _NO_WRITE, None)
    if not raw:
        raise MemoryError("out of memory")
    converter._kept.append(raw)
    handle = ctypes.c_void_p(raw)
    out, size = ctypes.c_void_p(), ctypes.c_size_t()
    out_ref, size_ref = ctypes.byref(out), ctypes.byref(size)
    local = converter._local

    def convert(data):
        status = _convert_one(handle, data, _length(len(data)), out_ref, size_ref)
        if status:
            del local.convert_one  # a failed converter is not used again
            _raise(status, _c.runemap_converter_error(handle))
        return _bytes_from(out, size)

    return convert


_SIZE_CODE = next(code for code in "NLQI"
                  if code in array.typecodes and array.array(code).itemsize == ctypes.sizeof(ctypes.c_size_t))


# ---- the converter --------------------------------------------------------

class Converter:
    """Tables loaded once, for converting any number of inputs.

    ``maps``: map names (str or path-like, found as ``runemap -f`` finds
    them) and :class:`MapText` objects, loaded in order over the built-in
    defaults. ``encoding``: ``"utf-8"`` (``-8``), ``"utf-7"`` (``-7``) or
    ``"mixed"`` (``-m``). ``map_dir``: the directory bare map names are
    looked for in last (default: the library's installed map directory).

    Raises :class:`MapError` when a map cannot be loaded. A converter may
    be used from several threads at once (the library's calls release the
    GIL); it can be pickled (the maps are loaded again on unpickling), so
    it can be sent to worker processes.
    """

    def __init__(self, maps=(), encoding="utf-8", map_dir=None):
        if isinstance(maps, (str, bytes, os.PathLike, MapText)):
            maps = [maps]
        self.maps = tuple(maps)
        self.encoding = _encoding(encoding)
        self.map_dir = map_dir
        self._enc = ENCODINGS[self.encoding]
        tables = _c.runemap_tables_new()
        if not tables:
            raise MemoryError("out of memory")
        self._tables = tables
        self._local = threading.local()
        self._kept = []  # the converters of the short-input path, freed before the tables
        self._finalizer = weakref.finalize(self, _free_tables, tables, self._kept)
        if map_dir is not None:
            self._check_load(_c.runemap_tables_set_map_dir(tables, os.fsencode(map_dir)))
        for m in self.maps:
            if isinstance(m, MapText):
                name = None if m.name is None else os.fsencode(m.name)
                st = _c.runemap_tables_load_text(tables, name, m.text, len(m.text))
            else:
                st = _c.runemap_tables_load_file(tables, os.fsencode(m))
            self._check_load(st)

    @classmethod
    def cached(cls, maps=(), encoding="utf-8", map_dir=None):
        """A converter for these arguments made once per process and then
        shared: for worker processes that convert many pieces with the
        same maps (``maps`` must be a tuple or list of names and
        :class:`MapText`)."""
        return _cached(tuple(maps) if isinstance(maps, (list, tuple)) else (maps,),
                       _encoding(encoding), map_dir)

    def _check_load(self, status):
        if status:
            _raise(status, _c.runemap_tables_error(self._tables))

    def __reduce__(self):
        return (Converter, (self.maps, self.encoding, self.map_dir))

    def __repr__(self):
        return "Converter(maps=%r, encoding=%r)" % (list(self.maps), self.encoding)

    def convert(self, data):
        """The output bytes of one whole input: exactly what the program
        writes for it. ``data`` is bytes (or any bytes-like object) or str
        (converted as its UTF-8)."""
        if type(data) is str:
            data = data.encode("utf-8", "surrogatepass")
        elif type(data) is not bytes:
            data = _as_bytes(data)
        if len(data) < _SHORT:
            try:
                convert_one = self._local.convert_one
            except AttributeError:
                convert_one = self._local.convert_one = _kept_converter(self)
            return convert_one(data)
        out, size = ctypes.c_void_p(), ctypes.c_size_t()
        st = _c.runemap_convert(self._tables, self._enc, data, len(data), ctypes.byref(out),
                                ctypes.byref(size))
        if st:
            _raise(st)
        try:
            return _string_at(out.value, size.value) if size.value else b""
        finally:
            _c.runemap_free(out)

    def convert_batch(self, items):
        """Converts each of ``items`` (bytes or str) as a whole input of its
        own, as ``convert`` would one by one, in a single call into the
        library; returns the list of outputs in order."""
        try:
            encoded = list(map(str.encode, items))
        except (TypeError, UnicodeEncodeError):  # bytes among them, or lone surrogates
            encoded = [_as_bytes(x) for x in items]
        count = len(encoded)
        if not count:
            return []
        data = b"".join(encoded)
        ends = array.array(_SIZE_CODE, itertools.accumulate(map(len, encoded)))
        del encoded
        out_ends = array.array(_SIZE_CODE, bytes(count * ends.itemsize))
        out = ctypes.c_void_p()
        st = _c.runemap_convert_batch(self._tables, self._enc, data, ends.buffer_info()[0], count,
                                      ctypes.byref(out), out_ends.buffer_info()[0])
        if st:
            _raise(st)
        try:
            whole = ctypes.string_at(out.value, out_ends[-1]) if out_ends[-1] else b""
        finally:
            _c.runemap_free(out)
        return [whole[a:b] for a, b in zip(itertools.chain((0,), out_ends), out_ends)]

    def stream(self, notes=None, counting=False, input_name=None):
        """A :class:`Stream` over these tables: feed it chunks, then finish.
        ``notes``: a list to append a :class:`Note` to, or a callable to
        call with each, for every character without a mapping of its own
        (what ``-w`` notes). ``counting``: keep the counts ``-s`` sums up.
        ``input_name``: the name notes and counts give the input (default
        ``(stdin)``)."""
        return Stream(self, notes=notes, counting=counting, input_name=input_name)

    def reader(self, source, chunk_size=1 << 16, **stream_options):
        """A binary file-like object (:class:`Reader`) whose ``read`` gives
        the conversion of the file object ``source`` (binary, or text read
        as its UTF-8), read in chunks of ``chunk_size``. Options as for
        ``stream``; the stream is the reader's ``stream`` attribute."""
        return Reader(self.stream(**stream_options), source, chunk_size)

    def convert_file(self, source, target, chunk_size=1 << 20, **stream_options):
        """Converts the file ``source`` into the file ``target`` in constant
        memory. Each may be a binary file object or a path (``source``'s
        path then names the input in notes unless ``input_name`` is given).
        Options as for ``stream``; returns the finished :class:`Stream` (for
        its notes, counts and summary)."""
        opened = _Opened(source, "rb")
        with opened as src, _Opened(target, "wb") as dst:
            if opened.owned and "input_name" not in stream_options:
                stream_options["input_name"] = os.fspath(source)
            # Python's own files copy what they are given before write
            # returns: they get the library's buffer itself, not a copy.
            direct = isinstance(dst, (io.RawIOBase, io.BufferedIOBase))
            stream = Stream(self, _sink=dst.write if direct else None, **stream_options)
            while True:
                chunk = src.read(chunk_size)
                if not chunk:
                    break
                dst.write(stream.feed(chunk))
            dst.write(stream.finish())
        return stream

    def error_handler(self):
        """A function for ``codecs.register_error``: each character an
        encoding cannot take is written as these tables write it (the
        handler returns bytes; see :func:`register_error`)."""
        def handler(error):
            if not isinstance(error, UnicodeEncodeError):
                raise error
            return self.convert(error.object[error.start:error.end]), error.end
        return handler


@functools.lru_cache(maxsize=16)
def _cached(maps, encoding, map_dir):
    return Converter(maps, encoding, map_dir)


class _Opened:
    """Opens a path, or passes an open file object through unclosed."""

    def __init__(self, what, mode):
        self.owned = not hasattr(what, "read" if "r" in mode else "write")
        self.file = open(what, mode) if self.owned else what

    def __enter__(self):
        return self.file

    def __exit__(self, *exc):
        if self.owned:
            self.file.close()


# ---- streaming ------------------------------------------------------------

class Stream:
    """One input at a time, fed in chunks of any size; the output does not
    depend on how the input is cut. ``feed`` and ``finish`` return the
    output made so far, so memory stays constant. After ``finish``,
    ``next_input`` starts another input (line numbers from 1, counts going
    on, as over the program's several inputs). Made by
    :meth:`Converter.stream`. Used by one thread at a time."""

    def __init__(self, converter, notes=None, counting=False, input_name=None, _sink=None):
        self.converter = converter  # keeps the tables alive
        self.notes = notes
        self._chunks = chunks = []
        self._pending = pending = []  # an exception raised in a callback

        def write(_context, data, length):
            try:
                if _sink is None:
                    chunks.append(ctypes.string_at(data, length))
                else:  # a view of the library's buffer, valid during the call
                    _sink((ctypes.c_char * length).from_address(data))
                return 0
            except BaseException as e:  # noqa: B902 - handed back to feed
                pending.append(e)
                return 1

        self._write = _lib.WRITE_FN(write)
        handle = _c.runemap_converter_new(converter._tables, converter._enc, self._write, None)
        if not handle:
            raise MemoryError("out of memory")
        self._handle = handle
        self._finalizer = weakref.finalize(self, _c.runemap_converter_free, handle)
        if notes is not None:
            sink = notes.append if isinstance(notes, list) else notes
            if not callable(sink):
                raise TypeError("notes must be a list or a callable")

            def note(_context, raw):
                n = raw.contents
                try:
                    sink(Note(_message(n.input), n.line, n.code_point,
                              None if n.stray_byte < 0 else n.stray_byte))
                except BaseException as e:  # noqa: B902 - handed back to feed
                    pending.append(e)

            self._note = _lib.NOTE_FN(note)
            self._check(_c.runemap_converter_set_notes(handle, self._note, None))
        if counting:
            self._check(_c.runemap_converter_set_counting(handle, 1))
        if input_name is not None:
            self._check(_c.runemap_converter_set_input_name(handle, os.fsencode(input_name)))

    def _check(self, status):
        if status or self._pending:
            pending, self._pending[:] = list(self._pending), []
            _raise(status, _c.runemap_converter_error(self._handle), pending)

    def _take(self):
        out = b"".join(self._chunks)
        self._chunks.clear()
        return out

    def feed(self, data):
        """Converts a chunk (bytes, or str as its UTF-8); returns the output
        made so far (some may be held back until more input or finish)."""
        data = _as_bytes(data)
        try:
            self._check(_c.runemap_feed(self._handle, data, len(data)))
        finally:
            out = self._take()
        return out

    def finish(self):
        """Ends the input; returns the rest of the output."""
        try:
            self._check(_c.runemap_finish(self._handle))
        finally:
            out = self._take()
        return out

    def next_input(self, name=None):
        """After ``finish``: starts the next input, named ``name`` (default
        ``(stdin)``)."""
        self._check(_c.runemap_next_input(self._handle, None if name is None else os.fsencode(name)))

    @property
    def counts(self):
        """The characters without a mapping of their own so far, as a list
        of :class:`Count` in order of first appearance (with counting on)."""
        result = []
        item = _lib.Count()
        for k in range(_c.runemap_count_size(self._handle)):
            self._check(_c.runemap_count_get(self._handle, k, ctypes.byref(item)))
            result.append(Count(item.code_point, item.count, _message(item.input), item.line,
                                None if item.stray_byte < 0 else item.stray_byte))
        return result

    def summary(self):
        """The summary ``runemap -s`` writes, as bytes (its lines hold input
        names and characters as they are)."""
        if not _c.runemap_count_size(self._handle):
            # The library reports an empty summary as out of memory.
            return b""
        text = ctypes.c_void_p()
        size = ctypes.c_size_t()
        self._check(_c.runemap_summary(self._handle, ctypes.byref(text), ctypes.byref(size)))
        try:
            return ctypes.string_at(text.value, size.value) if size.value else b""
        finally:
            _c.runemap_free(text)

    def close(self):
        """Frees the library's converter (also done when collected)."""
        self._finalizer()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Reader(io.RawIOBase):
    """A read-only binary file over the conversion of another file,
    converting a chunk at a time. ``stream`` is its :class:`Stream` (for
    notes and counts once read to the end). Made by :meth:`Converter.reader`."""

    def __init__(self, stream, source, chunk_size=1 << 16):
        super().__init__()
        self.stream = stream
        self._source = source
        self._chunk_size = chunk_size
        self._buffer = b""
        self._at = 0
        self._done = False

    def readable(self):
        return True

    def readinto(self, target):
        while self._at == len(self._buffer) and not self._done:
            chunk = self._source.read(self._chunk_size)
            if chunk:
                self._buffer = self.stream.feed(chunk)
            else:
                self._buffer = self.stream.finish()
                self._done = True
            self._at = 0
        n = min(len(target), len(self._buffer) - self._at)
        target[:n] = self._buffer[self._at:self._at + n]
        self._at += n
        return n


# ---- the codec error handler ----------------------------------------------

def register_error(name, maps=(), map_dir=None):
    """Registers an error handler for Python's codecs under ``name``: after
    it, ``text.encode("cp1252", errors=name)`` writes each character the
    code page cannot take as the tables of ``maps`` (loaded over the
    built-in defaults, as :class:`Converter` loads them) write it, e.g.
    ``→`` as ``->`` with ``ascii.map``. The handler returns the tables'
    output bytes, which go into the encoded text as they are."""
    codecs.register_error(name, Converter(maps, "utf-8", map_dir).error_handler())
