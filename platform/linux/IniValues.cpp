// Implements the INI reading and the registry bytes of its values.
#include "platform/linux/IniValues.h"

#include <cstdint>

#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// The view returned points into the caller's text and is valid only as long as that text. '\r'
// counts as blank, so a file with CRLF line ends, split at '\n', gives the same names and values.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Sets out only when it returns true. "-1" gives 0xFFFFFFFF; "4294967296" is one too large, so it
// fails and ValueBytes keeps it as text.
bool ParseNumber(std::string_view text, std::uint32_t& out) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Ten digits are enough for 4294967295 and keep the sum far inside 64 bits. Leading zeros
    // count too, so an eleven-digit "00000000001" is text. A lone sign is empty by now and fails
    // here.
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A negative number is stored as its 32-bit two's complement; beyond
    // the 32-bit range the value stays text.
    if (negative) {
        // The magnitude may be one more than the largest positive int: "-2147483648" gives
        // 0x80000000. For "-0" the subtraction leaves 0x100000000, which the cast cuts to 0.
        if (value > 0x80000000ULL) return false;
        out = static_cast<std::uint32_t>(0x100000000ULL - value);
        return true;
    }
    if (value > 0xFFFFFFFFULL) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Shifting fixes the byte order whatever the host's is: 258 gives 02 01 00 00.
std::vector<std::uint8_t> NumberBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Each UTF-16 unit goes low byte first. "A" gives 41 00 00 00, as long as a number's bytes, so the
// length alone does not tell the two kinds apart.
std::vector<std::uint8_t> TextBytes(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : Utf16FromUtf8(utf8)) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Quotes are looked at before digits: 12 becomes 0C 00 00 00, while "12" in quotes becomes 31 00
// 32 00 00 00. The size check keeps a single quote character from counting as both the opening and
// the closing one.
std::vector<std::uint8_t> ValueBytes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return TextBytes(value.substr(1, value.size() - 2));
    std::uint32_t number = 0;
    if (ParseNumber(value, number)) return NumberBytes(number);
    return TextBytes(value);
}

}  // namespace

plat::WString FoldName(const plat::WString& name) {
    plat::WString folded = name;
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

std::string SetIniValues(std::string_view fileText, const IniAssignments& assignments) {
    std::vector<std::string> lines;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        lines.emplace_back(
            fileText.substr(0, end == std::string_view::npos ? fileText.size() : end));
        fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
    }
    std::vector<bool> done(assignments.size(), false);
    bool inGeneral = true;
    // Where the general part's values end: before the first other section.
    std::size_t generalEnd = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (!line.empty() && line.front() == '[') {
            inGeneral = line == "[General]" || line == "[general]";
            // Only the first other section sets the place for additions. A [General] that comes
            // back further down still has its lines replaced, but new names go above that first
            // section.
            if (!inGeneral && generalEnd == lines.size()) generalEnd = i;
            continue;
        }
        if (!inGeneral || line.empty() || line.front() == ';' || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const plat::WString name = FoldName(Utf16FromUtf8(Trim(line.substr(0, equals))));
        // The search does not stop at a match. When a name stands on two lines both are rewritten,
        // so the later one, which ParseIniValues takes, has the new value as well.
        for (std::size_t k = 0; k < assignments.size(); ++k) {
            if (FoldName(Utf16FromUtf8(assignments[k].first)) != name) continue;
            // This ends the life of the text that line views. The loop may go on because name is a
            // copy of its own.
            lines[i] = assignments[k].first + "=" + assignments[k].second;
            done[k] = true;
        }
    }
    std::vector<std::string> added;
    for (std::size_t k = 0; k < assignments.size(); ++k) {
        if (!done[k]) added.push_back(assignments[k].first + "=" + assignments[k].second);
    }
    // A blank line closing the general part stays after the added values.
    std::size_t at = generalEnd;
    while (at > 0 && Trim(lines[at - 1]).empty() && generalEnd < lines.size()) --at;
    // With the lines A=1, blank, [X], generalEnd is 2 and at steps back to 1, so B=2 lands between
    // A=1 and the blank line. Without another section the additions go at the very end.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

IniValues ParseIniValues(std::string_view fileText) {
    IniValues values;
    bool inGeneral = true;
    // A byte-order mark from an editor is not part of the first name.
    if (fileText.substr(0, 3) == "\xEF\xBB\xBF") fileText.remove_prefix(3);
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        const std::string_view line =
            Trim(fileText.substr(0, end == std::string_view::npos ? fileText.size() : end));
        fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            inGeneral = line == "[General]" || line == "[general]";
            continue;
        }
        // The first '=' divides the line, so a value may hold more of them: a=b=c gives the name a
        // and the value b=c.
        const std::size_t equals = line.find('=');
        if (!inGeneral || equals == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, equals));
        if (name.empty()) continue;
        // Blanks around a value survive only inside quotes. "Name=" is kept as an empty text, just
        // the two zero bytes, and is not the same as a missing name.
        values[FoldName(Utf16FromUtf8(name))] = ValueBytes(Trim(line.substr(equals + 1)));
    }
    return values;
}

}  // namespace lnx
