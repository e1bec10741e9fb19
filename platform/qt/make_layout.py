#!/usr/bin/env python3
"""Writes the Qt backend's dialog tables from the resource script.

Reads res/Orvane.rc and the ids it names (app/Ids.h) and writes one C++ source with every
DIALOGEX template (ids, captions, control kinds, styles and positions in
dialog units, in template order) and the string table, so the Linux window is
laid out from the same definitions as Orvane.exe and nothing is copied by
hand. Only the statements the resource script uses are understood; anything
else in a dialog is an error, so a new kind of statement cannot be dropped
silently.
"""
import re
import sys

# The Windows constants the resource script names.
WINDOWS_SYMBOLS = {
    "IDOK": 1,
    "IDCANCEL": 2,
    "WS_VISIBLE": 0x10000000,
    "WS_DISABLED": 0x08000000,
    "WS_CHILD": 0x40000000,
    "WS_TABSTOP": 0x00010000,
    "WS_GROUP": 0x00020000,
    "WS_EX_APPWINDOW": 0x00040000,
}
CONTROL_DEFAULT_STYLE = 0x40000000 | 0x10000000  # WS_CHILD | WS_VISIBLE


class RcError(Exception):
    pass


def read_symbols(header_text):
    symbols = dict(WINDOWS_SYMBOLS)
    for name, value in re.findall(r"^#define\s+(\w+)\s+(-?\d+)", header_text, re.M):
        symbols[name] = int(value)
    return symbols


def strip_comment(line):
    """Drops a // comment that is not inside a quoted text."""
    quoted = False
    for i, ch in enumerate(line):
        if ch == '"':
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
    return line


def split_arguments(text):
    """Splits on commas outside quotes; quoted texts keep their quotes."""
    parts, current, quoted = [], "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == "," and not quoted:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    parts.append(current.strip())
    return parts


def unquote(text):
    if not (len(text) >= 2 and text[0] == '"' and text[-1] == '"'):
        raise RcError("expected a quoted text: " + text)
    return text[1:-1].replace('""', '"')


def number(text, symbols):
    text = text.strip()
    if re.fullmatch(r"-?(0x[0-9a-fA-F]+|\d+)", text):
        return int(text, 0)
    if text in symbols:
        return symbols[text]
    raise RcError("unknown symbol: " + text)


def style(text, symbols, start=0):
    """Evaluates "A | B | NOT C" as the resource compiler does: NOT clears."""
    value = start
    for term in text.split("|"):
        term = term.strip()
        if term.startswith("NOT "):
            value &= ~number(term[4:], symbols)
        else:
            value |= number(term, symbols)
    return value & 0xFFFFFFFF


def control_kind(class_name, control_style, text_is_resource):
    if class_name == "Button":
        kinds = {0: "PushButton", 1: "DefPushButton"}
        if control_style & 0xF not in kinds:
            raise RcError("unsupported button style %#x" % control_style)
        return kinds[control_style & 0xF]
    if class_name == "Edit":
        return "Edit"
    if class_name == "Static":
        if control_style & 0x1F == 3:  # SS_ICON
            if not text_is_resource:
                raise RcError("an icon control names its icon by id")
            return "Icon"
        if control_style & 0x1F in (0, 1, 2):  # SS_LEFT, SS_CENTER, SS_RIGHT
            return "Label"
    raise RcError("unsupported control %s %#x" % (class_name, control_style))


def parse(rc_text, symbols):
    dialogs, strings = [], []
    lines = [strip_comment(line).strip() for line in rc_text.splitlines()]
    i = 0
    while i < len(lines):
        line = lines[i]
        match = re.fullmatch(r"(\w+)\s+DIALOGEX\s+(.*)", line)
        if match:
            i = parse_dialog(lines, i, match, symbols, dialogs)
            continue
        if line == "STRINGTABLE":
            i += 1
            if lines[i] != "BEGIN":
                raise RcError("STRINGTABLE without BEGIN")
            i += 1
            while lines[i] != "END":
                if lines[i]:
                    name, text = lines[i].split(None, 1)
                    strings.append((number(name, symbols), unquote(text.strip())))
                i += 1
        i += 1
    return dialogs, strings


