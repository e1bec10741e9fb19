// Feeds the Linux settings-file reader any bytes a user's editor (or a
// damaged disk) could leave in Orvane.conf, and checks that every value
// reaches the program in a shape the registry could hold: a number as
// exactly 4 bytes, a text as whole UTF-16 units ending in one zero unit,
// with no unpaired surrogate; that every name is already folded; and that
// reading the same file twice gives the same values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/IniValues.h"
#include "platform/linux/UnicodeText.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "settings file fuzzer: %s\n", what);
    std::abort();
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void CheckWellFormed(const plat::WString& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i])) {
            Check(i + 1 < text.size() && IsLowSurrogate(text[i + 1]), "a lone high surrogate");
            ++i;
        } else {
            Check(!IsLowSurrogate(text[i]), "a lone low surrogate");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    CheckWellFormed(lnx::Utf16FromUtf8(file));

    const lnx::IniValues values = lnx::ParseIniValues(file);
    for (const auto& [name, bytes] : values) {
        Check(lnx::FoldName(name) == name, "a name that is not folded");
        CheckWellFormed(name);
        if (bytes.size() == 4) continue;  // a number, or a text of one unit and its zero
        Check(bytes.size() >= 2 && bytes.size() % 2 == 0, "a text of a broken UTF-16 unit");
        Check(bytes[bytes.size() - 2] == 0 && bytes[bytes.size() - 1] == 0,
              "a text without its terminating zero");
        plat::WString text;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        CheckWellFormed(text);
    }
    Check(lnx::ParseIniValues(file) == values, "the same file read twice differs");
    return 0;
}
