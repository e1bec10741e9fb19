// Feeds the stored-settings reader values of any type, size and content,
// and checks that every field comes out as the rules say (the clamps, the
// exact value 1, the text up to its first zero), that the key is closed, and
// that the reader looks at nothing beyond the data a read returned: the
// rest of each buffer it offers is filled with stray bytes and poisoned for
// AddressSanitizer, and the pure helpers get heap copies of exactly the
// bytes they may read.
//
// Input layout (short inputs read as zeros):
//   byte 0        bit 0: no key at all; bit 1: the key exists but cannot be opened
//   per value, in the order the reader asks for them
//   (MaxTimeLength, WaveAmp, DisableKeyScan, Ring1Time, Ring2Time):
//     1 byte      bit 7: the value exists; bit 6: reading it fails; bits 0-5: data size
//     1 byte      the value's registry type, which the reader must not care about
//     size bytes  its data
//   the rest      stray bytes for the unused part of the reader's buffers
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/OrvaneDlg.h"
#include "app/StoredSettings.h"
#include "platform/fake/FakePlatform.h"

namespace {

constexpr char16_t kKey[] = u"Software\\VARN2012\\Orvane";
constexpr int kValueCount = 5;
const char16_t* const kNames[kValueCount] = {u"MaxTimeLength", u"WaveAmp", u"DisableKeyScan",
                                             u"Ring1Time", u"Ring2Time"};
const std::uint32_t kBufferSizes[kValueCount] = {4, 4, 4, 20, 20};

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "settings fuzzer: %s\n", what);
    std::abort();
}

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    std::uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t taken = count < left_ ? count : left_;
        std::vector<std::uint8_t> bytes(data_, data_ + taken);
        data_ += taken;
        left_ -= taken;
        return bytes;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(left_); }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

struct StoredValue {
    bool exists = false;
    bool readFails = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct Stored {
    bool noKey = false;
    bool openFails = false;
    StoredValue values[kValueCount];
    std::vector<std::uint8_t> stray;
};

Stored Parse(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    Stored stored;
    const std::uint8_t flags = in.Byte();
    stored.noKey = (flags & 1) != 0;
    stored.openFails = (flags & 2) != 0;
    for (StoredValue& value : stored.values) {
        const std::uint8_t header = in.Byte();
        value.exists = (header & 0x80) != 0;
        value.readFails = (header & 0x40) != 0;
        value.type = in.Byte();
        value.data = in.Bytes(header & 0x3F);
    }
    stored.stray = in.Rest();
    return stored;
}

// The rules, written out apart from the program's own helpers.
std::int32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < count && i < 4; ++i)
        n |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(n);
}

