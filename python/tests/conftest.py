"""Shared fixtures: the module under test and the program to compare with.

RUNEMAP_LIBRARY names the library (else the module's own search);
RUNEMAP_BIN names the runemap program (else `runemap` on PATH). Tests that
compare with the program skip when it cannot be found.
"""

import os
import shutil
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(HERE)
REPO = os.path.dirname(PYTHON_DIR)
if PYTHON_DIR not in sys.path:
    sys.path.insert(0, PYTHON_DIR)


def program_path():
    return os.environ.get("RUNEMAP_BIN") or shutil.which("runemap")


class Program:
    """Runs the runemap program; map specs as the tests write them."""

    def __init__(self, path, tmp_path):
        self.path = path
        self.tmp_path = tmp_path

    def map_args(self, maps):
        import runemap
        args = []
        for k, m in enumerate(maps):
            if isinstance(m, runemap.MapText):
                path = self.tmp_path / ("given%d.map" % k)
                path.write_bytes(m.text)
                m = str(path)
            args += ["-f", m]
        return args

    def run(self, options, maps=(), data=b"", files=(), check=True):
        """(stdout, stderr, status) of runemap OPTIONS -f MAPS... FILES < DATA."""
        done = subprocess.run([self.path] + list(options) + self.map_args(maps) + list(files),
                              input=data, capture_output=True, cwd=self.tmp_path)
        if check:
            assert done.returncode in (0, 3), done.stderr
        return done.stdout, done.stderr, done.returncode


@pytest.fixture
def program(tmp_path):
    path = program_path()
    if not path:
        pytest.skip("the runemap program is not found (set RUNEMAP_BIN)")
    return Program(path, tmp_path)


FLAG = {"utf-8": "-8", "utf-7": "-7", "mixed": "-m"}


def pytest_sessionfinish(session, exitstatus):
    """No test collected (pytest's status 5) is a failure, not a pass."""
    if exitstatus == 5:
        session.exitstatus = 1
