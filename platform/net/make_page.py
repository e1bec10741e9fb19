#!/usr/bin/env python3
"""Builds the network view's page into a header: the HTML with its style and
script inline, and the Content-Security-Policy that allows those two alone,
by their SHA-256 hashes.  Usage: make_page.py PAGE_DIR OUTPUT"""
import base64
import hashlib
import sys


def c_string(text):
    out = []
    for line in text.splitlines(keepends=True):
        escaped = line.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        out.append('    "' + escaped + '"')
    return "\n".join(out) if out else '    ""'


def main():
    folder, output = sys.argv[1], sys.argv[2]
    read = lambda name: open(f"{folder}/{name}", encoding="utf-8").read()
    style, script = read("view.css"), read("view.js")
    page = read("view.html").replace("@STYLE@", style).replace("@SCRIPT@", script)
    digest = lambda text: base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
    policy = (f"default-src 'none'; script-src 'sha256-{digest(script)}'; "
              f"style-src 'sha256-{digest(style)}'; connect-src 'self'; img-src 'none'; "
              "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
    with open(output, "w", encoding="utf-8") as out:
        out.write("// Made by platform/net/make_page.py from platform/net/page/.\n#pragma once\n\n")
        out.write("namespace net {\n\n")
        out.write("constexpr const char kViewPage[] =\n" + c_string(page) + ";\n\n")
        out.write("constexpr const char kViewPolicy[] =\n" + c_string(policy) + ";\n\n")
        out.write("}  // namespace net\n")


if __name__ == "__main__":
    main()
