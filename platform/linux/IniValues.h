// The settings file a user edits, read as the registry values the program
// would find under its key on Windows. Lines are Name=Value; a value that
// is a whole decimal number fitting 32 bits becomes a number (4 bytes,
// little-endian, as REG_DWORD), anything else text (UTF-16 with its
// terminating zero, as REG_SZ); a value in double quotes is always text.
// Unlike a QSettings file, names match without regard to ASCII case, as
// registry names do, and a comma is just a character of the value.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace lnx {

// Names folded to upper case, each with its value's registry bytes. Lines
// before any section and in [General] count; other sections, comments
// (; or #) and lines without '=' are skipped. A later line wins.
using IniValues = std::map<plat::WString, std::vector<std::uint8_t>>;
IniValues ParseIniValues(std::string_view fileText);

// The file's text with each named value set: a line of the same name in
// the general part is replaced in place, a missing one is added at the end
// of the general part. Every other line stays as it was. Values are
// written as they are (quote a text that must stay text).
using IniAssignments = std::vector<std::pair<std::string, std::string>>;
std::string SetIniValues(std::string_view fileText, const IniAssignments& assignments);

// The name as the file's lookups compare it: ASCII letters upper case.
plat::WString FoldName(const plat::WString& name);

}  // namespace lnx
