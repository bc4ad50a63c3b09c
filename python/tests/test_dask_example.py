"""examples/dask_convert.py on two worker processes: the output of a
multi-megabyte mixed-script file is byte for byte the program's on the
whole file, and its summed counts are what -s writes (as UTF-8, and as
mixed input, whose stray bytes are counted too)."""

import importlib.util
import os
import random
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, REPO

pytest.importorskip("dask.bag")
pytest.importorskip("distributed")


def gencorpus():
    spec = importlib.util.spec_from_file_location("gencorpus",
                                                  os.path.join(REPO, "bench", "gencorpus.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_mixed_scripts(path, size):
    """European prose with emoji and CJK words, CJK text, emoji lines,
    Cyrillic and Greek lines, and some malformed UTF-8."""
    g = gencorpus()
    rng = random.Random(17)
    with open(path, "wb") as out:
        g.write_prose(out, rng, size // 2, g.mixed_sentence_factory())
        g.write_cjk(out, rng, size // 8)
        g.write_emoji(out, rng, size // 8)
        letters = [chr(c) for c in range(0x410, 0x450)] + [chr(c) for c in range(0x391, 0x3CA)]
        for _ in range(size // 200):
            words = ("".join(rng.choices(letters, k=rng.randint(2, 9))) for _ in range(12))
            out.write(" ".join(words).encode() + b"\n")
            if rng.random() < 0.05:
                out.write(b"stray \xe2\x82 \xff\xc3 bytes\n")
    return path


@pytest.mark.parametrize("encoding, flag", [("utf-8", "-8"), ("mixed", "-m")])
def test_dask_example_matches_the_program(program, tmp_path, encoding, flag):
    write_mixed_scripts(tmp_path / "mixed.txt", 4 << 20)
    expected, expected_summary, _ = program.run([flag, "-s"], ["ascii.map"], files=["mixed.txt"])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [PYTHON_DIR] + os.environ.get("PYTHONPATH", "").split(os.pathsep)))
    done = subprocess.run(
        [sys.executable, os.path.join(REPO, "examples", "dask_convert.py"), "-f", "ascii.map",
         "-e", encoding, "-s", "--workers", "2", "--blocksize", "256KiB", "-o", str(tmp_path / "out.txt"),
         "mixed.txt"], cwd=tmp_path, env=env, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr.decode(errors="replace")[-3000:]
    output = (tmp_path / "out.txt").read_bytes()
    assert len(output) > 3 << 20
    assert output == expected
    summary = [line for line in done.stderr.splitlines(True) if line.startswith(b"mixed.txt:")]
    assert b"".join(summary) == expected_summary
    assert len(summary) > 100
