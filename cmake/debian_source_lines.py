#!/usr/bin/env python3
"""Writes deb-src entries for the Debian archives this machine installs from.

Usage: debian_source_lines.py OUTPUT.sources

Reads the machine's own apt configuration (/etc/apt/sources.list, *.list and
*.sources under /etc/apt/sources.list.d) and keeps the entries whose suites
are this release's (its codename, or codename-something such as -updates or
-security), so that a third party's repository with suites of its own is left
out. Each one is written again with the same URIs, suites, components and
keyring, as Types: deb-src. No host is named here: they come from the
machine. Exits with status 1 when no entry is found.
"""
import glob
import os
import re
import sys

APT_ETC = os.environ.get("ORVANE_APT_ETC", "/etc/apt")
OS_RELEASE = os.environ.get("ORVANE_OS_RELEASE", "/etc/os-release")


def codename():
    try:
        with open(OS_RELEASE, encoding="utf-8") as release:
            for line in release:
                key, _, value = line.strip().partition("=")
                if key == "VERSION_CODENAME":
                    return value.strip('"')
    except OSError:
        pass
    return ""


def stanzas_of_deb822(text):
    """The fields of each paragraph of a .sources file, comments dropped."""
    stanzas, fields, key = [], {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if fields:
                stanzas.append(fields)
            fields, key = {}, None
            continue
        if raw[0] in " \t" and key:
            fields[key] += "\n" + raw.strip()
            continue
        key, _, value = raw.partition(":")
        key = key.strip().lower()
        fields[key] = value.strip()
    return stanzas


ONE_LINE = re.compile(r"^deb\s+(?:\[([^\]]*)\]\s*)?(\S+)\s+(\S+)\s*(.*)$")


def stanzas_of_one_line(text):
    """One-line 'deb [options] uri suite components...' entries as fields."""
    stanzas = []
    for raw in text.splitlines():
        match = ONE_LINE.match(raw.split("#", 1)[0].strip())
        if not match:
            continue
        options, uri, suite, components = match.groups()
        fields = {"types": "deb", "uris": uri, "suites": suite, "components": components}
        for option in (options or "").split():
            key, _, value = option.partition("=")
            if key.lower() == "signed-by":
                fields["signed-by"] = value
        stanzas.append(fields)
    return stanzas


def this_release(suite, name):
    return bool(name) and (suite == name or suite.startswith(name + "-"))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    name = codename()
    stanzas = []
    one_line = [os.path.join(APT_ETC, "sources.list")]
    one_line += sorted(glob.glob(os.path.join(APT_ETC, "sources.list.d", "*.list")))
    for path in one_line:
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as source:
                stanzas += stanzas_of_one_line(source.read())
    for path in sorted(glob.glob(os.path.join(APT_ETC, "sources.list.d", "*.sources"))):
        with open(path, encoding="utf-8") as source:
            stanzas += stanzas_of_deb822(source.read())

    out = []
    for fields in stanzas:
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        suites = [s for s in fields.get("suites", "").split() if this_release(s, name)]
        if not suites or not fields.get("uris") or not fields.get("components"):
            continue
        entry = ["Types: deb-src", "URIs: " + fields["uris"], "Suites: " + " ".join(suites),
                 "Components: " + fields["components"]]
        if "signed-by" in fields:
            # A keyring given inline spans lines; each goes on indented.
            entry.append("Signed-By: " + fields["signed-by"].replace("\n", "\n "))
        out.append("\n".join(entry))
    if not out:
        sys.stderr.write("no apt source of this release (%s) found under %s\n"
                         % (name or "unknown codename", APT_ETC))
        return 1
    with open(sys.argv[1], "w", encoding="utf-8") as target:
        target.write("\n\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
