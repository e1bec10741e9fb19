"""The resources linked into Orvane.exe, read back from the executable itself:
the two dialog templates, the About entry's string, the icon, the manifest
and the version block; and, through the toolchain's objdump, that it needs
no library beyond Windows' own. What the compiled file holds is what Windows shows,
so these checks look at the bytes rather than at the resource script.

Run with ORVANE_EXE pointing at the executable (CTest does this).
"""

import os
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import peresources as pe

REPO = Path(__file__).resolve().parent.parent.parent
EXE = Path(os.environ.get("ORVANE_EXE", REPO / "build" / "windows" / "Orvane.exe"))
# The processor the executable must be built for: i686 or x86_64.
ARCH = os.environ.get("ORVANE_EXPECT_ARCH", "i686")

# The PE header's machine field and the manifest's name for each processor.
MACHINE_TYPES = {"i686": 0x014C, "x86_64": 0x8664}
MANIFEST_ARCHES = {"i686": "x86", "x86_64": "amd64"}

JAPANESE = 0x0411
US_ENGLISH = 0x0409

ANY_TEXT = object()      # a caption whose wording is ours to choose, but which must be there

# Window and control styles, spelled out for the messages of failing checks.
WS_POPUP, WS_VISIBLE, WS_DISABLED = 0x80000000, 0x10000000, 0x08000000
WS_EX_APPWINDOW = 0x00040000

# The main dialog's controls in template (and tab) order:
# id, class, caption, x, y, width, height, style word.
MAIN_CONTROLS = [
    (1, "Button", "EXIT", 310, 7, 50, 16, 0x50010001),
    (2, "Button", "タイマー停止", 310, 171, 50, 16, 0x48010000),
    (1000, "Button", "テストALLOC", 310, 126, 50, 14, 0x48010000),
    (1001, "Button", "テストFREE", 310, 141, 50, 14, 0x48010000),
    (1002, "Edit", None, 303, 83, 47, 12, 0x58810080),
    (1003, "Edit", None, 315, 156, 45, 15, 0x48810080),
    (1004, "Button", "REDRAW", 244, 49, 45, 18, 0x50010000),
    (1006, "Button", "START", 173, 15, 48, 17, 0x50010000),
    (1007, "Button", "STOP(Lap)", 173, 32, 48, 17, 0x50010000),
    (1008, "Button", "RESET", 173, 49, 48, 18, 0x50010000),
    (-1, "Static", "[CTRL]", 222, 20, 26, 11, 0x50020000),
    (-1, "Static", "[ALT]", 222, 36, 27, 11, 0x50020000),
    (-1, "Static", ANY_TEXT, 310, 190, 53, 11, 0x50020000),
    (1010, "Edit", None, 262, 18, 26, 14, 0x50810080),
    (1011, "Edit", None, 262, 34, 26, 14, 0x50810080),
    (-1, "Static", "1st", 290, 20, 13, 10, 0x50020000),
    (-1, "Static", "2nd", 291, 36, 13, 10, 0x50020000),
    (-1, "Static", "Debugボタン", 314, 115, 47, 10, 0x40020000),
]

# The About box: the icon control shows icon 128, named by its ordinal.
ABOUT_CONTROLS = [
    (-1, "Static", 128, 11, 17, 20, 20, 0x50000003),
    (-1, "Static", "Orvane Version 1.0", 40, 10, 119, 8, 0x50020080),
    (-1, "Static", ANY_TEXT, 40, 25, 119, 8, 0x50020000),
    (1, "Button", "OK", 178, 7, 50, 16, 0x50030001),
]

# The one key that Microsoft publishes for the common controls assembly.
COMMON_CONTROLS_TOKEN = "6595b64144ccf1df"
ASM = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

VOS__WINDOWS32 = 0x00000004
VFT_APP = 0x00000001


def same_class(stored, expected):
    # The dialog manager takes a predefined class as an ordinal or by its
    # name in any letter case; both give the same control.
    return stored.lower() == expected.lower()


def load():
    if not EXE.is_file():
        raise AssertionError(f"Orvane.exe not found at {EXE}; build it with "
                             f"`cmake --preset windows && cmake --build --preset windows` "
                             f"or set ORVANE_EXE")
    return pe.Resources(EXE)


