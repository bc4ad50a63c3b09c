"""After cmake --install into a fresh prefix, the system's python3 imports
the installed module with the prefix's lib/python directory on its path and
finds the installed library and map directory by itself."""

import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("RUNEMAP_BUILD_DIR")
CMAKE = os.environ.get("RUNEMAP_CMAKE", "cmake")


@pytest.mark.skipif(not BUILD, reason="RUNEMAP_BUILD_DIR names no build tree")
def test_the_installed_module_finds_its_library(tmp_path):
    prefix = tmp_path / "prefix"
    # cmake itself runs without the sanitizer runtimes a sanitizer build's
    # tests preload into Python.
    plain = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefix)],
                          capture_output=True, text=True, env=plain)
    assert done.returncode == 0, done.stdout + done.stderr
    packages = [os.path.dirname(os.path.dirname(os.path.join(root, "__init__.py")))
                for root, _, files in os.walk(prefix)
                if os.path.basename(root) == "runemap" and "__init__.py" in files]
    assert len(packages) == 1, packages
    env = {k: v for k, v in os.environ.items()
           if k not in ("RUNEMAP_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = packages[0]
    code = ("import runemap, sys; sys.stdout.write(runemap.__file__ + '\\n'); "
            "sys.stdout.buffer.write(runemap.Converter(['ascii.map']).convert('\u00c6r\u00f8 \u2192'))")
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    path, output = done.stdout.split(b"\n", 1)
    assert path.decode().startswith(str(prefix))
    assert output == b"AEro ->"
