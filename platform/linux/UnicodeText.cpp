// Implements the UTF-8, UTF-16 and code point conversions.
#include "platform/linux/UnicodeText.h"

namespace lnx {
namespace {

// Converts text between UTF-8, UTF-16 and code points without failing on malformed input. Both
// readers of UTF-16 step through it with NextPoint, which keeps an unpaired surrogate;
// Utf8FromUtf16 then replaces it, while CodePoints passes it on. Utf16FromUtf8 decodes and checks
// each sequence itself before AppendUtf16 writes it. The two Append helpers check nothing, so
// their callers must pass valid points.
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t point) {
    return point >= 0xD800 && point < 0xE000;
}

// The code point that begins at text[at], a pair taken whole; at moves
// past it. An unpaired surrogate is returned as it is.
char32_t NextPoint(std::u16string_view text, std::size_t& at) {
    const char32_t unit = text[at++];
    // The size test comes before text[at] is read, so a high surrogate that ends the text is
    // returned alone.
    if (unit >= 0xD800 && unit < 0xDC00 && at < text.size() && text[at] >= 0xDC00 &&
        text[at] < 0xE000) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[at++]) - 0xDC00);
    }
    return unit;
}

void AppendUtf8(char32_t point, std::string& out) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

void AppendUtf16(char32_t point, plat::WString& out) {
    if (point >= 0x10000) {
        // Leaves 20 bits, ten for each unit: 0x1F600 becomes 0xF600, whose halves 0x3D and 0x200
        // give D83D DE00.
        point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(point));
    }
}

}  // namespace

plat::WString Utf16FromUtf8(std::string_view text) {
    plat::WString out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            // C0 and C1 could begin only overlong forms, so leaving them out here spares two-byte
            // sequences the overlong check below.
            point = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            point = lead & 0x07;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        // The last byte's index must lie inside the text; this also keeps the loop below from
        // reading past the end.
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are malformed.
        if (valid && ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) ||
                      IsSurrogate(point) || point > 0x10FFFF))
            valid = false;
        if (!valid) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Skips the lead byte alone, so E2 82 41 gives U+FFFD twice and then the letter A,
            // which is not swallowed.
            ++i;
            continue;
        }
        AppendUtf16(point, out);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t point = NextPoint(text, i);
        AppendUtf8(IsSurrogate(point) ? kReplacement : point, out);
    }
    return out;
}

// Since a point takes two units only from 0x10000 up, PlacedPoints can recover each point's unit
// index from the result.
std::u32string CodePoints(std::u16string_view text) {
    std::u32string points;
    // Points never outnumber units, so this one reservation is enough.
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) points.push_back(NextPoint(text, i));
    return points;
}

}  // namespace lnx
