"""Reading the resources of a Windows executable, with the standard library only.

`Resources(path)` walks the resource tree of a PE file (type, name, language)
and hands out the raw bytes of each leaf; the parse_* functions turn the
kinds of resource that Orvane carries into plain Python values:

- parse_dialog: an extended dialog template (DLGTEMPLATEEX and its items);
- parse_string_block: one block of 16 strings of a string table;
- parse_group_icon and parse_icon_image: an icon group and one of its images;
- parse_version: a version resource (the fixed part and the string blocks).

Every parser raises FormatError with a reason when the bytes do not have
the shape it expects, so a broken resource fails a test with a message
instead of giving odd values.
"""

import struct
from dataclasses import dataclass, field

RT_ICON = 3
RT_DIALOG = 5
RT_STRING = 6
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

# The predefined control classes, stored in a template as ordinals.
CLASS_ATOMS = {0x80: "Button", 0x81: "Edit", 0x82: "Static", 0x83: "ListBox",
               0x84: "ScrollBar", 0x85: "ComboBox"}

DS_SETFONT = 0x40
DS_SHELLFONT = 0x48


class FormatError(ValueError):
    pass


class Reader:
    """A cursor over little-endian bytes that names what ran short."""

    def __init__(self, data, offset=0, what="resource"):
        self.data = data
        self.pos = offset
        self.what = what

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise FormatError(f"{self.what} ends at byte {len(self.data)}, "
                              f"{size} more bytes needed at {self.pos}")
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]

    def wide_string(self):
        """A zero-terminated UTF-16 string."""
        end = self.pos
        while True:
            if end + 2 > len(self.data):
                raise FormatError(f"{self.what}: unterminated string at byte {self.pos}")
            if self.data[end:end + 2] == b"\0\0":
                break
            end += 2
        text = self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return text

    def sz_or_ord(self):
        """A template field that is empty (None), an ordinal (int) or a string."""
        first = self.take("H")
        if first == 0x0000:
            return None
        if first == 0xFFFF:
            return self.take("H")
        self.pos -= 2
        return self.wide_string()

    def align(self, boundary=4, base=0):
        self.pos += (-(self.pos - base)) % boundary


# ----- the PE file and its resource tree --------------------------------------

