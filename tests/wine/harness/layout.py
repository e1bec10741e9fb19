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
