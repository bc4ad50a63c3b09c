"""The codecs error handler: what a code page cannot take, spelt through
the maps. A code page with the error handler over ascii.map writes what
the program writes with the page's -translit map (the page's characters as
its bytes, the rest as ascii.map has it)."""

import pytest

import runemap

TEXT = ("Caf\u00e9 \u201cna\u00efve\u201d \u2192 5\u00a0\u20ac \u2013 \u0416\u0443\u043a\u043e\u0432 "
        "\u0391\u03b8\u03ae\u03bd\u03b1 \u00bd \ufb01 \u0152uvre \u2264 \u0161\u0165\u00f8 "
        "\u6771 \U0001F600 \u00de\u00f3r\n")

PAGES = [("cp1252", "cp1252-translit.map"), ("cp437", "cp437-translit.map"),
         ("koi8_r", "koi8-r-translit.map"), ("iso8859_7", "iso8859-7-translit.map"),
         ("ascii", "ascii.map")]


@pytest.fixture(scope="module")
def handler_name():
    runemap.register_error("runemap-test-ascii", maps=["ascii.map"])
    return "runemap-test-ascii"


@pytest.mark.parametrize("codec, translit_map", PAGES)
def test_encode_spells_what_the_page_lacks(program, handler_name, codec, translit_map):
    expected, _, _ = program.run(["-8"], [translit_map], TEXT.encode())
    assert TEXT.encode(codec, errors=handler_name) == expected


def test_handler_maps_are_layered(handler_name):
    runemap.register_error("runemap-test-mine",
                           maps=["ascii.map", runemap.MapText("0x2192 to\n0x20AC euro\n")])
    assert "5 \u20ac \u2192 \u00e9\u0416".encode("ascii", errors="runemap-test-mine") == \
        b"5 euro to eZh"


def test_decoding_errors_are_not_handled(handler_name):
    with pytest.raises(UnicodeDecodeError):
        b"\xff".decode("ascii", errors=handler_name)
