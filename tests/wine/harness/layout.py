"""Where the program draws its chart, computed from the client rectangle the
same way the program lays it out, and checks of a screenshot against it.

Each check returns a list of problems (empty when all is well), so that a
failing test names every wrong pixel group at once.
"""

import math

BLACK = (0, 0, 0)
DARK_RED = (160, 48, 48)
DOT_RED = (255, 64, 64)
GREEN_DIGITS = (30, 120, 0)
LABEL_RED = (128, 16, 0)

MARGIN_LEFT = 20
MARGIN_RIGHT = 120
MARGIN_BOTTOM = 20
GRAPH_HEIGHT = 150
SCOPE_OUTER = 110
SCOPE_INNER = 10


class Chart:
    def __init__(self, client_width, client_height):
        self.baseline = client_height - MARGIN_BOTTOM
        self.top = self.baseline - GRAPH_HEIGHT
        self.left = MARGIN_LEFT
        self.right = client_width - MARGIN_RIGHT          # first column right of the inside
        self.box_left = client_width - SCOPE_OUTER
        self.box_right = client_width - SCOPE_INNER

    def minute_columns(self, max_minutes):
        step = 1 if max_minutes <= 20 else 5
        return [int(self.left + 500.0 / max_minutes * m) for m in range(0, max_minutes, step)]

    def decade_rows(self):
        return [self.baseline - level_height(v) for v in (100, 1000, 10000)]


def minute_label_rect(chart, x):
    """The rectangle (left, top, right, bottom) a minute label at column x
    is drawn in, centred and clipped."""
    return (x - 5, chart.baseline + 3, x + 5, chart.baseline + 13)


def ink_coverage(pixel, ink, background):
    """How much of `ink` a pixel holds over `background`, from 0 to 1, or
    None when the pixel is no blend of the two (another colour altogether).

    Wine smooths small text or not depending on the face it finds and the
    machine's font settings, so a label pixel may be the label colour itself
    or any shade between it and the background.
    """
    shares = []
    for p, i, b in zip(pixel, ink, background):
        if i == b:
            if abs(p - b) > 8:
                return None
            continue
        shares.append((b - p) / (b - i))
    if not shares or max(shares) - min(shares) > 0.12:
        return None
    share = sum(shares) / len(shares)
    return share if -0.05 <= share <= 1.05 else None


def label_ink(shot, rect, background, ink=LABEL_RED):
    """The amount of label colour in rect, in whole-pixel equivalents: a
    pixel of the label colour counts 1, a smoothed edge pixel its share, and
    faint fringes (under a tenth) nothing."""
    left, top, right, bottom = rect
    total = 0.0
    for y in range(top, bottom):
        for x in range(left, right):
            share = ink_coverage(shot.pixel(x, y), ink, background)
            if share is not None and share >= 0.1:
                total += min(share, 1.0)
    return total


def level_height(v):
    q = v // (1000 // GRAPH_HEIGHT)
    if q == 0:
        return 0
    return max(0, min(GRAPH_HEIGHT, int((math.log10(q) - 0.8) * 52)))


def _describe(points, limit=6):
    shown = ", ".join(f"({x},{y}) {c}" for x, y, c in points[:limit])
    more = f" and {len(points) - limit} more" if len(points) > limit else ""
    return shown + more


def _expect(shot, points, colour, what):
    wrong = [(x, y, shot.pixel(x, y)) for x, y in points if shot.pixel(x, y) != colour]
    if wrong:
        return [f"{what}: {len(wrong)} pixel(s) not RGB{colour}: {_describe(wrong)}"]
    return []


def check_frame(shot, chart, max_minutes):
    """The empty chart: black inside, dark-red border one pixel outside, the
    dotted minute and decade lines exactly where they belong."""
    problems = []
    minutes = set(chart.minute_columns(max_minutes))
    decades = set(chart.decade_rows())
    xs = range(chart.left, chart.right)
    ys = range(chart.top, chart.baseline)

    problems += _expect(shot, [(x, chart.top - 1) for x in range(chart.left - 1, chart.right + 1)],
                        DARK_RED, "chart border, top row")
    problems += _expect(shot, [(x, chart.baseline) for x in range(chart.left - 1, chart.right + 1)
                               if x not in minutes], DARK_RED, "chart border, bottom row")
    problems += _expect(shot, [(chart.left - 1, y) for y in range(chart.top - 1, chart.baseline + 1)
                               if y not in decades], DARK_RED, "chart border, left column")
    problems += _expect(shot, [(chart.right, y) for y in range(chart.top - 1, chart.baseline + 1)],
                        DARK_RED, "chart border, right column")
    problems += _expect(shot, [(x, y) for y in ys for x in xs if x not in minutes and y not in decades],
                        BLACK, "chart inside, off the grid lines")

    # Pixels on the grid lines are dots: the line colour or the black between dots.
    grid = [(x, y) for y in ys for x in xs if x in minutes or y in decades]
    stray = [(x, y, shot.pixel(x, y)) for x, y in grid if shot.pixel(x, y) not in (BLACK, DOT_RED)]
    if stray:
        problems.append(f"grid lines hold colours other than RGB{DOT_RED} and black: {_describe(stray)}")

    red_columns = sorted({x for x in xs for y in ys if y not in decades and shot.pixel(x, y) == DOT_RED})
    if red_columns != sorted(minutes):
        problems.append(f"dotted minute lines at x = {red_columns}, expected {sorted(minutes)}")
    for x in sorted(minutes):
        dots = sum(1 for y in ys if shot.pixel(x, y) == DOT_RED)
        if dots < len(ys) // 4:
            problems.append(f"minute line x = {x} has only {dots} red dots in {len(ys)} rows")
        tick = [shot.pixel(x, y) for y in (chart.baseline + 1, chart.baseline + 2)]
        if DOT_RED not in tick and shot.pixel(x, chart.baseline) != DOT_RED:
            problems.append(f"minute line x = {x} has no dot on its tick below the chart: {tick}")
    red_rows = sorted({y for y in ys for x in xs if x not in minutes and shot.pixel(x, y) == DOT_RED})
    if red_rows != sorted(decades):
        problems.append(f"dotted decade lines at y = {red_rows}, expected {sorted(decades)}")
    return problems


