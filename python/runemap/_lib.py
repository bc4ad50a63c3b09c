"""Finding and loading librunemap, and the C functions' prototypes.

The library is looked for, in this order:

1. the path in the environment variable RUNEMAP_LIBRARY;
2. the path recorded at installation by ``cmake --install`` (``_where``);
3. ``librunemap.so.1`` beside this package, then in the lib directories of
   the installation the package sits in (``<prefix>/lib``,
   ``<prefix>/lib/<multiarch>``, ``<prefix>/lib64``) and of ``sys.prefix``;
4. whatever ``ctypes.util.find_library("runemap")`` names.
"""

import ctypes
import ctypes.util
import os
import sys
import sysconfig

SONAME = "librunemap.so.1"

OK = 0
ERROR_MAP = 1
ERROR_MEMORY = 2
ERROR_WRITE = 3
ERROR_MISUSE = 4


class Note(ctypes.Structure):
    _fields_ = [("input", ctypes.c_char_p), ("line", ctypes.c_ulong),
                ("code_point", ctypes.c_ulong), ("stray_byte", ctypes.c_int)]


class Count(ctypes.Structure):
    _fields_ = [("code_point", ctypes.c_ulong), ("count", ctypes.c_ulong),
                ("input", ctypes.c_char_p), ("line", ctypes.c_ulong),
                ("stray_byte", ctypes.c_int)]


WRITE_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
NOTE_FN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(Note))


def _prefixes():
    """Installation prefixes this package may belong to, nearest first."""
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    # .../<prefix>/lib/python3[.X]/{dist,site}-packages/runemap
    parts = here.split(os.sep)
    for i in range(len(parts) - 1, 0, -1):
        if parts[i] in ("lib", "lib64") and i + 1 < len(parts) and parts[i + 1].startswith("python"):
            found.append(os.sep.join(parts[:i]) or os.sep)
            break
    for prefix in (sys.prefix, sys.base_prefix):
        if prefix not in found:
            found.append(prefix)
    return found


def candidates():
    """The paths tried before find_library, in order."""
    paths = []
    try:
        from . import _where  # written by cmake --install
        paths.append(_where.LIBRARY)
    except ImportError:
        pass
    here = os.path.dirname(os.path.abspath(__file__))
    paths.append(os.path.join(here, SONAME))
    multiarch = sysconfig.get_config_var("MULTIARCH")
    for prefix in _prefixes():
        dirs = [os.path.join(prefix, "lib")]
        if multiarch:
            dirs.append(os.path.join(prefix, "lib", multiarch))
        dirs.append(os.path.join(prefix, "lib64"))
        paths.extend(os.path.join(d, SONAME) for d in dirs)
    return paths


def load():
    """Loads the library and declares its functions; raises OSError."""
    named = os.environ.get("RUNEMAP_LIBRARY")
    if named:
        return _declare(ctypes.CDLL(named))
    for path in candidates():
        if os.path.exists(path):
            return _declare(ctypes.CDLL(path))
    found = ctypes.util.find_library("runemap")
    if found:
        return _declare(ctypes.CDLL(found))
    raise OSError("librunemap not found: set RUNEMAP_LIBRARY to its path, or install it "
                  "(tried %s and the system's library path)" % ", ".join(candidates()))


def _declare(lib):
    P = ctypes.c_void_p
    size = ctypes.c_size_t
    sizep = ctypes.POINTER(ctypes.c_size_t)
    charpp = ctypes.POINTER(ctypes.c_void_p)
    i = ctypes.c_int
    s = ctypes.c_char_p
    protos = {
        "runemap_version": (s, []),
        "runemap_status_text": (s, [i]),
        "runemap_tables_new": (P, []),
        "runemap_tables_free": (None, [P]),
        "runemap_tables_set_map_dir": (i, [P, s]),
        "runemap_tables_load_file": (i, [P, s]),
        "runemap_tables_load_text": (i, [P, s, s, size]),
        "runemap_tables_error": (s, [P]),
        "runemap_convert": (i, [P, i, s, size, charpp, sizep]),
        "runemap_convert_batch": (i, [P, i, s, P, size, charpp, P]),
        "runemap_free": (None, [P]),
        "runemap_converter_new": (P, [P, i, WRITE_FN, P]),
        "runemap_converter_free": (None, [P]),
        "runemap_converter_set_notes": (i, [P, NOTE_FN, P]),
        "runemap_converter_set_counting": (i, [P, i]),
        "runemap_converter_set_input_name": (i, [P, s]),
        "runemap_feed": (i, [P, s, size]),
        "runemap_finish": (i, [P]),
        "runemap_next_input": (i, [P, s]),
        "runemap_convert_one": (i, [P, s, size, charpp, sizep]),
        "runemap_count_size": (size, [P]),
        "runemap_count_get": (i, [P, size, ctypes.POINTER(Count)]),
        "runemap_summary": (i, [P, charpp, sizep]),
        "runemap_converter_error": (s, [P]),
    }
    for name, (restype, argtypes) in protos.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes
    return lib
