"""The main window as a window: the About entry of its system menu and the
About box, the controls that must stay hidden, and minimising.

There is no window manager on the test display. Minimising therefore
moves the window off the Windows desktop (to -32000, -32000) while its X
window stays where it was with its last picture: what the minimised
window's own repaint draws (the icon) cannot be seen here. What can be
seen is that the program takes the minimise and the restore, goes on
running meanwhile, puts nothing on the screen while minimised, and
repaints itself whole afterwards.
"""

import time
import unittest

from harness import digits, layout, probe, wait
from harness.case import SessionCase

IDM_ABOUTBOX = 0x0010
SC_MINIMIZE = 0xF020
SC_RESTORE = 0xF120
IDC_LEVEL = 1002
IDC_START = 1006
ABOUT_TITLE = "バージョン情報 Orvane"
ABOUT_ENTRY = "バージョン情報 Orvane(&A)..."

# The controls of the template that the user never sees: the Cancel
# button, the two test buttons, the key-state edit, and the label
# "Debugボタン" (a static without an id of its own, so known by its text).
HIDDEN_IDS = (2, 1000, 1001, 1003)
HIDDEN_LABEL = "Debugボタン"

# Where a moved About box leaves the whole main window in view.
ABOUT_OUT_OF_THE_WAY = (500, 450)


