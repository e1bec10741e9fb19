"""A throwaway Debian root to install Orvane's package in, never the machine
running the tests.

The root is a minimal system of this machine's Debian release, made with
mmdebstrap from the Debian mirrors in this machine's apt sources, with the
packages that the .deb depends on already installed, so that installing it
needs no network. It is made once and kept as a tarball in a cache folder
outside the checkout (ORVANE_TEST_ROOT_CACHE, else /var/cache/orvane-test-root
for root and $XDG_CACHE_HOME/orvane-test-root for others), named after what
went into it: a new dependency, release or mirror makes a new one. Each use
unpacks a fresh copy into a temporary folder and deletes it afterwards.
Making and entering the root need root privileges (mmdebstrap, chroot).
"""

import fcntl
import glob
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

# Raised when what goes into a root changes in a way its name does not show.
ROOT_FORMAT = 1
DEBIAN_SUITE = re.compile(r"^(?P<codename>[a-z]+)(-updates|-security)?$")


class RootError(AssertionError):
    pass


def cache_dir():
    configured = os.environ.get("ORVANE_TEST_ROOT_CACHE")
    if configured:
        return Path(configured)
    if os.geteuid() == 0:
        return Path("/var/cache/orvane-test-root")
    base = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return Path(base) / "orvane-test-root"


def codename():
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise RootError("/etc/os-release names no release (VERSION_CODENAME)")


def _source_entries():
    """(uris, suites, components) of every enabled entry in apt's sources."""
    entries = []
    one_line = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
    for path in one_line:
        try:
            lines = Path(path).read_text().splitlines()
        except OSError:
            continue
        for line in lines:
            words = re.sub(r"\[[^]]*\]", "", line.split("#", 1)[0]).split()
            if len(words) >= 3 and words[0] == "deb":
                entries.append(([words[1]], [words[2]], words[3:]))
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in Path(path).read_text().split("\n\n"):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line or line[0].isspace():
                    continue
                name, value = line.split(":", 1)
                fields[name.strip().lower()] = value.split()
            if "deb" in fields.get("types", []) and fields.get("enabled", ["yes"]) != ["no"]:
                entries.append((fields.get("uris", []), fields.get("suites", []),
                                fields.get("components", [])))
    return entries


def debian_sources(release):
    """One-line apt sources of this release's Debian suites (main only), from
    this machine's apt sources; Debian's own mirror when they name none."""
    lines = []
    for uris, suites, components in _source_entries():
        for uri in uris:
            for suite in suites:
                match = DEBIAN_SUITE.match(suite)
                if match and match.group("codename") == release and "main" in components:
                    line = f"deb {uri} {suite} main"
                    if line not in lines:
                        lines.append(line)
    return lines or [f"deb http://deb.debian.org/debian {release} main"]


def package_depends(deb):
    """Names of the packages the .deb depends on (the first of each choice)."""
    field = subprocess.run(["dpkg-deb", "--field", str(deb), "Depends"], check=True,
                           stdout=subprocess.PIPE, timeout=60).stdout.decode()
    return sorted({part.split("|")[0].split("(")[0].strip() for part in field.split(",")
                   if part.strip()})


def root_tarball(deb, log):
    """The cached root for this .deb, made first if need be."""
    if os.geteuid() != 0:
        raise RootError("making and entering the throwaway Debian root needs root "
                        "(mmdebstrap and chroot); run the package tests as root")
    if shutil.which("mmdebstrap") is None:
        raise RootError("mmdebstrap is missing: install the Debian package mmdebstrap")
    release = codename()
    sources = debian_sources(release)
    include = package_depends(deb)
    recipe = "\n".join([f"format {ROOT_FORMAT}", release, *sources, *include])
    name = f"{release}-{hashlib.sha256(recipe.encode()).hexdigest()[:16]}.tar"
    folder = cache_dir()
    folder.mkdir(parents=True, exist_ok=True)
    tarball = folder / name
    with open(folder / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not tarball.exists():
            partial = folder / (".partial-" + name)
            with open(log, "ab") as out:
                result = subprocess.run(
                    ["mmdebstrap", "--mode=root", "--variant=minbase", "--format=tar",
                     "--include=" + ",".join(include), release, str(partial), *sources],
                    stdout=out, stderr=subprocess.STDOUT, timeout=1500, check=False)
            if result.returncode != 0:
                partial.unlink(missing_ok=True)
                raise RootError(f"mmdebstrap failed with {result.returncode}; see {log}")
            os.replace(partial, tarball)
            (folder / (name[:-4] + ".recipe")).write_text(recipe + "\n")
            # Roots for what this package no longer needs only take room.
            for old in folder.glob(f"{release}-*.tar"):
                if old != tarball:
                    old.unlink()
                    (folder / (old.name[:-4] + ".recipe")).unlink(missing_ok=True)
    return tarball


class ThrowawayRoot:
    """A fresh copy of the cached root, deleted on leaving."""

    ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "HOME": "/root",
           "DEBIAN_FRONTEND": "noninteractive"}

    def __init__(self, deb, log):
        self.tarball = root_tarball(deb, log)
        self.path = None

    def __enter__(self):
        self.path = Path(tempfile.mkdtemp(prefix="orvane-root-", dir="/var/tmp"))
        try:
            subprocess.run(["tar", "-xf", str(self.tarball), "-C", str(self.path)], check=True,
                           timeout=600)
        except BaseException:
            shutil.rmtree(self.path, ignore_errors=True)
            raise
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def run(self, *args, timeout=120):
        """Run a command inside the root; its completed process, output as text."""
        return subprocess.run(["chroot", str(self.path), *args], env=self.ENV,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                              check=False, text=True)

    def files(self):
        """Every path in the root, except the package manager's own records
        and logs, which installing and removing a package rightly change."""
        skipped = ("var/lib/dpkg", "var/log", "var/cache/debconf", "var/cache/ldconfig",
                   "tmp", "var/tmp")
        found = set()
        for folder, dirs, names in os.walk(self.path):
            relative = os.path.relpath(folder, self.path)
            dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(relative, d)) not in skipped]
            for name in dirs + names:
                found.add(os.path.normpath(os.path.join(relative, name)))
        return found
