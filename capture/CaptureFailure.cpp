// The capture failure report: the recorder found no device or no memory at START.
#include "app/OrvaneDlg.h"

void COrvaneDlg::ReportCaptureFailure() {
    if (m_bRunning != 1 || m_pRecorder == nullptr || m_pLevelSource == nullptr) return;
    if (m_pLevelSource->m_bOpened == 1 && m_pLevelSource->m_bAllocated == 1) return;
    // The box runs its own message loop, in which repaints and ticks go on;
    // one box at a time, and none merely because the window was uncovered.
    if (m_bReportShowing || m_bRepainting) return;
    m_bReportShowing = true;
    window().MessageBox(
        u"オーディオ入力のオープン失敗 \n又はメモリ確保失敗です \n音量グラフは表示できません ",
        u"ERROR", plat::kMbIconError);
    m_bReportShowing = false;
}
