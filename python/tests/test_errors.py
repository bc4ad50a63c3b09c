"""Map errors carry the program's report; misuse and callback failures
come back as exceptions, never as a crash."""

import pytest

import runemap

BAD_MAPS = [
    "D 5 1 #SKIP#\n",
    "D 0x100 0x1FF foo %u\n",
    "0xZZ a\n",
    "D 0x100 0x1FF unsigned %s\n",
    "I missing-include.map\n",
    "0x41 A\nD 0x100\n",
]


def program_report(program, maps):
    _, stderr, status = program.run(["-8"], maps, check=False)
    assert status == 1
    text = stderr.decode()
    prefix = "\nError runemap: "
    assert text.startswith(prefix), text
    return text[len(prefix):].rstrip("\n")


@pytest.mark.parametrize("text", BAD_MAPS)
def test_map_errors_carry_the_programs_report(program, text):
    given = runemap.MapText(text, name="given0.map")
    with pytest.raises(runemap.MapError) as raised:
        runemap.Converter(["ascii.map", given])
    (program.tmp_path / "given0.map").write_text(text)
    assert raised.value.text.rstrip("\n") == program_report(program, ["ascii.map", "given0.map"])


@pytest.mark.parametrize("name", ["no-such.map", "", "sub/missing.map"])
def test_unopenable_maps_carry_the_programs_report(program, name):
    with pytest.raises(runemap.MapError) as raised:
        runemap.Converter([name])
    assert raised.value.text.rstrip("\n") == program_report(program, [name])


@pytest.mark.parametrize("call", [
    lambda s: s.feed(b"after finish"),
    lambda s: s.finish(),
])
def test_calls_out_of_order_raise(call):
    stream = runemap.Converter().stream()
    stream.finish()
    with pytest.raises(runemap.RunemapError):
        call(stream)


def test_a_failing_callback_is_raised_from_feed():
    def refuse(note):
        raise KeyError(note.code_point)

    stream = runemap.Converter().stream(notes=refuse)
    with pytest.raises(KeyError):
        stream.feed("\u20ac" * 3)
        stream.finish()


@pytest.mark.parametrize("encoding", ["latin-1", "utf-16", ""])
def test_unknown_encodings_are_refused(encoding):
    with pytest.raises(ValueError):
        runemap.Converter(encoding=encoding)
