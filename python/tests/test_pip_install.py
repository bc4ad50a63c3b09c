"""The package installs without network, compiler, setuptools or wheel:
its own build backend writes a wheel that Python can import, and pip
installs the source tree with it."""

import importlib.util
import os
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR

CHECK = ("import runemap, sys; sys.stdout.write(runemap.__file__ + '\\n'); "
         "sys.stdout.buffer.write(runemap.Converter(['ascii.map']).convert('\u00c6r\u00f8 \u2192'))")


def run_installed(path, cwd):
    env = dict(os.environ, PYTHONPATH=str(path))
    done = subprocess.run([sys.executable, "-c", CHECK], env=env, capture_output=True, cwd=cwd)
    assert done.returncode == 0, done.stderr.decode()
    where, output = done.stdout.split(b"\n", 1)
    assert where.decode().startswith(str(path))
    assert output == b"AEro ->"


def test_the_backend_writes_an_importable_wheel(tmp_path):
    spec = importlib.util.spec_from_file_location("build_backend",
                                                  os.path.join(PYTHON_DIR, "build_backend.py"))
    backend = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(backend)
    name = backend.build_wheel(str(tmp_path))
    run_installed(tmp_path / name, tmp_path)  # a pure-Python wheel imports as a zip


def test_pip_installs_the_source_tree(tmp_path):
    if subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode:
        pytest.skip("pip is not installed for " + sys.executable)
    target = tmp_path / "site"
    done = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                           "--no-index", "--no-cache-dir", "--target", str(target), PYTHON_DIR],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    run_installed(target, tmp_path)
