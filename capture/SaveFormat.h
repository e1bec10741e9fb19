// The file types a recording saves as, their file-name extensions and
// their names in the settings, and the tags an encoded file carries.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/Types.h"

enum class SaveFormat { Wav, Flac, Opus };

constexpr std::array<SaveFormat, 3> kSaveFormats = {SaveFormat::Wav, SaveFormat::Flac,
                                                    SaveFormat::Opus};

// "wav", "flac", "opus": the extension without its dot, and the value of
// the SaveFormat setting.
const char16_t* SaveFormatName(SaveFormat format);
// The setting's value, without regard to case; nothing for any other text.
std::optional<SaveFormat> SaveFormatFromName(const plat::WString& name);
// The type of a file name ending in a known extension (".wav", ".flac",
// ".opus", any case), or nothing.
std::optional<SaveFormat> SaveFormatOfName(const plat::WString& path);

// Vorbis comments of a FLAC or Opus file, in UTF-8.
struct SaveTags {
    std::string title;
    std::string date;
};