class MainWindow(SessionCase):
    audio = True          # START opens the microphone; without one an error box would open

    # ----- helpers ------------------------------------------------------

    def children(self):
        """(id, class, visible, text) of every child window of the dialog."""
        rows = [probe.fields(line) for line in
                self.session.probe.ask("children", self.session.program.hwnd)]
        return [(int(r[0]), r[1], r[2] == "1", r[3]) for r in rows]

    def assert_hidden_controls_hidden(self, when):
        children = self.children()
        hidden = [c for c in children if c[0] in HIDDEN_IDS or c[3] == HIDDEN_LABEL]
        self.assertEqual(sorted({c[0] for c in hidden if c[3] != HIDDEN_LABEL}), sorted(HIDDEN_IDS),
                         f"{when}: a hidden control is missing from the dialog")
        self.assertEqual(sum(1 for c in hidden if c[3] == HIDDEN_LABEL), 1,
                         f'{when}: the label "{HIDDEN_LABEL}" is missing')
        shown = [c for c in hidden if c[2]]
        self.assertEqual(shown, [], f"{when}: hidden controls are visible")
        # The check must see the visible ones too, or it proves nothing.
        self.assertTrue(any(c[2] for c in children), f"{when}: no control reads as visible")

    def about_boxes(self):
        return [probe.fields(line) for line in self.session.probe.ask("windows", ABOUT_TITLE)]

    def digit_glyphs(self):
        return digits.DigitArea(self.session.shot()).glyphs()

    def wait_digits_change(self, seen, what, timeout=5):
        """Wait until the digits differ from the glyphs `seen`; return the new ones."""
        def changed():
            glyphs = self.digit_glyphs()
            return glyphs if glyphs != seen else None
        return wait.until(changed, timeout, what)

    def start_clock(self):
        self.start()
        _, area = self.wait_first_paint()
        self.assert_hidden_controls_hidden("after the first paint")
        self.session.click(IDC_START)
        running = self.wait_digits_change(area.glyphs(), "START to move the digits")
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")
        self.assert_hidden_controls_hidden("while recording")
        return running

    # ----- tests --------------------------------------------------------

    def test_about_and_save_entries_end_the_system_menu(self):
        self.start()
        self.wait_first_paint()
        items = self.session.probe.ask("sysmenu")
        about = [n for n, item in enumerate(items) if ABOUT_ENTRY in item]
        self.assertEqual(len(about), 1, f"the About entry is in the menu {len(about)} times: {items}")
        n = about[0]
        self.assertEqual(probe.fields(items[n]), ["item", "0x0010", ABOUT_ENTRY])
        self.assertEqual(items[n - 1], "separator", f"a separator before the About entry: {items}")
        # Only the entries of the speaker's display, of its message and of
        # the network view, the save entry, the entry of the last recording
        # kept and the choice of input follow it.
        self.assertEqual([probe.fields(i)[1] for i in items[n + 1:]],
                         ["0x0040", "0x0070", "0x0060", "0x0030", "0x0050", "0x0FF0"],
                         f"the menu holds {items}")
        self.assertEqual(probe.fields(items[-1])[2], "録音デバイス(&I)")

    def test_about_box_leaves_the_clock_running_and_enter_closes_it(self):
        running = self.start_clock()
        self.session.syscommand(IDM_ABOUTBOX)
        box = wait.until(lambda: [b for b in self.about_boxes() if b[2] == "1"], 10,
                         f'the About box "{ABOUT_TITLE}"')[0]
        self.assertEqual(len(self.about_boxes()), 1, "more than one About box")
        # Left where it opens, the box covers the digits.
        self.session.probe.ask("move", box[0], *ABOUT_OUT_OF_THE_WAY)
        self.assert_hidden_controls_hidden("while the About box is open")

        # Two changes of the digits: the clock counts whole seconds on.
        later = self.wait_digits_change(running, "the digits to move with the About box open")
        self.wait_digits_change(later, "the digits to move again with the About box open")
        self.assertEqual(self.about_boxes()[0][0], box[0], "the About box closed by itself")
        self.session.keep(self.session.shot(), "about-box.png")

        self.session.press_key_in(ABOUT_TITLE, "Return")
        wait.until(lambda: not [b for b in self.about_boxes() if b[2] == "1"], 10,
                   "Enter to close the About box")
        self.assertIsNone(self.session.program.process.poll(),
                          "Enter in the About box ended the program")
        self.assertEqual(self.session.title(), "Orvane V0.02")
        self.wait_digits_change(self.digit_glyphs(), "the digits to move after the About box")
        self.assert_hidden_controls_hidden("after the About box closed")

    def test_minimised_window_draws_nothing_on_screen_and_restores_whole(self):
        running = self.start_clock()
        chart = self.chart
        self.session.syscommand(SC_MINIMIZE)
        wait.until(lambda: self.session.probe.ask("iconic") == ["1"], 10, "the window to minimise")
        size = self.session.program.client_size
        # What the X window was last given may still be on its way to the
        # screen as the minimise ends: the picture left behind is the first
        # that two screenshots agree on.
        previous = [None]

        def settled():
            region = self.session.shot().region(0, 0, *size)
            same, previous[0] = region == previous[0], region
            return region if same else None
        left_on_screen = wait.until(settled, 5, "the screen to settle after the minimise",
                                    interval=0.3)

        # The clock runs on while minimised, but nothing it draws reaches
        # the screen, and the window stays minimised.
        end = time.monotonic() + 3.0
        while time.monotonic() < end:
            self.assertIsNone(self.session.program.process.poll(),
                              "the program ended while minimised")
            self.assertEqual(self.session.probe.ask("iconic"), ["1"], "the window restored itself")
            self.assertRegex(self.session.text(IDC_LEVEL), r"^Level \d+$")
            self.assertEqual(self.session.shot().region(0, 0, *size), left_on_screen,
                             "the minimised window drew on the screen")
            time.sleep(0.3)
        self.assert_hidden_controls_hidden("while minimised")

        self.session.syscommand(SC_RESTORE)
        wait.until(lambda: self.session.probe.ask("iconic") == ["0"], 10, "the window to restore")
        # Wine reports the window restored a moment before it has its size
        # back (seen on a loaded machine); a size lost for good still fails.
        client_size = [str(v) for v in self.session.program.client_size]
        wait.until(lambda: self.session.probe.ask("client")[0].split("\t")[:2] == client_size,
                   10, "the client area to have its size again after the minimise")
        restored = self.wait_digits_change(running, "the restored window to show a later time")

        def repainted():
            shot = self.session.shot()
            area = digits.DigitArea(shot)
            framed = (shot.pixel(chart.left - 1, chart.top - 1) == layout.DARK_RED
                      and shot.pixel(chart.box_right, chart.baseline) == layout.DARK_RED)
            return framed and len(area.runs) == 5
        wait.until(repainted, 10, "the restored window to show its chart frame and five glyphs")
        self.wait_digits_change(restored, "the clock to keep counting after the restore")
        self.assert_hidden_controls_hidden("after the restore")


if __name__ == "__main__":
    unittest.main()
