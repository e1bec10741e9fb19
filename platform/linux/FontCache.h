// The fonts the program has asked for, each opened once at its size and
// kept with its glyph cache for as long as the backend lives: the program
// creates its font objects anew for every paint.
#pragma once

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

    // Null when the font's file cannot be opened.
    GlyphFont* Find(const plat::FontDescription& description);
    std::size_t OpenFonts() const { return fonts_.size(); }

private:
    using Key = std::tuple<plat::WString, int, int>;
    // Declared first, so it is the last to go: every font belongs to it.
    FreeTypeLibrary library_;
    std::map<Key, std::unique_ptr<GlyphFont>> fonts_;
};

}  // namespace lnx
