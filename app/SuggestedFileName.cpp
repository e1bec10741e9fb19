// Builds the suggested file name of a recording.
#include "app/SuggestedFileName.h"

#include <cstdio>

plat::WString SuggestedFileName(const CDateTime& start) {
    plat::LocalTime t;
    if (start.m_status != DateTimeStatus::Valid || !start.GetFields(t)) return u"Orvane.wav";
    char name[48];
    std::snprintf(name, sizeof name, "Orvane-%04d%02d%02d-%02d%02d.wav", t.year, t.month, t.day,
                  t.hour, t.minute);
    return plat::WidenAscii(name);
}

plat::WString FileNameOf(const plat::WString& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == plat::WString::npos ? path : path.substr(slash + 1);
}
