// The title from the notices raised, the winner by their kind's order.
#include "app/TitleNotices.h"

void CTitleNotices::Raise(Notice kind, const plat::WString& text) {
    plat::WString& held = m_texts[Index(kind)];
    if (held == text) return;
    const plat::WString before = Title();
    held = text;
    if (m_pWindow == nullptr) return;
    const plat::WString after = Title();
    if (after != before) m_pWindow->SetTitle(after);
}

plat::WString CTitleNotices::Title() const {
    for (const plat::WString& text : m_texts)
        if (!text.empty()) return m_strBase + u" — " + text;
    return m_strBase;
}
