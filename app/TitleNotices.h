// The one title the main window shows. Each part raises its notice of a
// kind and clears it; the title names the one that matters most, by this
// rule: a lost sound first, then a problem with the input, then the
// copy's problems, then a save's failure, then progress. The others are
// kept, and the next one shows as soon as the winner goes.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "platform/Types.h"
#include "platform/Window.h"

enum class Notice : std::size_t { SoundLost, Input, Copy, SaveFailure, Progress, kCount };
constexpr std::size_t kNoticeKinds = static_cast<std::size_t>(Notice::kCount);

class CTitleNotices {
public:
    // base is the title without a notice; a notice follows it after " — ".
    explicit CTitleNotices(plat::WString base) : m_strBase(std::move(base)) {}
    CTitleNotices(const CTitleNotices&) = delete;
    CTitleNotices& operator=(const CTitleNotices&) = delete;

    // The window whose title follows the notices; nullptr once it is gone.
    void Attach(plat::Window* window) { m_pWindow = window; }

    // An empty text clears the notice. The window's title is set when the
    // title changes.
    void Raise(Notice kind, const plat::WString& text);
    void Clear(Notice kind) { Raise(kind, {}); }
    const plat::WString& Text(Notice kind) const { return m_texts[Index(kind)]; }
    bool Shows(Notice kind) const { return !Text(kind).empty(); }

    plat::WString Title() const;

private:
    static constexpr std::size_t Index(Notice kind) { return static_cast<std::size_t>(kind); }

    plat::WString m_strBase;
    std::array<plat::WString, kNoticeKinds> m_texts;
    plat::Window* m_pWindow = nullptr;
};
