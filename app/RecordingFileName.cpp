// Builds the suggested file name of a recording.
#include "app/RecordingFileName.h"

#include <cstdio>

// Converts the start to local time and formats it zero-padded down to the minute, so two
// recordings begun within one minute get the same suggestion.
plat::WString RecordingFileName(const CDateTime& start) {
    plat::LocalTime t;
    if (start.m_status != DateTimeStatus::Valid || !start.GetFields(t)) return u"Orvane.wav";
    char name[48];
    std::snprintf(name, sizeof name, "Orvane-%04d%02d%02d-%02d%02d.wav", t.year, t.month, t.day,
                  t.hour, t.minute);
    plat::WString wide;
    for (const char* c = name; *c != '\0'; ++c) wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

plat::WString FileNameOf(const plat::WString& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == plat::WString::npos ? path : path.substr(slash + 1);
}