class ResourceCase(unittest.TestCase):
    resources = None

    @classmethod
    def setUpClass(cls):
        cls.resources = load()

    def resource(self, rtype, name, language=JAPANESE):
        found = self.resources.of_type(rtype)
        names = sorted((n, hex(lang)) for n, lang in found if n == name)
        self.assertEqual(names, [(name, hex(language))],
                         f"resource type {rtype} name {name}: wrong or missing language block")
        return found[(name, language)]

    def check_controls(self, dialog, expected):
        self.assertEqual(len(dialog.items), len(expected),
                         f"{len(dialog.items)} controls in the template, expected {len(expected)}")
        for number, (item, row) in enumerate(zip(dialog.items, expected), start=1):
            control_id, class_name, caption, x, y, cx, cy, style = row
            with self.subTest(control=number, id=control_id):
                self.assertEqual(item.id, control_id)
                self.assertTrue(same_class(item.class_name, class_name),
                                f"class {item.class_name!r}, expected {class_name}")
                if caption is ANY_TEXT:
                    self.assertIsInstance(item.title, str)
                    self.assertNotEqual(item.title.strip(), "", "the label has no text")
                else:
                    # An edit box carries no caption: empty in the template,
                    # whichever of the two empty forms the compiler chose.
                    stored = "" if caption is None and item.title is None else item.title
                    self.assertEqual(stored, "" if caption is None else caption)
                self.assertEqual((item.x, item.y, item.cx, item.cy), (x, y, cx, cy))
                self.assertEqual(hex(item.style), hex(style))
                self.assertEqual(item.ex_style, 0, "no control has an extended style")
                self.assertEqual(item.help_id, 0, "no control has a help id")
                self.assertEqual(item.extra, b"", "no control has creation data")


class MainDialog(ResourceCase):
    def setUp(self):
        self.dialog = pe.parse_dialog(self.resource(pe.RT_DIALOG, 102))

    def test_frame(self):
        d = self.dialog
        self.assertEqual((d.x, d.y, d.cx, d.cy), (0, 0, 367, 201))
        # Popup, visible, caption, system menu, minimise box, modal frame,
        # set font; no maximise box and no sizing border.
        self.assertEqual(hex(d.style), hex(0x90CA00C0))
        self.assertEqual(hex(d.ex_style), hex(WS_EX_APPWINDOW))
        self.assertEqual(d.title, "Orvane")
        self.assertIsNone(d.menu, "the main dialog has no menu")
        self.assertIsNone(d.window_class, "the main dialog uses the standard dialog class")

    def test_font(self):
        d = self.dialog
        # The chart's pixel layout follows from this font's dialog units.
        self.assertEqual((d.typeface, d.point_size, d.weight, d.italic, d.charset),
                         ("ＭＳ ゴシック", 10, 400, 0, 128))

    def test_controls_in_tab_order(self):
        self.check_controls(self.dialog, MAIN_CONTROLS)

    def test_hidden_controls_are_hidden_and_the_rest_visible(self):
        # The same fact as the style words, asked the way the window manager
        # asks it, so a wrong word names the control that would show.
        hidden = {2, 1000, 1001, 1003}
        for number, item in enumerate(self.dialog.items, start=1):
            with self.subTest(control=number, id=item.id, caption=item.title):
                should_hide = item.id in hidden or item.title == "Debugボタン"
                self.assertEqual(not (item.style & WS_VISIBLE), should_hide)
                if should_hide and item.id != -1:
                    self.assertTrue(item.style & WS_DISABLED, "a hidden button or edit is disabled")


class AboutBox(ResourceCase):
    def setUp(self):
        self.dialog = pe.parse_dialog(self.resource(pe.RT_DIALOG, 100))

    def test_frame(self):
        d = self.dialog
        self.assertEqual((d.x, d.y, d.cx, d.cy), (0, 0, 235, 55))
        # Popup, caption, system menu, modal frame, set font, fixed system;
        # not visible until its modal run shows it.
        self.assertEqual(hex(d.style), hex(0x80C800C8))
        self.assertEqual(d.ex_style, 0)
        self.assertEqual(d.title, "バージョン情報 Orvane")
        self.assertEqual((d.typeface, d.point_size, d.weight, d.italic, d.charset),
                         ("MS UI Gothic", 9, 0, 0, 1))

    def test_controls(self):
        self.check_controls(self.dialog, ABOUT_CONTROLS)


