"""A build backend for pip (PEP 517) that needs nothing but the standard
library: it writes the wheel of this pure-Python package itself, so that

    pip install --no-build-isolation ./python

works in any Python 3, with no network, no compiler, and neither
setuptools nor wheel installed.
"""

import base64
import hashlib
import os
import zipfile

NAME = "runemap"
VERSION = "1.2"
SUMMARY = "Unicode text through runemap's mapping tables (ctypes over librunemap)"
TAG = "py3-none-any"
HERE = os.path.dirname(os.path.abspath(__file__))


def _metadata():
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nLicense: MIT\n"
            "Requires-Python: >=3.7\nDescription-Content-Type: text/markdown\n\n%s"
            % (NAME, VERSION, SUMMARY, readme))


def _files():
    """(name in the wheel, bytes) of the package's modules."""
    package = os.path.join(HERE, NAME)
    for name in sorted(os.listdir(package)):
        if name.endswith(".py") and name != "_where.py":
            with open(os.path.join(package, name), "rb") as f:
                yield "%s/%s" % (NAME, name), f.read()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    dist_info = "%s-%s.dist-info" % (NAME, VERSION)
    wheel_name = "%s-%s-%s.whl" % (NAME, VERSION, TAG)
    entries = list(_files())
    entries.append(("%s/METADATA" % dist_info, _metadata().encode("utf-8")))
    entries.append(("%s/WHEEL" % dist_info,
                    ("Wheel-Version: 1.0\nGenerator: runemap build_backend\n"
                     "Root-Is-Purelib: true\nTag: %s\n" % TAG).encode()))
    entries.append(("%s/top_level.txt" % dist_info, (NAME + "\n").encode()))
    record = "".join(_record_line(n, d) for n, d in entries) + "%s/RECORD,,\n" % dist_info
    entries.append(("%s/RECORD" % dist_info, record.encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name
