// Implements FontCache over the face-to-file table.
#include "platform/linux/FontCache.h"

#include "platform/linux/FontFiles.h"

namespace lnx {

GlyphFont* FontCache::Find(const plat::FontDescription& description) {
    const Key key{description.face, description.height, description.weight};
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        if (fonts_.size() >= kKeptFonts) {
            auto oldest = fonts_.begin();
            for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            fonts_.erase(oldest);
        }
        // A failed open is kept too, so a missing file is not retried per paint.
        Entry entry;
        entry.font = GlyphFont::Open(library_, FontFileFor(description.face, description.weight),
                                     description.height);
        found = fonts_.emplace(key, std::move(entry)).first;
    }
    found->second.lastUse = ++uses_;
    return found->second.font.get();
}

}  // namespace lnx
