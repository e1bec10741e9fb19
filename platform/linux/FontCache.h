// The fonts the program has asked for, each opened once at its size and
// kept with its glyph cache: the program creates its font objects anew for
// every paint. A window that is resized asks for a new size at every step,
// so only the fonts used last are kept (each holds an open face and its
// glyphs); one asked for again after it went is opened again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/Surface.h"
#include "platform/linux/GlyphFont.h"

namespace lnx {

class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // How many fonts are kept at most.
    static constexpr std::size_t kKeptFonts = 16;

    // Null when the font's file cannot be opened. Valid until the next call.
    GlyphFont* Find(const plat::FontDescription& description);
    std::size_t OpenFonts() const { return fonts_.size(); }

private:
    using Key = std::tuple<plat::WString, int, int>;
    // Declared first, so it is the last to go: every font belongs to it.
    FreeTypeLibrary library_;
    struct Entry {
        std::unique_ptr<GlyphFont> font;
        std::uint64_t lastUse = 0;
    };
    std::map<Key, Entry> fonts_;
    std::uint64_t uses_ = 0;
};

}  // namespace lnx
