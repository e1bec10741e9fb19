// Builds the suggested file name of a recording, the dialog's types, the
// type and name of what is written, and the recording's tags.
#include "app/SuggestedFileName.h"

#include <cstdio>

namespace {

// Makes the names, type list and tags for saving a recording from its start time and format.
// SaveFileTypes lists the formats in kSaveFormats order, and ResolveSaveChoice relies on that
// order to turn the chosen index back into a format.
plat::WString TypeLabel(SaveFormat type) {
    switch (type) {
        case SaveFormat::Flac:
            return u"FLAC ファイル (*.flac)";
        case SaveFormat::Opus:
            return u"Opus ファイル (*.opus)";
        case SaveFormat::Wav:
            break;
    }
    return u"WAV ファイル (*.wav)";
}

}  // namespace

plat::WString SuggestedFileName(const CDateTime& start, SaveFormat type) {
    const plat::WString extension = plat::WString(u".") + SaveFormatName(type);
    plat::LocalTime t;
    // Without a valid start the name carries no time, just the extension.
    if (start.m_status != DateTimeStatus::Valid || !start.GetFields(t))
        return u"Orvane" + extension;
    char name[48];
    // Zero padding keeps names in time order: month 4, day 5 at 9:07 ends in 0405-0907.
    std::snprintf(name, sizeof name, "Orvane-%04d%02d%02d-%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return plat::WidenAscii(name) + extension;
}

plat::WString FileNameOf(const plat::WString& path) {
    // Accepts both separators; a path ending in one gives an empty name.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == plat::WString::npos ? path : path.substr(slash + 1);
}

std::vector<plat::SaveFileType> SaveFileTypes() {
    std::vector<plat::SaveFileType> types;
    for (SaveFormat type : kSaveFormats) types.push_back({TypeLabel(type), SaveFormatName(type)});
    return types;
}

ChosenSave ResolveSaveChoice(const plat::WString& path, std::size_t typeIndex) {
    // An extension typed by the user wins over the listed type, and the path stays untouched.
    if (const std::optional<SaveFormat> typed = SaveFormatOfName(path)) return {path, *typed};
    // An index past the list falls back to WAV.
    const SaveFormat listed =
        typeIndex < kSaveFormats.size() ? kSaveFormats[typeIndex] : SaveFormat::Wav;
    return {path + u"." + SaveFormatName(listed), listed};
}

SaveTags RecordingTags(const CDateTime& start) {
    plat::LocalTime t;
    // With no valid start, the tags stay empty.
    if (start.m_status != DateTimeStatus::Valid || !start.GetFields(t)) return {};
    char date[16];
    char minute[8];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    std::snprintf(minute, sizeof minute, "%02d:%02d", t.hour, t.minute);
    return {std::string("Orvane ") + date + " " + minute, date};
}
