// The loudness history, drawn column by column as the recording grows, and
// the live waveform box beside it.
#include <cstddef>
#include <utility>
#include <vector>

#include "app/OrvaneDlg.h"
#include "view/FastBins.h"
#include "view/HistoryBins.h"
#include "view/LevelScale.h"

// Draws what was captured since the last call: bins the samples between m_nDrawnBytes and the
// current block start, draws their columns over what is already there, then moves m_nDrawnBytes
// up. Unless a recording is running it returns early and leaves m_nDrawnBytes alone.
void COrvaneDlg::DrawHistory() {
    if (m_pRecorder == nullptr || m_pCapture->m_bRecording != 1) return;
    const CSoundRecorder::CSoundCapture& c = *m_pCapture;
    const auto bytesPerSample = static_cast<std::uint32_t>(c.m_nBytesPerSample);
    const std::int32_t columnLength = ColumnLength(c.m_nSampleRate, c.m_nSeconds);
    // Zero when rate times seconds is below 500; the column divisions further down would then
    // divide by zero.
    if (columnLength <= 0) return;
    const auto* samples = reinterpret_cast<const std::int16_t*>(c.m_pSamples.get());
    const auto drawnBytes = static_cast<std::uint32_t>(m_nDrawnBytes);

    ColumnBins bins;
    const std::uint32_t first = drawnBytes / bytesPerSample;
    const std::uint32_t end = c.m_nBlockStart / bytesPerSample;
    const std::uint32_t lapIndex = static_cast<std::uint32_t>(m_nLapBytes) / bytesPerSample;
    // Both give the same bins; the summaries spare a repaint from reading
    // every sample of a long recording.
    if (c.m_stretches.Available()) {
        BinFromStretches(samples, c.m_stretches, first, end, m_nLapBytes != 0, lapIndex,
                         columnLength, bins);
    } else {
        BinSamples(samples, first, end, m_nLapBytes != 0, lapIndex, columnLength, bins);
    }

    const auto length = static_cast<std::uint32_t>(columnLength);
    // At 8000 samples a second, 60 seconds and 2 bytes a sample, a column holds 960 samples, so
    // byte 4800 falls in column 2.
    const int firstColumn = static_cast<int>(drawnBytes / length / bytesPerSample);
    // An empty block taken when the buffer is exactly full puts the block
    // start at the very end, one column past the last.
    int lastColumn = static_cast<int>(c.m_nBlockStart / length / bytesPerSample);
    if (lastColumn > kColumnCount - 1) lastColumn = kColumnCount - 1;

    plat::Surface& dc = *m_pDC;
    for (int j = firstColumn; j <= lastColumn; ++j) {
        const int peakHeight = LevelHeight(bins.peak[j]);
        const int meanHeight = LevelHeight(bins.Mean(j));
        const int x = m_nMarginLeft + j;
        dc.SelectPen(m_penGreen);
        dc.MoveTo(x, Baseline() - 1);
        dc.LineTo(x, Baseline() - peakHeight);
        // Drawn after the green, so the part between mean and peak ends up orange.
        dc.SelectPen(m_penOrange);
        dc.MoveTo(x, Baseline() - meanHeight);
        dc.LineTo(x, Baseline() - peakHeight);
        bool marked = m_marks[j] == 1;
        // The first column of this pass takes a pending request; m_marks keeps it so that a full
        // redraw can draw the line again.
        if (m_bMarkRequest) {
            m_bMarkRequest = false;
            m_marks[j] = 1;
            marked = true;
        }
        if (marked) {
            dc.SelectPen(m_penWhite);
            dc.MoveTo(x, ChartTop());
            dc.LineTo(x, Baseline() - peakHeight);
        }
    }

    DrawWaveform(drawnBytes);
    m_nDrawnBytes = static_cast<std::int32_t>(c.m_nBlockStart);
}

void COrvaneDlg::DrawWaveform(std::uint32_t entryBytes) {
    const CSoundRecorder::CSoundCapture& c = *m_pCapture;
    const auto* samples = reinterpret_cast<const std::int16_t*>(c.m_pSamples.get());
    const std::uint32_t sampleCount =
        c.m_nCapacity / static_cast<std::uint32_t>(c.m_nBytesPerSample);
    const std::uint32_t w = entryBytes / static_cast<std::uint32_t>(c.m_nBytesPerSample);
    // Past the end of the buffer the box shows silence.
    auto height = [&](std::uint32_t index) {
        const std::int32_t s = index < sampleCount ? samples[index] : 0;
        // Silence sits at mid-height, 75 of 150; the clamp to 1..149 keeps loud samples inside the
        // outline.
        std::int32_t y = s / m_nWaveAmp + m_nGraphHeight / 2;
        if (y >= m_nGraphHeight) y = m_nGraphHeight - 1;
        if (y <= 0) y = 1;
        return y;
    };
    // With DrawFrame's 10 and 110 this gives 99 segments from 100 points, three samples apart.
    const int segments = m_nScopeOuter - m_nScopeInner - 1;
    std::vector<std::int32_t> wave;
    wave.reserve(static_cast<std::size_t>(segments) + 1);
    for (int k = 0; k <= segments; ++k)
        wave.push_back(height(w + 3u * static_cast<std::uint32_t>(k)));
    // An unchanged trace is left on screen. ForgetDrawnLevel empties m_drawnWave, which never
    // equals a computed trace, so a repainted box is always filled again.
    if (wave == m_drawnWave) return;

    const plat::Brush black = platform().graphics().CreateSolidBrush(plat::Rgb(0, 0, 0));
    // Erases the old trace and leaves the dark red pen selected, so the green one has to be chosen
    // afterwards.
    DrawScopeBox(black);
    plat::Surface& dc = *m_pDC;
    dc.SelectPen(m_penGreen);
    for (int k = 0; k < segments; ++k) {
        dc.MoveTo(BoxLeft() + k, Baseline() - wave[static_cast<std::size_t>(k)]);
        dc.LineTo(BoxLeft() + k + 1, Baseline() - wave[static_cast<std::size_t>(k) + 1]);
    }
    m_drawnWave = std::move(wave);
}

void COrvaneDlg::ForgetDrawnLevel() {
    m_drawnWave.clear();
    m_nDrawnBarWidth = -1;
}

// DrawFrame must come first: it blanks the chart and sets the margins DrawHistory uses. Zeroing
// m_nDrawnBytes then makes DrawHistory bin from the first sample again.
void COrvaneDlg::OnRedraw() {
    DrawFrame();
    m_nDrawnBytes = 0;
    DrawHistory();
}
