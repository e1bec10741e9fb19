"""One Markdown table per sound server: a row per scenario, a column per
figure, each cell the median and the spread of the windows."""

from .windows import spread

# (heading, group, which figure: 0 CPU %, 1 wake-ups/s)
COLUMNS = [
    ("program CPU % of a core", "program", 0),
    ("program wake-ups/s", "program", 1),
    ("Xvfb CPU %", "x", 0),
    ("sound server CPU %", "sound", 0),
    ("sound server wake-ups/s", "sound", 1),
]


def _number(value, figure):
    if figure == 1:
        return f"{value:.1f}"
    return f"{value:.3f}" if value < 10 else f"{value:.1f}"


def cell(windows, group, figure):
    if not windows or group not in windows[0]:
        return "—"
    median, low, high = spread([w[group][figure] for w in windows])
    return f"{_number(median, figure)} ({_number(low, figure)}–{_number(high, figure)})"


def render(title, rows):
    """`rows`: (label, windows, note) with `windows` as windows.measure gives
    them (empty when the scenario failed; the note then says why)."""
    headings = ["scenario"] + [c[0] for c in COLUMNS] + ["seen"]
    lines = [f"### {title}", "", "| " + " | ".join(headings) + " |",
             "|" + "|".join("---" for _ in headings) + "|"]
    for label, windows, note in rows:
        cells = [label] + [cell(windows, group, figure) for _, group, figure in COLUMNS] + [note]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)
