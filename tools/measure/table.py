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


def threads(title, rows):
    """The program's threads by name, busiest waker first: the median over
    the windows of each one's wake-ups per second and CPU share."""
    lines = [f"Threads of the program, {title}: median wake-ups/s, CPU % of a core", ""]
    for label, windows, _note in rows:
        if not windows or "threads" not in windows[0]:
            continue
        names = {name for w in windows for name in w["threads"]}
        figures = []
        for name in names:
            wakeups = [w["threads"].get(name, (0.0, 0.0))[1] for w in windows]
            cpu = [w["threads"].get(name, (0.0, 0.0))[0] for w in windows]
            figures.append((spread(wakeups)[0], spread(cpu)[0], name))
        figures.sort(reverse=True)
        listed = ", ".join(f"{name} {wakeups:.1f}/s {_number(cpu, 0)} %"
                           for wakeups, cpu, name in figures)
        lines.append(f"- {label}: {listed}")
    return "\n".join(lines)