class Resources:
    """All leaves of an executable's resource tree, keyed by (type, name, language).

    Types and names are ints for ordinals and str for named entries.
    """

    def __init__(self, path):
        with open(path, "rb") as f:
            self.image = f.read()
        self.sections = []
        self.entries = {}
        root_rva = self._read_headers(path)
        if root_rva:
            self._root = self._file_offset(root_rva)
            self._walk(self._root, [])

    def _read_headers(self, path):
        data = self.image
        if data[:2] != b"MZ":
            raise FormatError(f"{path} is not a Windows executable (no MZ header)")
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise FormatError(f"{path} has no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        (magic,) = struct.unpack_from("<H", data, optional)
        self.is_pe32_plus = magic == 0x20B
        directories = {0x10B: optional + 96, 0x20B: optional + 112}.get(magic)
        if directories is None:
            raise FormatError(f"{path}: unknown optional header magic 0x{magic:X}")
        resource_rva, _resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data,
                                                                       table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(errors="replace"),
                                  vaddr, max(vsize, raw_size), raw_ptr, raw_size))
        return resource_rva

    def _file_offset(self, rva):
        for name, vaddr, vsize, raw_ptr, raw_size in self.sections:
            if vaddr <= rva < vaddr + vsize:
                if rva - vaddr >= raw_size:
                    raise FormatError(f"RVA 0x{rva:X} lies in the uninitialised part of {name}")
                return raw_ptr + rva - vaddr
        raise FormatError(f"RVA 0x{rva:X} lies in no section")

    def _entry_name(self, raw):
        if raw & 0x80000000:
            at = self._root + (raw & 0x7FFFFFFF)
            (length,) = struct.unpack_from("<H", self.image, at)
            return self.image[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        return raw

    def _walk(self, offset, path):
        named, ids = struct.unpack_from("<HH", self.image, offset + 12)
        for i in range(named + ids):
            raw_name, target = struct.unpack_from("<II", self.image, offset + 16 + 8 * i)
            key = path + [self._entry_name(raw_name)]
            if target & 0x80000000:
                if len(key) >= 3:
                    raise FormatError(f"resource tree deeper than three levels at {key}")
                self._walk(self._root + (target & 0x7FFFFFFF), key)
            else:
                if len(key) != 3:
                    raise FormatError(f"resource leaf at level {len(key)}: {key}")
                rva, size, _codepage, _ = struct.unpack_from("<IIII", self.image,
                                                             self._root + target)
                start = self._file_offset(rva)
                self.entries[tuple(key)] = self.image[start:start + size]

    def of_type(self, rtype):
        """{(name, language): bytes} of every resource of one type."""
        return {(name, lang): data for (t, name, lang), data in self.entries.items() if t == rtype}

    def get(self, rtype, name):
        """(language, bytes) of the one resource of this type and name."""
        found = [(lang, data) for (t, n, lang), data in self.entries.items()
                 if t == rtype and n == name]
        if len(found) != 1:
            raise FormatError(f"expected one resource of type {rtype} named {name!r}, "
                              f"found languages {[lang for lang, _ in found]}")
        return found[0]


# ----- dialog templates ----------------------------------------------------------

@dataclass
class DialogItem:
    help_id: int
    ex_style: int
    style: int
    x: int
    y: int
    cx: int
    cy: int
    id: int
    window_class: object        # name (str) or ordinal (int)
    title: object               # text (str), ordinal (int, e.g. an icon id) or None
    extra: bytes

    @property
    def class_name(self):
        if isinstance(self.window_class, int):
            return CLASS_ATOMS.get(self.window_class, f"#0x{self.window_class:X}")
        return self.window_class


@dataclass
class Dialog:
    help_id: int
    ex_style: int
    style: int
    x: int
    y: int
    cx: int
    cy: int
    menu: object
    window_class: object
    title: str
    point_size: int = None
    weight: int = None
    italic: int = None
    charset: int = None
    typeface: str = None
    items: list = field(default_factory=list)


def parse_dialog(data):
    """An extended dialog template; FormatError for the old DLGTEMPLATE form."""
    r = Reader(data, what="dialog template")
    version, signature = r.take("HH")
    if (version, signature) != (1, 0xFFFF):
        raise FormatError(f"not an extended dialog template (version {version}, "
                          f"signature 0x{signature:04X})")
    help_id, ex_style, style, count = r.take("IIIH")
    x, y, cx, cy = r.take("hhhh")
    dialog = Dialog(help_id, ex_style, style, x, y, cx, cy, r.sz_or_ord(), r.sz_or_ord(),
                    r.wide_string())
    if style & DS_SETFONT:
        dialog.point_size, dialog.weight, dialog.italic, dialog.charset = r.take("HHBB")
        dialog.typeface = r.wide_string()
    for _ in range(count):
        r.align(4)
        help_id, ex_style, style = r.take("III")
        x, y, cx, cy = r.take("hhhh")
        (control_id,) = struct.unpack("<i", struct.pack("<I", r.take("I")))
        window_class = r.sz_or_ord()
        title = r.sz_or_ord()
        extra_size = r.take("H")
        extra = data[r.pos:r.pos + extra_size]
        r.pos += extra_size
        dialog.items.append(DialogItem(help_id, ex_style, style, x, y, cx, cy, control_id,
                                       window_class, title, extra))
    return dialog


# ----- string tables -------------------------------------------------------------

def string_block_of(string_id):
    """(block name, index in the block) of a string id."""
    return string_id // 16 + 1, string_id % 16


def parse_string_block(data):
    """The 16 strings of one block; an absent string is ""."""
    r = Reader(data, what="string block")
    strings = []
    for _ in range(16):
        length = r.take("H")
        raw = data[r.pos:r.pos + 2 * length]
        if len(raw) != 2 * length:
            raise FormatError(f"string block: string {len(strings)} runs past the end")
        strings.append(raw.decode("utf-16-le"))
        r.pos += 2 * length
    return strings


# ----- icons ---------------------------------------------------------------------

@dataclass
class GroupIconEntry:
    width: int
    height: int
    color_count: int
    planes: int
    bit_count: int
    size: int
    icon_id: int


def parse_group_icon(data):
    r = Reader(data, what="icon group")
    reserved, kind, count = r.take("HHH")
    if (reserved, kind) != (0, 1):
        raise FormatError(f"icon group header reserved {reserved}, type {kind}")
    entries = []
    for _ in range(count):
        w, h, colors, _reserved, planes, bits, size, icon_id = r.take("BBBBHHIH")
        entries.append(GroupIconEntry(w or 256, h or 256, colors, planes, bits, size, icon_id))
    return entries


@dataclass
class IconImage:
    width: int
    height: int          # of the picture; the header holds twice this (image and mask)
    planes: int
    bit_count: int
    compression: int
    size: int


def parse_icon_image(data):
    """The header of one RT_ICON image (a DIB with its AND mask); PNG images are refused."""
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        raise FormatError("the icon image is a PNG, not a DIB")
    r = Reader(data, what="icon image")
    header_size, width, height, planes, bits, compression = r.take("IiiHHI")
    if header_size != 40:
        raise FormatError(f"icon image header of {header_size} bytes, not a BITMAPINFOHEADER")
    return IconImage(width, height // 2, planes, bits, compression, len(data))


def dib_icon_size(width, height, bit_count):
    """Bytes of an uncompressed icon image without palette: header, colour rows, mask rows."""
    colour_row = (width * bit_count + 31) // 32 * 4
    mask_row = (width + 31) // 32 * 4
    return 40 + height * (colour_row + mask_row)


# ----- version resources ------------------------------------------------------------

FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


@dataclass
class FixedFileInfo:
    struct_version: int
    file_version: tuple
    product_version: tuple
    file_flags_mask: int
    file_flags: int
    file_os: int
    file_type: int
    file_subtype: int
    file_date: int


@dataclass
class VersionInfo:
    fixed: FixedFileInfo
    string_tables: dict          # block key such as "041103a4" -> {name: value}
    translations: list           # (language, code page) pairs


def _version_node(data, start):
    """One node of the version tree: (key, value bytes, value type, children, end)."""
    r = Reader(data, start, what="version resource")
    length, value_length, value_type = r.take("HHH")
    end = start + length
    if length < 6 or end > len(data):
        raise FormatError(f"version node at {start} has length {length}")
    key = r.wide_string()
    r.align(4)
    value_start = r.pos
    if value_type == 1:           # text: value_length counts characters (with or without the zero)
        value_end = min(end, value_start + 2 * value_length)
    else:
        value_end = value_start + value_length
    value = data[value_start:value_end]
    r.pos = value_end
    r.align(4)
    children = []
    while r.pos < end:
        child = _version_node(data, r.pos)
        children.append(child)
        r.pos = child[4]
        r.align(4)
    return key, value, value_type, children, end


def _version_text(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def parse_version(data):
    key, value, _, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise FormatError(f"version resource key {key!r}")
    if len(value) != 52:
        raise FormatError(f"VS_FIXEDFILEINFO of {len(value)} bytes, not 52")
    fields = struct.unpack("<13I", value)
    if fields[0] != FIXED_FILE_INFO_SIGNATURE:
        raise FormatError(f"VS_FIXEDFILEINFO signature 0x{fields[0]:08X}")

    def version(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    fixed = FixedFileInfo(fields[1], version(fields[2], fields[3]), version(fields[4], fields[5]),
                          fields[6], fields[7], fields[8], fields[9], fields[10],
                          (fields[11] << 32) | fields[12])
    tables, translations = {}, []
    for child_key, _, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            for table_key, _, _, strings, _ in grandchildren:
                tables[table_key] = {name: _version_text(text) for name, text, _, _, _ in strings}
        elif child_key == "VarFileInfo":
            for var_key, var_value, _, _, _ in grandchildren:
                if var_key == "Translation":
                    words = struct.unpack(f"<{len(var_value) // 2}H", var_value)
                    translations += list(zip(words[0::2], words[1::2]))
        else:
            raise FormatError(f"unexpected version block {child_key!r}")
    return VersionInfo(fixed, tables, translations)
