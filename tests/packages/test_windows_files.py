"""The Windows packages from tools/package.sh as files, without running them:
each build's portable zip and its installer's own bitness."""

import os
import re
import unittest
import zipfile
from pathlib import Path

from test_installer import LIBRARY_LICENCES, NSIS_ARCH, REPO, VERSION, project_env, windows_exe
from wine_prefix import machine_of

PACKAGES = Path(os.environ.get("ORVANE_PACKAGES_DIR", REPO / "build" / "packages"))


def licence_crlf():
    return (REPO / "LICENSE").read_bytes().replace(b"\n", b"\r\n")


class WindowsFiles(unittest.TestCase):
    def package(self, name):
        path = PACKAGES / name
        if not path.is_file():
            self.fail(f"no {path}: run bash tools/package.sh windows first")
        return path

    BSD_WORDS = rb"Redistribution and use in source and binary"
    LICENCE_WORDS = {"LICENSE-qrcodegen.txt": rb"Permission is hereby granted, free of charge"}

    def test_each_zip_holds_its_build_the_licences_and_a_read_me(self):
        for arch, nsis_arch in NSIS_ARCH.items():
            with self.subTest(build=nsis_arch):
                with zipfile.ZipFile(self.package(f"Orvane-{VERSION}-{nsis_arch}.zip")) as archive:
                    self.assertEqual(sorted(archive.namelist()),
                                     sorted({"LICENSE.txt", "Orvane.exe", "README.txt"}
                                            | LIBRARY_LICENCES))
                    self.assertEqual(archive.read("Orvane.exe"), windows_exe(arch).read_bytes())
                    self.assertEqual(archive.read("LICENSE.txt"), licence_crlf())
                    # The libraries' own texts, as their sources carry them, in CRLF:
                    # the BSD licences of Xiph's libraries, qrcodegen's MIT (Expat).
                    for name in sorted(LIBRARY_LICENCES):
                        text = archive.read(name)
                        self.assertNotRegex(text, rb"[^\r]\n", f"{name}: a line ends without CR")
                        self.assertRegex(text, rb"(?i)copyright", name)
                        self.assertRegex(text, self.LICENCE_WORDS.get(name, self.BSD_WORDS), name)
                    readme = archive.read("README.txt").decode("ascii")
                self.assertTrue(readme.startswith(f"Orvane {VERSION}\r\n"))
                self.assertNotRegex(readme, r"[^\r]\n", "a line of the read-me ends without CR")
                self.assertIn(project_env()["ORVANE_HOMEPAGE"], readme)
                self.assertIn(r"HKEY_CURRENT_USER\Software\VARN2012\Orvane", readme)

    def test_each_installer_is_a_program_of_its_builds_bitness(self):
        for arch, nsis_arch in NSIS_ARCH.items():
            with self.subTest(build=nsis_arch):
                installer = self.package(f"Orvane-{VERSION}-{nsis_arch}-setup.exe")
                self.assertEqual(machine_of(installer), arch)
                self.assertIsNotNone(re.search(rb"Nullsoft", installer.read_bytes()))


if __name__ == "__main__":
    unittest.main()