plat::WString TextUpToZero(const std::vector<std::uint8_t>& bytes) {
    plat::WString text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// What the fields hold before the read: values no read can produce, so a
// field the reader must leave alone is seen to be left alone.
struct Settings {
    std::int32_t minutes = -15;
    std::int32_t waveAmp = -100;
    bool keyScan = true;
    plat::WString ring1 = u"untouched first alarm";
    plat::WString ring2 = u"untouched second alarm";
};

Settings Expected(const Stored& stored) {
    Settings s;
    if (stored.noKey || stored.openFails) return s;
    auto readable = [&](int i) {
        const StoredValue& v = stored.values[i];
        return v.exists && !v.readFails && v.data.size() <= kBufferSizes[i];
    };
    auto number = [&](int i) {
        return LittleEndian(stored.values[i].data, stored.values[i].data.size());
    };
    if (readable(0)) {
        const std::int32_t n = number(0);
        s.minutes = n > 120 ? 120 : n < 5 ? 5 : n;
    }
    if (readable(1)) {
        const std::int32_t n = number(1);
        s.waveAmp = n > 400 ? 400 : n < 1 ? 1 : n;
    }
    if (readable(2) && number(2) == 1) s.keyScan = false;
    if (readable(3)) s.ring1 = TextUpToZero(stored.values[3].data);
    if (readable(4)) s.ring2 = TextUpToZero(stored.values[4].data);
    return s;
}

// A key that hands the reader exactly the bytes stored and makes the rest
// of its buffer both wrong and untouchable.
class GuardedKey : public plat::RegistryKey {
public:
    GuardedKey(std::unique_ptr<plat::RegistryKey> inner, const std::vector<std::uint8_t>& stray)
        : inner_(std::move(inner)), stray_(stray) {}

    bool QueryValue(const plat::WString& name, void* buffer, std::uint32_t& size) override {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        const std::uint32_t offered = size;
        for (std::uint32_t i = 0; i < offered; ++i) {
            bytes[i] =
                stray_.empty() ? 0x5A : static_cast<std::uint8_t>(stray_[i % stray_.size()] | 1);
        }
        const bool ok = inner_->QueryValue(name, buffer, size);
        Check(!ok || size <= offered, "the registry returned more than the buffer holds");
        // The reader's own stack frame clears this poison when it returns.
        const std::uint32_t valid = ok ? size : 0;
        ASAN_POISON_MEMORY_REGION(bytes + valid, offered - valid);
        return ok;
    }

private:
    std::unique_ptr<plat::RegistryKey> inner_;
    const std::vector<std::uint8_t>& stray_;
};

class GuardedRegistry : public plat::Registry {
public:
    explicit GuardedRegistry(const std::vector<std::uint8_t>& stray) : stray_(stray) {}
    std::unique_ptr<plat::RegistryKey> OpenCurrentUserKey(const plat::WString& path) override {
        std::unique_ptr<plat::RegistryKey> key = stored.OpenCurrentUserKey(path);
        if (key == nullptr) return nullptr;
        return std::make_unique<GuardedKey>(std::move(key), stray_);
    }
    fake::FakeRegistry stored;

private:
    const std::vector<std::uint8_t>& stray_;
};

class GuardedPlatform : public fake::FakePlatform {
public:
    explicit GuardedPlatform(const std::vector<std::uint8_t>& stray) : guarded(stray) {}
    plat::Registry& registry() override { return guarded; }
    GuardedRegistry guarded;
};

void CheckDialog(const Stored& stored) {
    GuardedPlatform platform(stored.stray);
    fake::FakeRegistry& registry = platform.guarded.stored;
    registry.SetOpenFails(stored.openFails);
    if (!stored.noKey) {
        registry.CreateKey(kKey);
        for (int i = 0; i < kValueCount; ++i) {
            const StoredValue& v = stored.values[i];
            if (v.exists) registry.SetValue(kKey, kNames[i], v.type, v.data);
            registry.SetQueryFails(kNames[i], v.readFails);
        }
    }

    COrvaneDlg dialog(platform);
    const Settings before;
    dialog.m_nMaxMinutes = before.minutes;
    dialog.m_nWaveAmp = before.waveAmp;
    dialog.m_bKeyScan = before.keyScan;
    dialog.m_strRing1Time = before.ring1;
    dialog.m_strRing2Time = before.ring2;
    dialog.LoadSettings();

    const Settings expected = Expected(stored);
    if (dialog.m_nMaxMinutes != before.minutes) {
        Check(dialog.m_nMaxMinutes >= 5 && dialog.m_nMaxMinutes <= 120, "minutes outside 5..120");
    }
    if (dialog.m_nWaveAmp != before.waveAmp) {
        Check(dialog.m_nWaveAmp >= 1 && dialog.m_nWaveAmp <= 400,
              "waveform divisor outside 1..400");
    }
    if (dialog.m_strRing1Time != before.ring1)
        Check(dialog.m_strRing1Time.size() <= 10, "first alarm over 20 bytes");
    if (dialog.m_strRing2Time != before.ring2)
        Check(dialog.m_strRing2Time.size() <= 10, "second alarm over 20 bytes");
    Check(dialog.m_nMaxMinutes == expected.minutes, "minutes");
    Check(dialog.m_nWaveAmp == expected.waveAmp, "waveform divisor");
    Check(dialog.m_bKeyScan == expected.keyScan, "hot-key scan");
    Check(dialog.m_strRing1Time == expected.ring1, "first alarm time");
    Check(dialog.m_strRing2Time == expected.ring2, "second alarm time");
    Check(registry.OpenKeys() == 0, "the key was left open");

    // Each value is asked for once, in order, with the buffer its kind needs.
    const std::vector<fake::RegistryQuery> queries = registry.Queries();
    const bool opened = !stored.noKey && !stored.openFails;
    // Then the parts' own settings, which the five never depend on: the
    // copy's, the save's type and the input chosen.
    const auto five = static_cast<std::size_t>(kValueCount);
    Check(queries.size() == (opened ? five + 3 : 0u), "number of reads");
    for (std::size_t i = 0; i < queries.size() && i < five; ++i) {
        Check(queries[i].name == kNames[i], "order of reads");
        Check(queries[i].bufferSize == kBufferSizes[i], "buffer offered");
    }
    if (opened) {
        Check(queries[five].name == u"KeepCopy", "the copy's setting read last");
        Check(queries[five].bufferSize == 4, "buffer offered for the copy's setting");
        Check(queries[five + 1].name == u"SaveFormat", "the save's type read after it");
        Check(queries[five + 2].name == u"InputDevice", "the input chosen read last");
    }
}

std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    for (std::size_t i = 0; i < size; ++i) copy[i] = data[i];
    return copy;
}

void CheckHelpers(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (std::size_t n = 0; n <= size && n <= 8; ++n) {
        const auto copy = ExactCopy(data, n);
        Check(NumberFromBytes(copy.get(), n) == LittleEndian(bytes, n), "NumberFromBytes");
    }
    const auto copy = ExactCopy(data, size);
    Check(TextFromBytes(copy.get(), size) == TextUpToZero(bytes), "TextFromBytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckDialog(Parse(data, size));
    CheckHelpers(data, size);
    return 0;
}
