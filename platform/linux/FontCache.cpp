// Implements FontCache over the face-to-file table.
#include "platform/linux/FontCache.h"

#include "platform/linux/FontFiles.h"

namespace lnx {

GlyphFont* FontCache::Find(const plat::FontDescription& description) {
    const Key key{description.face, description.height, description.weight};
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        // A failed open is kept too, so a missing file is not retried per paint.
        found = fonts_
                    .emplace(key, GlyphFont::Open(library_,
                                                  FontFileFor(description.face, description.weight),
                                                  description.height))
                    .first;
    }
    return found->second.get();
}

}  // namespace lnx
