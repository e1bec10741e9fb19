// Implements plat::DrawObject for Win32: one owned HGDIOBJ (pen, brush,
// font or bitmap), deleted with DeleteObject when the object goes. Used by
// Win32Graphics for pens, brushes and fonts and by the surfaces for bitmaps.
// A surface must have let go of the handle first; the surfaces put their
// original objects back before they are released, which makes that hold.
#pragma once

#include <memory>

#include "platform/Surface.h"
#include "platform/win32/Win.h"

namespace plat::win32 {

class GdiHandle final : public DrawObject {
public:
    explicit GdiHandle(HGDIOBJ handle) : handle_(handle) {}
    ~GdiHandle() override {
        if (handle_ != nullptr) ::DeleteObject(handle_);
    }
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;

    HGDIOBJ get() const { return handle_; }

    // Wraps a fresh handle; a failed creation gives an empty object.
    template <class Wrapper>
    static Wrapper Wrap(HGDIOBJ handle) {
        if (handle == nullptr) return Wrapper();
        return Wrapper(std::make_unique<GdiHandle>(handle));
    }

    // The handle inside a wrapper of ours, or null when it is empty.
    static HGDIOBJ Of(const GdiObject& object) {
        const auto* own = dynamic_cast<const GdiHandle*>(object.Get());
        return own != nullptr ? own->handle_ : nullptr;
    }

private:
    HGDIOBJ handle_;
};

}  // namespace plat::win32
