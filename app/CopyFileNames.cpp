// Builds and reads the names of a recording's copies.
#include "app/CopyFileNames.h"

#include <cstdio>
#include <string>

namespace {

// CopyName joins a first word, the start time, the process id and an optional sequence into one
// file name, and ParseCopyName takes such a name apart again. The parser walks the text with a
// single index, which each reader moves past what it accepted, so the readers must run in the
// order of the name's parts. Both functions hold the same layout, so a change to one needs the
// matching change in the other, or names already on disk are no longer recognised.
constexpr const char* kRunningWord = "recording";
constexpr const char* kLastWord = "last";

// Reads exactly `digits` decimal digits at text[at], moving at past them.
bool ReadNumber(const std::string& text, std::size_t& at, int digits, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
    return true;
}

// One to ten digits making a number that fits 32 bits, with no leading zero.
bool ReadDecimal(const std::string& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    // Stopping at ten digits keeps value far below the 64-bit limit, so it cannot wrap before the
    // range check: 4294967295 passes, 4294967296 is refused.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10)
        value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    if (at == start || value > 0xFFFFFFFFu) return false;
    // An eleventh digit means the loop stopped at its limit and not at the number's end.
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') return false;
    // A lone 0 passes but 042 does not, because %u writes no leading zeros.
    return !(text[start] == '0' && at - start > 1);
}

bool ReadChar(const std::string& text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

plat::WString CopyName(const CopyNameParts& parts) {
    const plat::LocalTime& t = parts.start;
    char name[80];
    char sequence[16] = "";
    // Sequence 0 leaves the suffix empty, so the name goes straight from the process id to .wav.
    if (parts.sequence > 0) std::snprintf(sequence, sizeof sequence, "-%u", parts.sequence);
    std::snprintf(name, sizeof name, "%s-%04d%02d%02d-%02d%02d%02d-%u%s.wav",
                  parts.kind == CopyKind::Last ? kLastWord : kRunningWord, t.year, t.month, t.day,
                  t.hour, t.minute, t.second, static_cast<unsigned>(parts.processId), sequence);
    return plat::WidenAscii(name);
}

bool ParseCopyName(const plat::WString& name, CopyNameParts& parts) {
    std::string text;
    for (const char16_t c : name) {
        // This must come before the cast, which keeps only the low byte: U+0130 would turn into
        // the digit 0.
        if (c > 0x7F) return false;
        text.push_back(static_cast<char>(c));
    }
    std::size_t at = 0;
    const std::string running = std::string(kRunningWord) + "-";
    const std::string last = std::string(kLastWord) + "-";
    if (text.compare(0, running.size(), running) == 0) {
        parts.kind = CopyKind::Running;
        at = running.size();
    } else if (text.compare(0, last.size(), last) == 0) {
        parts.kind = CopyKind::Last;
        at = last.size();
    } else {
        return false;
    }
    std::uint64_t year, month, day, hour, minute, second;
    if (!ReadNumber(text, at, 4, year) || !ReadNumber(text, at, 2, month) ||
        !ReadNumber(text, at, 2, day) || !ReadChar(text, at, '-') ||
        !ReadNumber(text, at, 2, hour) || !ReadNumber(text, at, 2, minute) ||
        !ReadNumber(text, at, 2, second) || !ReadChar(text, at, '-'))
        return false;
    std::uint64_t pid = 0;
    std::uint64_t sequence = 0;
    if (!ReadDecimal(text, at, pid)) return false;
    if (at < text.size() && text[at] == '-') {
        ++at;
        // A suffix of -0 is refused, since CopyName writes no suffix at all for 0.
        if (!ReadDecimal(text, at, sequence) || sequence == 0) return false;
    }
    // The whole rest must be the extension, so a name that goes on after .wav fails too.
    if (text.compare(at, std::string::npos, ".wav") != 0) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    // These fields are written only once the whole name has passed; kind is set as soon as the
    // first word matches.
    parts.start =
        plat::LocalTime{static_cast<int>(year), static_cast<int>(month),  static_cast<int>(day),
                        static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)};
    parts.processId = static_cast<std::uint32_t>(pid);
    parts.sequence = static_cast<std::uint32_t>(sequence);
    return true;
}