class AboutEntryString(ResourceCase):
    def test_string_101_labels_the_about_entry(self):
        block, index = pe.string_block_of(101)
        strings = pe.parse_string_block(self.resource(pe.RT_STRING, block))
        self.assertEqual(strings[index], "バージョン情報 Orvane(&A)...")


class SaveEntryString(ResourceCase):
    def test_string_103_labels_the_save_entry(self):
        block, index = pe.string_block_of(103)
        strings = pe.parse_string_block(self.resource(pe.RT_STRING, block))
        self.assertEqual(strings[index], "録音を保存(&S)...")


class Icon(ResourceCase):
    def test_icon_128_is_one_32_by_32_image_of_24_bits(self):
        entries = pe.parse_group_icon(self.resource(pe.RT_GROUP_ICON, 128))
        self.assertEqual(len(entries), 1, f"icon 128 holds {len(entries)} images")
        entry = entries[0]
        self.assertEqual((entry.width, entry.height, entry.bit_count, entry.planes),
                         (32, 32, 24, 1))
        data = self.resource(pe.RT_ICON, entry.icon_id)
        self.assertEqual(entry.size, len(data), "the group names a size other than its image's")
        image = pe.parse_icon_image(data)
        self.assertEqual((image.width, image.height, image.bit_count, image.planes),
                         (32, 32, 24, 1))
        self.assertEqual(image.compression, 0)
        # 32 rows of 96 colour bytes and 4 mask bytes after the header: no palette, nothing missing.
        self.assertEqual(image.size, pe.dib_icon_size(32, 32, 24))


class Manifest(ResourceCase):
    def test_manifest_selects_common_controls_6(self):
        root = ElementTree.fromstring(self.resource(pe.RT_MANIFEST, 1, US_ENGLISH))
        self.assertEqual(root.tag, ASM + "assembly")
        self.assertEqual(root.get("manifestVersion"), "1.0")
        dependencies = root.findall(f"{ASM}dependency/{ASM}dependentAssembly/{ASM}assemblyIdentity")
        self.assertEqual(len(dependencies), 1, "the manifest has one dependency")
        self.assertEqual(dict(dependencies[0].attrib), {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": MANIFEST_ARCHES[ARCH],
            "publicKeyToken": COMMON_CONTROLS_TOKEN,
            "language": "*",
        })

    def test_manifest_declares_per_monitor_dpi_awareness(self):
        # Per monitor v2 where Windows has it (10 1703 on), per monitor on
        # 8.1 and the first Windows 10; the older dpiAware element for the
        # systems that read only it.
        root = ElementTree.fromstring(self.resource(pe.RT_MANIFEST, 1, US_ENGLISH))
        settings = root.findall(f"{ASM_V3}application/{ASM_V3}windowsSettings")
        self.assertEqual(len(settings), 1, "the manifest has one windowsSettings")
        awareness = settings[0].findall(f"{WINDOWS_SETTINGS_2016}dpiAwareness")
        self.assertEqual([e.text.strip() for e in awareness], ["PerMonitorV2, PerMonitor"])
        aware = settings[0].findall(f"{WINDOWS_SETTINGS_2005}dpiAware")
        self.assertEqual([e.text.strip() for e in aware], ["true/pm"])


class Machine(ResourceCase):
    def test_built_for_the_expected_processor(self):
        self.assertEqual(hex(self.resources.machine), hex(MACHINE_TYPES[ARCH]),
                         f"{EXE} is not built for {ARCH}")
        self.assertEqual(self.resources.is_pe32_plus, ARCH == "x86_64",
                         "PE32+ is for x86-64 only, PE32 for i686 only")


