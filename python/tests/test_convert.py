"""One whole input, a batch of them, and streams: the module against the
program, byte for byte, notes and summary included."""

import pickle
import random
import threading

import pytest

import runemap
from conftest import FLAG

MIXED_SCRIPTS = ("Caf\u00e9 \u201cprix\u201d 12,50\u00a0\u20ac \u2013 \u0416\u0443\u043a\u043e\u0432, "
                 "\u0391\u03b8\u03ae\u03bd\u03b1 \u6771\u4eac \U0001F600 \u0663\u0664\n"
                 "Stra\u00dfe \ufb01n \u00bd \u2192 \u05e9\u05dc\u05d5\u05dd\tend\n").encode()
MALFORMED = b"M\xfcller \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf8\x88\x80\x80\x80 \x80\x9d\xff\n\xe2\x82\xac"
UTF7 = "Hi Mom -\u263a-! A\u2262\u0391. \u65e5\u672c\u8a9e +- 1\n".encode("utf-7") + b"+AGEAYgBj bad+ZeVnLIqe-"
MY_MAP = runemap.MapText("0x20AC EUR\nU+00E4 ae\nD 0x0400 0x04FF unsigned &#%u;\n", name="my.map")

# (encoding, maps, input)
CASES = [
    ("utf-8", [], MIXED_SCRIPTS),
    ("utf-8", ["ascii.map"], MIXED_SCRIPTS),
    ("utf-8", ["ascii.map"], MALFORMED),
    ("utf-8", ["cp1252-translit.map"], MIXED_SCRIPTS + MALFORMED),
    ("utf-8", ["ascii.map", MY_MAP], MIXED_SCRIPTS),
    ("utf-8", [MY_MAP, "html.map"], MIXED_SCRIPTS),
    ("utf-8", ["ascii.map"], b""),
    ("utf-7", [], UTF7),
    ("utf-7", ["ascii.map"], UTF7),
    ("mixed", [], MALFORMED + MIXED_SCRIPTS),
    ("mixed", ["cp1252.map"], MALFORMED + MIXED_SCRIPTS),
]
IDS = ["%s-%s-%d" % (enc, "+".join(m if isinstance(m, str) else "text" for m in maps) or "defaults", k)
       for k, (enc, maps, _) in enumerate(CASES)]


def stream_through(converter, data, sizes, **options):
    """Feeds `data` cut into pieces of the given sizes (cycled)."""
    stream = converter.stream(**options)
    out, at = [], 0
    for size in sizes:
        if at >= len(data):
            break
        out.append(stream.feed(data[at:at + size]))
        at += size
    out.append(stream.feed(data[at:]))
    out.append(stream.finish())
    return b"".join(out), stream


@pytest.mark.parametrize("encoding, maps, data", CASES, ids=IDS)
def test_convert_is_the_programs_output(program, encoding, maps, data):
    expected, _, _ = program.run([FLAG[encoding]], maps, data)
    assert runemap.Converter(maps, encoding).convert(data) == expected


@pytest.mark.parametrize("encoding, maps, data", CASES, ids=IDS)
def test_stream_notes_and_summary_are_the_programs(program, encoding, maps, data):
    expected, notes_and_summary, _ = program.run([FLAG[encoding], "-w", "-s"], maps, data)
    converter = runemap.Converter(maps, encoding)
    rng = random.Random(len(data))
    for sizes in ([1], [2, 3], [rng.randint(1, 9) for _ in range(len(data))], [1 << 20]):
        notes = []
        out, stream = stream_through(converter, data, sizes, notes=notes, counting=True)
        assert out == expected, sizes
        summary = stream.summary()
        assert "".join(str(n) + "\n" for n in notes).encode() + summary == notes_and_summary
        assert runemap.format_summary(stream.counts) == summary


