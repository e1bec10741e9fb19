"""Reading the big MM:SS digits from screenshots, with glyphs learned from
the program itself.

The digits are drawn into a fixed area of the client (left 20, top 6,
280 x 129) on the colour of the dialog background at (10, 10). A glyph is
a run of columns that hold any pixel other than that background; the same
character drawn at another x gives the same pixels, so a glyph is known by
the pixels of its columns wherever it stands. The first paint shows
"00:00", which gives "0" and ":"; a running clock shows every last digit
within ten seconds, which gives the rest.

"00:00" in the digit font ends within a pixel or two of the area's right
edge, and a face wider than Arial's metrics would push the last glyph past
it: a glyph that touches the right edge is compared only over the columns it
has.
"""

import time

AREA = (20, 6, 280, 129)
BACKGROUND_AT = (10, 10)
GREEN = (30, 120, 0)


class DigitArea:
    """The digit area of one screenshot, split into glyph images."""

    def __init__(self, shot):
        self.background = shot.pixel(*BACKGROUND_AT)
        left, top, width, height = AREA
        self.rows = shot.region(left, top, width, height)
        self.width = width
        ink_columns = [any(row[x] != self.background for row in self.rows) for x in range(width)]
        self.runs = []
        x = 0
        while x < width:
            if ink_columns[x]:
                start = x
                while x < width and ink_columns[x]:
                    x += 1
                self.runs.append((start, x))
            else:
                x += 1

    def glyph(self, run):
        start, end = run
        return tuple(tuple(row[start:end]) for row in self.rows)

    def glyphs(self):
        return [Glyph(self.glyph(run), run[1] >= self.width) for run in self.runs]

    def green_pixels(self):
        return sum(1 for row in self.rows for p in row if p == GREEN)


class Glyph:
    """Pixels of one glyph's columns; `clipped` when it touches the right edge."""

    def __init__(self, image, clipped):
        self.image = image
        self.clipped = clipped
        self.width = len(image[0]) if image else 0

    def _columns(self, width):
        return tuple(row[:width] for row in self.image)

    def __eq__(self, other):
        if not isinstance(other, Glyph):
            return NotImplemented
        if self.width == other.width:
            return self.image == other.image
        short, long_ = (self, other) if self.width < other.width else (other, self)
        return short.clipped and short.image == long_._columns(short.width)

    def __hash__(self):
        raise TypeError("glyphs compare by prefix and cannot be hashed")


class DigitReader:
    def __init__(self):
        self.known = []            # (Glyph, character)

    def learn_first_paint(self, area):
        """Learn "0" and ":" from an area that shows "00:00"."""
        glyphs = area.glyphs()
        if len(glyphs) != 5:
            raise AssertionError(
                f"the first paint should show 00:00 as five glyphs, found {len(glyphs)} "
                f"(column runs {area.runs}, background {area.background})")
        zero, colon = glyphs[0], glyphs[2]
        if not (glyphs[1] == glyphs[3] == glyphs[4] == zero):
            raise AssertionError("the four digits of the first paint are not one and the same glyph")
        if colon == zero:
            raise AssertionError("the colon of the first paint looks like a digit")
        if area.green_pixels() == 0:
            raise AssertionError("the first paint's digits hold no pixel of RGB(30,120,0)")
        self.known = [(zero, "0"), (colon, ":")]

    def character(self, glyph):
        matches = {c for g, c in self.known if g == glyph}
        if len(matches) > 1:
            raise AssertionError(f"a glyph matches more than one learned character: {sorted(matches)}")
        return matches.pop() if matches else None

    def characters(self):
        return {c for _, c in self.known}

    def read(self, area):
        """The text shown, with "?" for a glyph not learned yet."""
        return "".join(self.character(g) or "?" for g in area.glyphs())

    def complete(self):
        return self.characters() >= set("0123456789:")

    def learn_running(self, shoot, started_at, timeout=25.0):
        """Learn the digits 1..9 from a clock started at `started_at`
        (time.monotonic() of the START click) that has not yet shown 00:01,
        using shoot() for screenshots.

        The digits change when the wall clock's second changes, so changes
        come whole seconds apart. The first change of the last digit after
        START is to "1" (it must come within about a second); a later change
        seen at t is labelled 1 + round(t - t1). When the count passes 9 the
        last digit must come back as the "0" of the first paint, which checks
        the labels.
        """
        deadline = time.monotonic() + timeout
        zero = next(g for g, c in self.known if c == "0")
        last = zero
        first_change = None
        history = []
        while True:
            if time.monotonic() > deadline:
                raise AssertionError(
                    f"learned only {sorted(self.characters())} within {timeout:.0f} s; "
                    f"last-digit changes seen at {history} s after START")
            shot = shoot()
            at = time.monotonic() - started_at
            glyphs = DigitArea(shot).glyphs()
            if len(glyphs) == 5 and glyphs[4] != last:
                last = glyphs[4]
                history.append(round(at, 2))
                if first_change is None:
                    if at > 2.5:
                        raise AssertionError(
                            f"the first change of the digits came {at:.2f} s after START; "
                            f"00:01 is due within about one second")
                    first_change = at
                count = 1 + round(at - first_change)
                label = str(count % 10)
                if count >= 10:
                    if last != zero:
                        raise AssertionError(
                            f"{count} s after the first change the last digit is not the 0 of "
                            f"the first paint; changes seen at {history} s")
                    if self.complete():
                        return
                else:
                    known_as = self.character(last)
                    if known_as != label and (known_as is not None or label in self.characters()):
                        raise AssertionError(
                            f"a last digit seen at {at:.2f} s after START does not fit second {label} "
                            f"(it reads {known_as}); changes seen at {history} s")
                    if known_as is None:
                        self.known.append((last, label))
            time.sleep(0.05)
