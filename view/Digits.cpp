// The big time digits and the level bar.
#include "app/OrvaneDlg.h"
#include "view/LevelScale.h"

namespace {
constexpr plat::Rect kDigitArea{20, 6, 300, 135};
constexpr plat::Color kDigitColor = plat::Rgb(30, 120, 0);
}  // namespace

plat::Rect COrvaneDlg::DigitArea() {
    return kDigitArea;
}

void COrvaneDlg::DrawTime(plat::WString text) {
    const plat::Color background = DialogBackground();
    const plat::Font font = platform().graphics().CreateFont({u"Arial", 124, 700});
    if (m_pDC->ShownOnlyWhenDone()) {
        // Nobody sees the emptied area: no bitmap to make every second. The
        // window's colours are left as they were.
        const plat::Color textBefore = m_pDC->SetTextColor(kDigitColor);
        const plat::Color backBefore = m_pDC->SetBkColor(background);
        {
            const plat::Selection fontSelection = m_pDC->Select(font);
            m_pDC->FillSolidRect(kDigitArea, background);
            m_pDC->DrawText(text, kDigitArea, plat::kDtLeft | plat::kDtTop | plat::kDtSingleLine);
        }
        m_pDC->SetTextColor(textBefore);
        m_pDC->SetBkColor(backBefore);
        return;
    }
    // Composed off-screen and copied in one block, so the window never
    // shows the emptied area between the fill and the text. The bitmap
    // reaches only as far as the digits, not over the whole window: it is
    // made anew every second.
    std::unique_ptr<plat::Surface> memory = m_pDC->CreateCompatibleSurface();
    const plat::Bitmap bitmap = m_pDC->CreateCompatibleBitmap(kDigitArea.right, kDigitArea.bottom);
    const plat::Selection bitmapSelection = memory->Select(bitmap);
    memory->SetTextColor(kDigitColor);
    const plat::Selection fontSelection = memory->Select(font);
    memory->FillSolidRect(kDigitArea, background);
    memory->DrawText(text, kDigitArea, plat::kDtLeft | plat::kDtTop | plat::kDtSingleLine);
    m_pDC->BitBlt(kDigitArea.left, kDigitArea.top, kDigitArea.right - kDigitArea.left,
                  kDigitArea.bottom - kDigitArea.top, *memory, kDigitArea.left, kDigitArea.top);
}

void COrvaneDlg::DrawLevelBar(std::int32_t level) {
    const int width = LevelBarWidth(level, m_nLevelBarMax);
    if (width == m_nDrawnBarWidth) return;
    m_nDrawnBarWidth = width;
    const int top = ChartTop() - 20;
    const int bottom = ChartTop() - 5;
    plat::Graphics& graphics = platform().graphics();
    const plat::Brush black = graphics.CreateSolidBrush(plat::Rgb(0, 0, 0));
    const plat::Brush yellow = graphics.CreateSolidBrush(plat::Rgb(255, 255, 0));
    plat::Surface& dc = *m_pDC;
    dc.SelectPen(m_penDarkRed);
    {
        const plat::Selection unlit = dc.Select(black);
        dc.Rectangle(m_nMarginLeft + width, top, m_nGraphRight - m_nMarginRight, bottom);
    }
    const plat::Selection lit = dc.Select(yellow);
    dc.Rectangle(m_nMarginLeft, top, m_nMarginLeft + width, bottom);
}
