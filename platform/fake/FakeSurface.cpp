// Implements FakeSurface: the records of texts and icons, and off-screen
// surfaces of the same kind.
#include "platform/fake/FakeSurface.h"

#include <utility>

#include "platform/Rects.h"

namespace fake {
namespace {

// The base keeps the counter as its own type; the text log needs the
// fake's, so both are made before the base is.
std::shared_ptr<ObjectCounter> OrNew(std::shared_ptr<ObjectCounter> counter) {
    // A counter passed in is handed on, so surfaces given the same one count together; null gets a
    // new counter, so counter_ can be used without a check.
    return counter ? std::move(counter) : std::make_shared<ObjectCounter>();
}

}  // namespace

FakeSurface::FakeSurface(int width, int height, plat::Color fill,
                         std::shared_ptr<ObjectCounter> counter)
    : FakeSurface(std::make_shared<Raster>(width, height, fill), std::move(counter)) {}

// The assignment inside the base's argument stores the counter back in the parameter. Bases are
// initialised before members, so counter_ then takes the very object the base was given.
FakeSurface::FakeSurface(std::shared_ptr<Raster> raster, std::shared_ptr<ObjectCounter> counter)
    : RasterSurface(std::move(raster), counter = OrNew(std::move(counter))),
      counter_(std::move(counter)) {}

// Only this constructor raises offScreenMade; the tag keeps it apart from the public ones.
FakeSurface::FakeSurface(OffScreenTag, std::shared_ptr<ObjectCounter> counter)
    : RasterSurface(counter = OrNew(std::move(counter))), counter_(std::move(counter)) {
    ++counter_->offScreenMade;
}

void FakeSurface::DrawTextWithin(const plat::WString& text, const plat::Rect& rect,
                                 unsigned format, const plat::Rect& clip) {
    // The font and colours are copied into the record now, since the program may select others
    // later. The record goes both to the raster, shared by the surfaces over those pixels, and to
    // the log shared through the counter.
    const plat::FontDescription& font = CurrentFont();
    const plat::Rect within = plat::Intersection(rect, clip);
    const TextCall call{text,        rect,        format,    font.face, font.height,
                        font.weight, TextColor(), BkColor(), false,     within};
    CurrentRaster().texts.push_back(call);
    counter_->textLog.push_back(call);
}

bool FakeSurface::TextWidth(const plat::WString& text, int& width) const {
    const int height = CurrentFont().height;
    width = 0;
    // With a font height of 15, a Latin letter adds 7 (the half rounds down) and a character from
    // U+2E80 up adds 15, so one of each measures 22.
    for (const char16_t c : text) width += c >= 0x2E80 ? height : height / 2;
    return true;
}

void FakeSurface::DrawIcon(int x, int y, plat::Icon icon) {
    // The raster's record is seen through any surface over the same pixels; drawnIcons_ keeps just
    // what came through this one.
    CurrentRaster().icons.push_back(IconCall{x, y, icon, false});
    drawnIcons_.push_back(IconCall{x, y, icon, false});
}

std::unique_ptr<plat::Surface> FakeSurface::CreateCompatibleSurface() {
    // The constructor is private, out of make_unique's reach, hence the plain new.
    auto memory = std::unique_ptr<FakeSurface>(new FakeSurface(OffScreenTag{}, counter_));
    memory->SetScale(Scale());
    return memory;
}

void FakeSurface::ClearRecords() {
    drawnIcons_.clear();
    // The raster may be shared, so its records vanish for the other surfaces over it too.
    CurrentRaster().texts.clear();
    CurrentRaster().icons.clear();
    ResetCounts();
}

}  // namespace fake
