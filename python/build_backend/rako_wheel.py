"""The package's build backend (PEP 517): builds the wheel of this pure-Python
package with the standard library alone.

pip and any Python 3.8 or later can then install the package from its
folder without a package index and without setuptools or wheel, which not
every interpreter a user finds first on PATH has; and nothing is written
into the source tree.
"""
from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile
from typing import Dict, List, Optional

_HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PACKAGE = "rako"
# Beside the modules: the typing marker, and a copy of the shared library
# when a wheel is made for one platform.
_DATA = re.compile(r"^(py\.typed|libRAKO\.so.*|RAKO\.dll|libRAKO.*\.dylib)$")


def _project() -> Dict[str, str]:
    """name, version, description and requires-python from pyproject.toml's
    [project] table (flat "key = value" lines, which is all it uses); the
    version from rako.__version__ where it is dynamic."""
    found: Dict[str, str] = {}
    section = ""
    with open(os.path.join(_HERE, "pyproject.toml"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == "[project]" and "=" in line:
                key, _, value = line.partition("=")
                value = value.strip()
                if value.startswith('"') and value.endswith('"'):
                    found[key.strip()] = value[1:-1]
    if "version" not in found:
        # dynamic: the package's own __version__, the one place it is kept.
        with open(os.path.join(_HERE, _PACKAGE, "__init__.py"), encoding="utf-8") as f:
            match = re.search(r'^__version__ = "([^"]+)"', f.read(), re.MULTILINE)
        if match:
            found["version"] = match.group(1)
    return found


def _files() -> List[str]:
    """The package's files, relative to the project folder."""
    files = []
    for folder, dirs, names in os.walk(os.path.join(_HERE, _PACKAGE)):
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        for name in sorted(names):
            if name.endswith(".py") or _DATA.match(name):
                files.append(os.path.relpath(os.path.join(folder, name), _HERE))
    return sorted(files)


def _metadata(project: Dict[str, str]) -> str:
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + project["version"]]
    if "description" in project:
        lines.append("Summary: " + project["description"])
    if "requires-python" in project:
        lines.append("Requires-Python: " + project["requires-python"])
    readme = os.path.join(_HERE, "README.md")
    body = ""
    if os.path.exists(readme):
        lines.append("Description-Content-Type: text/markdown")
        with open(readme, encoding="utf-8") as f:
            body = "\n" + f.read()
    return "\n".join(lines) + "\n" + body


def _record_line(path: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def _dist_info(project: Dict[str, str]) -> str:
    return "%s-%s.dist-info" % (project["name"], project["version"])


def get_requires_for_build_wheel(config_settings: Optional[Dict[str, str]] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[Dict[str, str]] = None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(metadata_directory: str,
                                     config_settings: Optional[Dict[str, str]] = None) -> str:
    project = _project()
    info = os.path.join(metadata_directory, _dist_info(project))
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata(project))
    return os.path.basename(info)


def build_wheel(wheel_directory: str, config_settings: Optional[Dict[str, str]] = None,
                metadata_directory: Optional[str] = None) -> str:
    project = _project()
    name = "%s-%s-py3-none-any.whl" % (project["name"], project["version"])
    info = _dist_info(project)
    records = []
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        def add(path: str, data: bytes) -> None:
            wheel.writestr(path, data)
            records.append(_record_line(path, data))

        for path in _files():
            with open(os.path.join(_HERE, path), "rb") as f:
                add(path.replace(os.sep, "/"), f.read())
        add(info + "/METADATA", _metadata(project).encode())
        add(info + "/WHEEL", b"Wheel-Version: 1.0\nGenerator: rako_wheel\nRoot-Is-Purelib: true\nTag: py3-none-any\n")
        records.append(info + "/RECORD,,")
        wheel.writestr(info + "/RECORD", "\n".join(records) + "\n")
    return name


def build_sdist(sdist_directory: str, config_settings: Optional[Dict[str, str]] = None) -> str:
    project = _project()
    base = "%s-%s" % (project["name"], project["version"])
    with tarfile.open(os.path.join(sdist_directory, base + ".tar.gz"), "w:gz") as sdist:
        for path in _files() + ["pyproject.toml", "README.md", "build_backend/rako_wheel.py"]:
            sdist.add(os.path.join(_HERE, path), arcname=base + "/" + path)
        info = tarfile.TarInfo(base + "/PKG-INFO")
        data = _metadata(project).encode()
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    return base + ".tar.gz"
