// The name the save dialog suggests for a recording: the program's name and
// the minute the recording started, so the files of a day sort by time.
#pragma once

#include "clock/DateTime.h"
#include "platform/Types.h"

// "Orvane-20261217-1430.wav" for a start at 2026-12-17 14:30; "Orvane.wav"
// when the start moment cannot be converted.
plat::WString SuggestedFileName(const CDateTime& start);

// The last part of a path, after its last '\' or '/': what a notice names.
plat::WString FileNameOf(const plat::WString& path);
