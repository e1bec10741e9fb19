// The save types' names and extensions.
#include "capture/SaveFormat.h"

namespace {

// Folds only ASCII A to Z, whatever the locale; other characters pass through unchanged.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Only a is folded, so b must already be lower case, as SaveFormatName's strings are.
bool SameIgnoringCase(const plat::WString& a, const char16_t* b) {
    const plat::WString other = b;
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != other[i]) return false;
    return true;
}

}  // namespace

const char16_t* SaveFormatName(SaveFormat format) {
    switch (format) {
        case SaveFormat::Flac:
            return u"flac";
        case SaveFormat::Opus:
            return u"opus";
        // Leaves the switch for the shared return, so a value outside the enum also yields "wav",
        // never null.
        case SaveFormat::Wav:
            break;
    }
    return u"wav";
}

std::optional<SaveFormat> SaveFormatFromName(const plat::WString& name) {
    for (SaveFormat format : kSaveFormats)
        if (SameIgnoringCase(name, SaveFormatName(format))) return format;
    return std::nullopt;
}

std::optional<SaveFormat> SaveFormatOfName(const plat::WString& path) {
    const std::size_t dot = path.find_last_of(u'.');
    // With "a/.wav" slash is 1 and dot 2, below 3, so nothing is returned; "a/b.wav" has dot 3 and
    // passes.
    const std::size_t slash = path.find_last_of(u"\\/");
    // A dot in a folder's name, or one that starts the name, is no extension.
    if (dot == plat::WString::npos || (slash != plat::WString::npos && dot < slash + 2) || dot == 0)
        return std::nullopt;
    // A trailing dot leaves an empty text, which matches no format.
    return SaveFormatFromName(path.substr(dot + 1));
}