class Imports(unittest.TestCase):
    """Orvane.exe is one file: the C++ runtime and the threads library are
    linked in, so it needs only what every Windows has."""

    # The network view's sockets, adapters' addresses and random bytes come
    # from Windows's own libraries too (ws2_32, mswsock, iphlpapi, bcrypt).
    SYSTEM_LIBRARIES = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll",
                        "kernel32.dll", "msvcrt.dll", "user32.dll", "winmm.dll",
                        "ws2_32.dll", "mswsock.dll", "iphlpapi.dll", "bcrypt.dll"}

    def test_only_system_libraries_are_imported(self):
        objdump = shutil.which(f"{ARCH}-w64-mingw32-objdump")
        if objdump is None:
            self.skipTest(f"{ARCH}-w64-mingw32-objdump is not installed")
        result = subprocess.run([objdump, "-p", str(EXE)], stdout=subprocess.PIPE, text=True,
                                timeout=60, check=True)
        names = {line.split(":", 1)[1].strip().lower()
                 for line in result.stdout.splitlines() if "DLL Name:" in line}
        self.assertIn("kernel32.dll", names, "no import table read")
        self.assertEqual(names - self.SYSTEM_LIBRARIES, set(),
                         "Orvane.exe needs libraries that Windows does not have")


class Version(ResourceCase):
    def setUp(self):
        self.version = pe.parse_version(self.resource(pe.RT_VERSION, 1))

    def test_fixed_part(self):
        fixed = self.version.fixed
        # The fixed numbers are the reverse of the two version strings.
        self.assertEqual(fixed.file_version, (0, 0, 0, 1))
        self.assertEqual(fixed.product_version, (1, 0, 0, 1))
        self.assertEqual(hex(fixed.file_os), hex(VOS__WINDOWS32))
        self.assertEqual(fixed.file_type, VFT_APP)
        self.assertEqual(fixed.file_flags, 0)

    def test_japanese_string_block(self):
        self.assertEqual(list(self.version.string_tables), ["041103a4"],
                         "one string block, Japanese with code page 932")
        self.assertEqual(self.version.translations, [(JAPANESE, 932)])
        values = self.version.string_tables["041103a4"]
        copyright_ = values.pop("LegalCopyright", None)
        self.assertTrue(copyright_, "LegalCopyright is missing or empty")
        self.assertEqual(values, {
            "CompanyName": "VARN",
            "FileDescription": "Orvane",
            "FileVersion": "1.0.0.1",
            "InternalName": "Orvane.exe",
            "OriginalFilename": "Orvane.exe",
            "ProductName": "Orvane",
            "ProductVersion": "0.0.0.1",
        })


class Reader(unittest.TestCase):
    """The reader itself on hand-made bytes, so that a passing check above
    cannot come from a reader that sees what it is told to."""

    def test_dialog_fields_and_item_alignment(self):
        import struct

        def wide(text):
            return text.encode("utf-16-le") + b"\0\0"

        header = struct.pack("<HHIIIHhhhh", 1, 0xFFFF, 7, 0x40000, 0x800000C0, 2, 1, 2, 30, 40)
        header += b"\0\0" + b"\0\0" + wide("T") + struct.pack("<HHBB", 9, 700, 1, 128) + wide("F")
        items = b""
        for cid, cls, title in ((5, 0x80, "A"), (-1, "Custom", 0x80)):
            body = b""
            while (len(header) + len(items) + len(body)) % 4:
                body += b"\0"
            body += struct.pack("<IIIhhhhi", 0, 0, 0x50000000, 3, 4, 5, 6, cid)
            body += struct.pack("<HH", 0xFFFF, cls) if isinstance(cls, int) else wide(cls)
            body += wide(title) if isinstance(title, str) else struct.pack("<HH", 0xFFFF, title)
            body += struct.pack("<H", 0)
            items += body
        dialog = pe.parse_dialog(header + items)
        self.assertEqual((dialog.help_id, dialog.style, dialog.cx, dialog.title, dialog.typeface,
                          dialog.weight, dialog.italic, dialog.charset),
                         (7, 0x800000C0, 30, "T", "F", 700, 1, 128))
        self.assertEqual([(i.id, i.class_name, i.title) for i in dialog.items],
                         [(5, "Button", "A"), (-1, "Custom", 0x80)])

    def test_an_old_style_template_is_refused(self):
        with self.assertRaises(pe.FormatError):
            pe.parse_dialog(b"\xC0\x00\x80\x80" + b"\0" * 20)

    def test_string_block(self):
        data = b"".join(b"\0\0" for _ in range(5)) + b"\x02\0" + "ab".encode("utf-16-le")
        data += b"".join(b"\0\0" for _ in range(10))
        self.assertEqual(pe.parse_string_block(data)[5], "ab")
        self.assertEqual(pe.string_block_of(101), (7, 5))


if __name__ == "__main__":
    unittest.main()