def test_several_inputs_continue_the_counts(program):
    (program.tmp_path / "a.txt").write_bytes(MIXED_SCRIPTS)
    (program.tmp_path / "b.txt").write_bytes(MALFORMED + MIXED_SCRIPTS)
    expected, notes_and_summary, _ = program.run(["-m", "-w", "-s"], ["ascii.map"],
                                                 files=["a.txt", "b.txt"])
    notes = []
    stream = runemap.Converter(["ascii.map"], "mixed").stream(notes=notes.append, counting=True,
                                                              input_name="a.txt")
    out = stream.feed(MIXED_SCRIPTS) + stream.finish()
    stream.next_input("b.txt")
    out += stream.feed(MALFORMED + MIXED_SCRIPTS) + stream.finish()
    assert out == expected
    assert "".join(str(n) + "\n" for n in notes).encode() + stream.summary() == notes_and_summary
    assert [c.input for c in stream.counts][-1] == "b.txt"


def test_batch_is_each_string_converted_alone(program):
    rng = random.Random(7)
    alphabet = MIXED_SCRIPTS.decode().replace("\n", "") + "\x80\x01"
    strings = ["".join(rng.choice(alphabet) for _ in range(rng.randint(0, 30)))
               for _ in range(3000)]
    strings += [b"", b"\xe2\x82", b"\xf0\x9f", b"tail \xc3", "\ud800 lone"]
    converter = runemap.Converter(["ascii.map"])
    batch = converter.convert_batch(strings)
    assert batch == [converter.convert(s) for s in strings]
    # No string holds a newline, and a newline ends every sequence: the
    # program on the strings one per line writes the outputs one per line.
    data = b"\n".join(s.encode("utf-8", "surrogatepass") if isinstance(s, str) else s
                      for s in strings)
    expected, _, _ = program.run(["-8"], ["ascii.map"], data)
    assert b"\n".join(batch) == expected
    assert converter.convert_batch([]) == []


def test_file_objects(program, tmp_path):
    data = (MIXED_SCRIPTS + MALFORMED) * 500
    source = tmp_path / "in.txt"
    source.write_bytes(data)
    expected, notes_and_summary, _ = program.run(["-8", "-s"], ["ascii.map"], files=["in.txt"])
    converter = runemap.Converter(["ascii.map"])
    stream = converter.convert_file(source, tmp_path / "out.txt", chunk_size=1000, counting=True)
    assert (tmp_path / "out.txt").read_bytes() == expected
    assert converter.convert(data) == expected  # a long input takes runemap_convert
    assert stream.summary() == notes_and_summary.replace(b"in.txt", str(source).encode())
    with open(source, "rb") as f:
        reader = converter.reader(f, chunk_size=777)
        pieces = [reader.read(n) for n in (1, 5, 100, 4096)] + [reader.read()]
    assert b"".join(pieces) == expected


def test_streaming_memory_does_not_grow_with_the_input():
    import tracemalloc

    class Source:
        def __init__(self, chunks):
            self.chunks = chunks

        def read(self, size):
            if not self.chunks:
                return b""
            self.chunks -= 1
            return (MIXED_SCRIPTS * 2000)[:size]

    class Sink:
        written = 0

        def write(self, data):
            self.written += len(data)

    converter = runemap.Converter(["ascii.map"])
    sink = Sink()
    tracemalloc.start()
    converter.convert_file(Source(400), sink, chunk_size=1 << 16)
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    assert sink.written > 20 << 20
    assert peak < 4 << 20


def test_pickled_converter_and_threads_convert_alike():
    converter = runemap.Converter(["ascii.map", MY_MAP])
    copy = pickle.loads(pickle.dumps(converter))
    assert copy.convert(MIXED_SCRIPTS) == converter.convert(MIXED_SCRIPTS)
    inputs = [MIXED_SCRIPTS * k + MALFORMED for k in range(1, 9)]
    expected = [converter.convert(d) for d in inputs]
    results = [None] * len(inputs)

    def work(k):
        for _ in range(50):
            results[k] = converter.convert(inputs[k])

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(inputs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected
