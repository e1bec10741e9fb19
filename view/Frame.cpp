// The drawing tools, the empty chart with its grids and labels, and the
// waveform box.
#include <cstdio>

#include "app/OrvaneDlg.h"
#include "view/LevelScale.h"

namespace {
constexpr plat::Color kBlack = plat::Rgb(0, 0, 0);
constexpr plat::Color kLabelColor = plat::Rgb(128, 16, 0);
constexpr int kDecades[] = {100, 1000, 10000};

plat::WString NumberText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return plat::WidenAscii(text);
}
}  // namespace

void COrvaneDlg::InitDrawing() {
    plat::Graphics& graphics = platform().graphics();
    m_penDarkRed = graphics.CreatePen(plat::PenStyle::Solid, 1, plat::Rgb(160, 48, 48));
    m_penOrange = graphics.CreatePen(plat::PenStyle::Solid, 1, plat::Rgb(255, 160, 0));
    m_penDotRed = graphics.CreatePen(plat::PenStyle::Dotted, 1, plat::Rgb(255, 64, 64));
    m_penGreen = graphics.CreatePen(plat::PenStyle::Solid, 1, plat::Rgb(64, 255, 64));
    m_penWhite = graphics.CreatePen(plat::PenStyle::Solid, 1, plat::Rgb(255, 255, 255));
    m_pDC = &window().OwnSurface();
    m_rcClient = window().ClientRect();
}

int COrvaneDlg::LevelHeight(std::int32_t magnitude) const {
    return ::LevelHeight(magnitude, m_nGraphHeight);
}

plat::Color COrvaneDlg::DialogBackground() {
    // The point lies on the bare dialog background; when something covers
    // it the surface cannot report it, and the last colour seen stands in.
    const plat::Color color = m_pDC->GetPixel(10, 10);
    if (color != plat::kInvalidColor) m_crDialogBackground = color;
    return m_crDialogBackground;
}

int COrvaneDlg::MinuteX(int minute) const {
    return static_cast<int>(m_nMarginLeft + 500.0 / m_nMaxMinutes * minute);
}

void COrvaneDlg::DrawFrame() {
    m_nGraphRight = m_rcClient.right;
    m_nGraphBottom = m_rcClient.bottom;
    m_nMarginLeft = 20;
    m_nMarginRight = 120;
    m_nMarginBottom = 20;
    m_nGraphHeight = 150;
    m_nScopeInner = 10;
    m_nScopeOuter = 110;
    m_nLevelBarMax = m_rcClient.right - 140;
    const int step = m_nMaxMinutes <= 20 ? 1 : 5;

    plat::Surface& dc = *m_pDC;
    const plat::Brush black = platform().graphics().CreateSolidBrush(kBlack);
    const plat::Selection brushSelection = dc.Select(black);
    dc.Rectangle(m_nMarginLeft, ChartTop(), ChartRight(), Baseline());
    dc.SelectPen(m_penDarkRed);
    dc.Rectangle(m_nMarginLeft - 1, ChartTop() - 1, ChartRight() + 1, Baseline() + 1);
    DrawScopeBox(black);
    // The frame may be drawn over a window the system erased.
    ForgetDrawnLevel();

    dc.SelectPen(m_penDotRed);
    const plat::Color entryBackground = dc.SetBkColor(kBlack);
    for (int m = 0; m < m_nMaxMinutes; m += step) {
        const int x = MinuteX(m);
        dc.MoveTo(x, ChartTop());
        dc.LineTo(x, Baseline() + 3);
    }
    for (int decade : kDecades) {
        const int y = Baseline() - LevelHeight(decade);
        dc.MoveTo(m_nMarginLeft - 3, y);
        dc.LineTo(ChartRight(), y);
    }

    dc.SetBkColor(DialogBackground());
    const plat::Font labelFont = platform().graphics().CreateFont({u"Arial", 8, 700});
    {
        const plat::Selection fontSelection = dc.Select(labelFont);
        for (int m = 0; m <= m_nMaxMinutes; m += step) {
            const int x = MinuteX(m);
            dc.SetTextColor(kLabelColor);
            dc.DrawText(NumberText(m), {x - 5, Baseline() + 3, x + 5, Baseline() + 13},
                        plat::kDtCenter | plat::kDtTop);
        }
        for (int decade : kDecades) {
            const int y = Baseline() - LevelHeight(decade);
            dc.SetTextColor(kLabelColor);
            dc.DrawText(NumberText(decade), {1, y - 3, 19, y + 10}, plat::kDtRight | plat::kDtTop);
        }

        ReportCaptureFailure();
    }
    dc.SetBkColor(entryBackground);
}

void COrvaneDlg::DrawScopeBox(const plat::Brush& black) {
    plat::Surface& dc = *m_pDC;
    const plat::Selection brushSelection = dc.Select(black);
    // The dark red outline's rectangle, filled with the same black, covers
    // every pixel of the box inside it: one fill, not two, on every tick.
    dc.SelectPen(m_penDarkRed);
    dc.Rectangle(BoxLeft() - 1, ChartTop() - 1, BoxRight() + 1, Baseline() + 1);
}