def check_waveform_box(shot, chart):
    problems = []
    problems += _expect(shot, [(x, y) for y in range(chart.top, chart.baseline)
                               for x in range(chart.box_left, chart.box_right)],
                        BLACK, "waveform box inside")
    border = [(x, y) for x in range(chart.box_left - 1, chart.box_right + 1)
              for y in (chart.top - 1, chart.baseline)]
    border += [(x, y) for x in (chart.box_left - 1, chart.box_right)
               for y in range(chart.top - 1, chart.baseline + 1)]
    problems += _expect(shot, border, DARK_RED, "waveform box border")
    return problems


def check_empty_level_bar(shot, chart):
    """The track at level 0: black inside a dark-red border, rows top-20 .. top-6."""
    first, last = chart.top - 20, chart.top - 6
    left, right = chart.left, chart.right - 1
    border = [(x, y) for x in range(left, right + 1) for y in (first, last)]
    border += [(x, y) for x in (left, right) for y in range(first, last + 1)]
    problems = _expect(shot, border, DARK_RED, "level bar border")
    problems += _expect(shot, [(x, y) for x in range(left + 1, right) for y in range(first + 1, last)],
                        BLACK, "level bar track")
    # The rows just outside belong to the dialog background, not to the bar.
    background = shot.pixel(10, 10)
    problems += _expect(shot, [(x, y) for x in range(left, right + 1) for y in (first - 1, last + 1)],
                        background, "rows just outside the level bar")
    return problems


# ----- what a recording adds: the level bar and the history columns ------------

YELLOW = (255, 255, 0)
GREEN = (64, 255, 64)
ORANGE = (255, 160, 0)
WHITE = (255, 255, 255)
HISTORY_COLOURS = (GREEN, ORANGE, WHITE)

LEVEL_BAR_SCALE = 20000


def level_bar_width(level, chart):
    """Lit width of the level bar, in the program's integer arithmetic: the
    track is as wide as the chart (client width - 140)."""
    full = chart.right - chart.left
    return min(level // (LEVEL_BAR_SCALE // full), full)


def check_level_bar(shot, chart, width):
    """The bar lit to `width` (at least 2): a yellow part and a black part,
    each inside its own one-pixel dark-red border, meeting at left + width."""
    first, last = chart.top - 20, chart.top - 6
    split = chart.left + width              # first column of the black part
    right = chart.right - 1
    inner_rows = range(first + 1, last)
    problems = _expect(shot, [(x, y) for x in range(chart.left + 1, split - 1) for y in inner_rows],
                       YELLOW, f"lit part of the level bar (x {chart.left + 1}..{split - 2})")
    problems += _expect(shot, [(x, y) for x in range(split + 1, right) for y in inner_rows],
                        BLACK, f"unlit part of the level bar (x {split + 1}..{right - 1})")
    border = [(x, y) for x in (chart.left, split - 1, split, right) for y in range(first, last + 1)]
    border += [(x, y) for x in range(chart.left, right + 1) for y in (first, last)]
    problems += _expect(shot, border, DARK_RED, "borders of the two parts of the level bar")
    return problems


def history_column(shot, chart, column):
    """Colours of one history column from the bottom row (baseline - 1) up to the chart top."""
    x = chart.left + column
    return [shot.pixel(x, chart.baseline - 1 - i) for i in range(GRAPH_HEIGHT)]


def drawn_columns(shot, chart):
    """Indexes of the history columns that hold any pixel of a history colour."""
    return [j for j in range(chart.right - chart.left)
            if any(c in HISTORY_COLOURS for c in history_column(shot, chart, j))]


def check_history_column(shot, chart, column, peak_height, mean_heights):
    """One column drawn for a peak height and a mean height below it that
    lies in `mean_heights` (a range): green from the bottom row up, orange
    from the mean's row up to the peak's, nothing above.

    A line stops short of its end point, so the green line to height H
    covers H - 1 rows, and the orange segment from the mean height M covers
    the rows M - 1 .. H - 2 counted from the bottom row. Height 0 draws the
    one green pixel of the bottom row."""
    pixels = history_column(shot, chart, column)
    drawn = 1 if peak_height == 0 else peak_height - 1
    where = f"history column {column} (x = {chart.left + column})"
    problems = []
    stray = [(i, c) for i, c in enumerate(pixels[:drawn]) if c not in (GREEN, ORANGE)]
    if stray:
        problems.append(f"{where}: rows below the peak hold other colours (row above bottom, "
                        f"colour): {stray[:4]}")
    above = [(i, c) for i, c in enumerate(pixels) if i >= drawn and c not in (BLACK, DOT_RED)]
    if above:
        problems.append(f"{where}: drawn above height {peak_height}: {above[:4]}")
    green = sum(1 for c in pixels[:drawn] if c == GREEN)
    if pixels[:green] != [GREEN] * green or any(c != ORANGE for c in pixels[green:drawn]):
        problems.append(f"{where}: not a green part from the bottom row with an orange part on top")
    elif peak_height >= 2 and green + 1 not in mean_heights:
        problems.append(f"{where}: the orange part starts at height {green + 1}, "
                        f"expected one of {list(mean_heights)}")
    return problems
