"""Facts about the project the black-box tests check the built programs
and packages against."""

import os
import re
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]


def project_version():
    """The project's version: CMake hands it in; run by hand, the tree has it."""
    configured = os.environ.get("ORVANE_VERSION")
    if configured:
        return configured
    cmake = (REPO / "CMakeLists.txt").read_text()
    return re.search(r"project\(Orvane VERSION ([0-9.]+)", cmake).group(1)
