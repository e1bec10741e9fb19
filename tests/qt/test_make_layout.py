"""make_layout.py on small resource scripts: what it reads from a template
and the statements it refuses rather than drop silently."""

import importlib.util
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent.parent / "platform" / "qt" / "make_layout.py"
module_source = importlib.util.spec_from_file_location("make_layout", SCRIPT)
make_layout = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(make_layout)

SYMBOLS = make_layout.read_symbols("#define IDD_X 7\n#define IDC_A 1000\n#define IDC_LABEL -1\n")


def dialog(*controls, head="STYLE 0x90CA00C0\nCAPTION \"T\"\nFONT 10, \"F\", 400, 0, 0x80"):
    return "IDD_X DIALOGEX 0, 0, 100, 50\n%s\nBEGIN\n%s\nEND\n" % (head, "\n".join(controls))


class Reads(unittest.TestCase):
    CASES = [
        # (control line, kind, style, rect)
        ('CONTROL "Go", IDOK, "Button", 0x50010001, 1, 2, 3, 4', "DefPushButton", 0x50010001,
         [1, 2, 3, 4]),
        ('CONTROL "x", IDC_A, "Button", 0x48010000 | NOT WS_VISIBLE, 5, 6, 7, 8', "PushButton",
         0x48010000, [5, 6, 7, 8]),
        ('CONTROL "", IDC_A, "Edit", 0x50810080, 0, 0, 1, 1', "Edit", 0x50810080, [0, 0, 1, 1]),
        # CONTROL adds WS_CHILD | WS_VISIBLE to a style that lacks them.
        ('CONTROL "L", IDC_LABEL, "Static", 0x00020000, 9, 9, 9, 9', "Label", 0x50020000,
         [9, 9, 9, 9]),
        ('CONTROL 128, IDC_LABEL, "Static", 0x50000003, 1, 1, 20, 20', "Icon", 0x50000003,
         [1, 1, 20, 20]),
        ('CONTROL "a // b, c", IDC_LABEL, "Static", 0x50020000, 1, 1, 2, 2 // note', "Label",
         0x50020000, [1, 1, 2, 2]),
    ]

    def test_controls(self):
        for line, kind, style, rect in self.CASES:
            with self.subTest(line=line):
                dialogs, _ = make_layout.parse(dialog(line), SYMBOLS)
                control = dialogs[0]["controls"][0]
                self.assertEqual((control["kind"], control["style"], control["rect"]),
                                 (kind, style, rect))

    def test_texts_keep_commas_comment_marks_and_quotes(self):
        dialogs, _ = make_layout.parse(dialog(self.CASES[5][0]), SYMBOLS)
        self.assertEqual(dialogs[0]["controls"][0]["text"], "a // b, c")
        self.assertEqual(make_layout.unquote('"say ""hi"""'), 'say "hi"')

    def test_dialog_and_strings(self):
        rc = dialog() + 'STRINGTABLE\nBEGIN\n    IDD_X "seven"\nEND\n'
        dialogs, strings = make_layout.parse(rc, SYMBOLS)
        d = dialogs[0]
        self.assertEqual((d["id"], d["cx"], d["cy"], d["style"], d["caption"], d["point"],
                          d["face"], d["weight"]),
                         (7, 100, 50, 0x90CA00C0, "T", 10, "F", 400))
        self.assertEqual(strings, [(7, "seven")])

    def test_non_ascii_texts_become_escapes(self):
        self.assertEqual(make_layout.cxx_text('ボ"\\'), 'u"\\u30dc\\"\\\\"')


class Refuses(unittest.TestCase):
    CASES = [
        ('CONTROL "c", IDC_A, "Button", 0x50010003, 1, 1, 1, 1', "button style"),
        ('CONTROL "c", IDC_A, "ComboBox", 0x50010000, 1, 1, 1, 1', "unsupported control"),
        ('CONTROL "c", IDC_B, "Button", 0x50010000, 1, 1, 1, 1', "unknown symbol"),
        ('CONTROL "c", IDC_A, "Button", 0x50010000, 1, 1, 1', "8 arguments"),
        ('PUSHBUTTON "c", IDC_A, 1, 1, 1, 1', "unsupported control statement"),
        ('CONTROL "c", IDC_LABEL, "Static", 0x50000003, 1, 1, 1, 1', "names its icon by id"),
    ]

    def test_statements_it_cannot_lay_out(self):
        for line, message in self.CASES:
            with self.subTest(line=line):
                with self.assertRaisesRegex(make_layout.RcError, message):
                    make_layout.parse(dialog(line), SYMBOLS)

    def test_dialog_statement_it_does_not_know(self):
        with self.assertRaisesRegex(make_layout.RcError, "unsupported dialog statement"):
            make_layout.parse(dialog(head='MENU IDD_X\nCAPTION "T"'), SYMBOLS)


class TheProgramsScript(unittest.TestCase):
    def test_every_dialog_of_orvane_rc_is_read(self):
        repo = SCRIPT.parent.parent.parent
        symbols = make_layout.read_symbols((repo / "app" / "Ids.h").read_text())
        dialogs, strings = make_layout.parse((repo / "res" / "Orvane.rc").read_text(), symbols)
        self.assertEqual(sorted(d["id"] for d in dialogs), [100, 102, 104])
        self.assertIn(101, [s for s, _ in strings])
        main = next(d for d in dialogs if d["id"] == 102)
        self.assertEqual(len(main["controls"]), 18)


if __name__ == "__main__":
    unittest.main()
