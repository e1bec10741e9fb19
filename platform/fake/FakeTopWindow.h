// The fake top-level window: it records what the program asks (title,
// menu, where it is shown and whether full screen), paints only when the
// program invalidated it and the test lets it, onto a fake surface of the
// client's size, and lets the test act as the user (keys, double clicks,
// menu choices, the close button, moving the window).
#pragma once

#include <memory>
#include <vector>

#include "platform/TopWindow.h"
#include "platform/fake/FakeSurface.h"

namespace fake {

class FakeTopWindow;

// The platform's list of live top-level windows; each takes itself off it
// as it goes, since the program owns it.
struct TopWindowList {
    std::vector<FakeTopWindow*> live;
    int created = 0;
};

class FakeTopWindow final : public plat::TopWindow {
public:
    FakeTopWindow(plat::TopWindowEvents& events, std::shared_ptr<TopWindowList> list,
                  std::shared_ptr<ObjectCounter> counter);
    ~FakeTopWindow() override;
    FakeTopWindow(const FakeTopWindow&) = delete;
    FakeTopWindow& operator=(const FakeTopWindow&) = delete;

    void SetTitle(const plat::WString& title) override { title_ = title; }
    void SetMenu(const std::vector<plat::MenuEntry>& entries) override;
    void ShowAt(const plat::Rect& rect) override;
    void ShowFullScreen(const plat::Rect& rect, const plat::Rect& framed) override;
    plat::Rect Placement() const override { return placement_; }
    // False: a framed window is shown where a compositor puts it (the
    // desktop's origin here), at the size asked for; full screen leaves to
    // the framed size it was given.
    bool ChoosesItsPlace() const override { return choosesPlace_; }
    void SetChoosesItsPlace(bool choose) { choosesPlace_ = choose; }
    void Invalidate() override { invalid_ = true; }
    // Its surface stays until its size changes, and only Paint() paints;
    // a test may make it a window whose uncovering asks for a paint.
    bool KeepsPaintedPixels() const override { return keepsPainted_; }
    void SetKeepsPaintedPixels(bool keeps) { keepsPainted_ = keeps; }

    // The paint the platform would deliver: runs the program's paint when
    // it invalidated the window; true when it did. May not be called
    // with the window's owner gone.
    bool Paint();
    bool Invalid() const { return invalid_; }
    int Paints() const { return paints_; }
    int MenuSets() const { return menuSets_; }

    // The user. Each may end with the window destroyed by the program.
    void Press(int virtualKey) { events_.OnTopKey(virtualKey); }
    void DoubleClick() { events_.OnTopDoubleClick(); }
    void Click(int x, int y) { events_.OnTopClick(x, y); }
    // False for an entry that is missing or greyed: nothing is chosen.
    bool Choose(unsigned id);
    void CloseButton() { events_.OnTopClose(); }
    // Moving or resizing the framed window; it is invalidated when its size changes.
    void MoveTo(const plat::Rect& rect);

    const plat::WString& Title() const { return title_; }
    const std::vector<plat::MenuEntry>& Menu() const { return menu_; }
    const plat::MenuEntry* Entry(unsigned id) const;
    bool Shown() const { return shown_; }
    bool FullScreen() const { return fullScreen_; }
    FakeSurface& Screen() { return *surface_; }

private:
    void Resize(const plat::Rect& rect);

    plat::TopWindowEvents& events_;
    std::shared_ptr<TopWindowList> list_;
    std::shared_ptr<ObjectCounter> counter_;
    std::unique_ptr<FakeSurface> surface_;
    plat::WString title_;
    std::vector<plat::MenuEntry> menu_;
    plat::Rect placement_;
    bool shown_ = false;
    bool fullScreen_ = false;
    bool choosesPlace_ = true;
    bool invalid_ = false;
    bool keepsPainted_ = true;
    int paints_ = 0;
    int menuSets_ = 0;
};

}  // namespace fake
