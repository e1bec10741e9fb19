// Reads the stored settings once, at dialog initialisation.
#include "app/OrvaneDlg.h"
#include "app/StoredSettings.h"

namespace {
// Decodes raw registry bytes into numbers and text, and hands the results to the dialog's members
// and helpers. The three load methods open the key for themselves, so none needs another to have
// run first. A number or ring time that cannot be read leaves its member as it was. The two
// decoders are also used for the speaker display's memory.
constexpr std::uint32_t kNumberBytes = 4;
// Room for ten UTF-16 units; a time such as 12:30 with its closing zero takes six.
constexpr std::uint32_t kTimeBytes = 20;
}  // namespace

std::int32_t NumberFromBytes(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t value = 0;
    // Bytes 2C 01 give 0x2C + 1 * 256 = 300; no bytes at all give 0.
    for (std::size_t i = 0; i < size && i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

plat::WString TextFromBytes(const std::uint8_t* bytes, std::size_t size) {
    plat::WString text;
    // Testing i + 1 drops an odd last byte: five bytes yield at most two characters.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

void COrvaneDlg::LoadSettings() {
    std::unique_ptr<plat::RegistryKey> key = platform().registry().OpenCurrentUserKey(kSettingsKey);
    if (key == nullptr) return;

    auto readNumber = [&](const char16_t* name, std::int32_t& out) {
        std::uint8_t data[kNumberBytes] = {};
        std::uint32_t size = sizeof data;
        if (!key->QueryValue(name, data, size)) return false;
        out = NumberFromBytes(data, size);
        return true;
    };
    auto readTime = [&](const char16_t* name, plat::WString& out) {
        std::uint8_t data[kTimeBytes] = {};
        std::uint32_t size = sizeof data;
        if (!key->QueryValue(name, data, size)) return;
        out = TextFromBytes(data, size);
    };

    std::int32_t number = 0;
    // Out-of-range numbers are pulled in, not refused: 300 becomes 120 and 0 becomes 5.
    if (readNumber(u"MaxTimeLength", number)) m_nMaxMinutes = ClampMaxMinutes(number);
    if (readNumber(u"WaveAmp", number)) m_nWaveAmp = ClampWaveAmp(number);
    // Just the number 1 turns this off; 0, 2 or a missing value leave it alone.
    if (readNumber(u"DisableKeyScan", number) && number == 1) m_bKeyScan = false;
    readTime(u"Ring1Time", m_strRing1Time);
    readTime(u"Ring2Time", m_strRing2Time);
    if (readNumber(u"KeepCopy", number)) m_copies.SetKeepCopy(number != 0);
    plat::WString saveFormat;
    readTime(u"SaveFormat", saveFormat);
    // Runs even when nothing was read, and then gets the empty text.
    m_saves.ReadType(saveFormat);
    m_input.Load(*key);
}

void COrvaneDlg::LoadSpeakerSettings() {
    std::unique_ptr<plat::RegistryKey> key = platform().registry().OpenCurrentUserKey(kSettingsKey);
    if (key == nullptr) return;
    SpeakerMemory memory;
    ReadSpeakerMemory(*key, memory);
    m_speaker.SetMemory(memory);
}

void COrvaneDlg::LoadNetworkViewSettings() {
    NetworkViewSettings settings;
    std::unique_ptr<plat::RegistryKey> key = platform().registry().OpenCurrentUserKey(kSettingsKey);
    if (key != nullptr) ReadNetworkViewSettings(*key, settings);
    // Start is called without a key too, with the settings' defaults.
    m_network.Start(settings);
}