def parse_dialog(lines, i, match, symbols, dialogs):
    x, y, cx, cy = (number(v, symbols) for v in split_arguments(match.group(2)))
    dialog = {"id": number(match.group(1), symbols), "cx": cx, "cy": cy, "style": 0,
              "caption": "", "point": 0, "face": "", "weight": 0, "controls": []}
    i += 1
    while lines[i] != "BEGIN":
        line = lines[i]
        if line.startswith("STYLE "):
            dialog["style"] = style(line[6:], symbols)
        elif line.startswith("CAPTION "):
            dialog["caption"] = unquote(line[8:].strip())
        elif line.startswith("FONT "):
            args = split_arguments(line[5:])
            dialog["point"] = number(args[0], symbols)
            dialog["face"] = unquote(args[1])
            dialog["weight"] = number(args[2], symbols) if len(args) > 2 else 0
        elif line.startswith("EXSTYLE ") or not line:
            pass
        else:
            raise RcError("unsupported dialog statement: " + line)
        i += 1
    i += 1
    while lines[i] != "END":
        line = lines[i]
        if line.startswith("CONTROL "):
            args = split_arguments(line[8:])
            if len(args) != 8:
                raise RcError("a CONTROL takes 8 arguments: " + line)
            text_is_resource = not args[0].startswith('"')
            class_name = unquote(args[2])
            control_style = style(args[3], symbols, CONTROL_DEFAULT_STYLE)
            control = {
                "id": number(args[1], symbols),
                "text": "" if text_is_resource else unquote(args[0]),
                "icon": number(args[0], symbols) if text_is_resource else 0,
                "kind": control_kind(class_name, control_style, text_is_resource),
                "style": control_style,
                "rect": [number(v, symbols) for v in args[4:8]],
            }
            dialog["controls"].append(control)
        elif line:
            raise RcError("unsupported control statement: " + line)
        i += 1
    dialogs.append(dialog)
    return i + 1


def cxx_text(text):
    """A UTF-16 literal with every non-ASCII character escaped."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append("\\u%04x" % ord(ch))
    return 'u"' + "".join(out) + '"'


def write_source(dialogs, strings, source_name):
    out = ["// Written by platform/qt/make_layout.py from %s; do not edit." % source_name,
           '#include "platform/qt/DialogTemplate.h"', "", "namespace plat::qt {", "namespace {", ""]
    for dialog in dialogs:
        out.append("constexpr ControlTemplate kControls%d[] = {" % dialog["id"])
        for c in dialog["controls"]:
            out.append("    {%d, %s, %d, ControlKind::%s, 0x%08Xu, {%d, %d, %d, %d}}," % (
                c["id"], cxx_text(c["text"]), c["icon"], c["kind"], c["style"], *c["rect"]))
        out.append("};")
        out.append("")
    out.append("constexpr DialogTemplate kDialogs[] = {")
    for d in dialogs:
        out.append("    {%d, 0x%08Xu, %s, %d, %s, %d, %d, %d, kControls%d}," % (
            d["id"], d["style"], cxx_text(d["caption"]), d["point"], cxx_text(d["face"]),
            d["weight"], d["cx"], d["cy"], d["id"]))
    out.append("};")
    out.append("")
    out.append("constexpr StringResource kStrings[] = {")
    for sid, text in strings:
        out.append("    {%d, %s}," % (sid, cxx_text(text)))
    out.append("};")
    out += ["", "}  // namespace", "",
            "std::span<const DialogTemplate> DialogTemplates() { return kDialogs; }",
            "std::span<const StringResource> StringResources() { return kStrings; }", "",
            "}  // namespace plat::qt", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: make_layout.py Orvane.rc Ids.h OUTPUT.cpp\n")
        return 2
    rc_path, header_path, output_path = sys.argv[1:]
    with open(header_path, encoding="utf-8") as f:
        symbols = read_symbols(f.read())
    with open(rc_path, encoding="utf-8") as f:
        try:
            dialogs, strings = parse(f.read(), symbols)
        except (RcError, IndexError, ValueError) as error:
            sys.stderr.write("%s: %s\n" % (rc_path, error))
            return 1
    source = write_source(dialogs, strings, "res/Orvane.rc")
    with open(output_path, "w", encoding="utf-8") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
