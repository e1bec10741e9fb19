// The name the save dialog suggests for a recording: the program's name and
// the minute the recording started, so the files of a day sort by time;
// the types the dialog lists; and the rules that make the name chosen and
// the type of the file agree.
#pragma once

#include <vector>

#include "capture/SaveFormat.h"
#include "clock/DateTime.h"
#include "platform/Types.h"
#include "platform/Window.h"

// "Orvane-20261217-1430.wav" for a start at 2026-12-17 14:30, with the
// extension of the type; "Orvane.wav" when the start moment cannot be
// converted.
plat::WString SuggestedFileName(const CDateTime& start, SaveFormat type = SaveFormat::Wav);

// The last part of a path, after its last '\' or '/': what a notice names.
plat::WString FileNameOf(const plat::WString& path);

// The save dialog's list, in the order of kSaveFormats.
std::vector<plat::SaveFileType> SaveFileTypes();

// A name chosen in the save dialog and the type it is written as.
struct ChosenSave {
    plat::WString path;
    SaveFormat type = SaveFormat::Wav;
};
// A name that ends in a known extension (any case) is written as that type
// and kept as it is, whatever type the list showed; any other name gets the
// extension of the type chosen in the list (typeIndex, as SaveFileTypes
// lists them).
ChosenSave ResolveSaveChoice(const plat::WString& path, std::size_t typeIndex);

// The tags of a recording that started then: TITLE "Orvane 2026-12-17
// 14:30" and DATE "2026-12-17"; none when the start cannot be converted.
SaveTags RecordingTags(const CDateTime& start);
