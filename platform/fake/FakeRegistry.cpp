// Implements FakeRegistry and its open keys.
#include "platform/fake/FakeRegistry.h"

#include <cstring>
#include <mutex>

namespace fake {

// Keeps keys and values in nested maps under folded names, inside a Hive that the registry and its
// open keys share. The typed setters encode their data to bytes and pass through SetValue, the one
// place a value is stored. Opening a key hands out an object that holds only the folded path, and
// its queries look the value up in the hive and log the attempt. The hive's mutex guards the maps,
// failure switches, counts and log.
struct FakeRegistry::Hive {
    mutable std::mutex mutex;
    std::map<std::u16string, std::map<std::u16string, Value>> keys;  // folded names
    bool openFails = false;
    std::set<std::u16string> failingQueries;  // folded names
    int openKeys = 0;
    int openCalls = 0;
    std::vector<RegistryQuery> queries;
};

namespace {

// Upper-cases a to z only, so "Run" and "RUN" both become "RUN" while other letters stay as they
// are. Names must pass through here both when stored and when looked up, or the map lookups miss.
std::u16string Fold(const std::u16string& text) {
    std::u16string folded = text;
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

// Holds a path, not a pointer into the map, so a query sees values set after the key was opened.
// Its share of the hive keeps the mutex and counts alive until the destructor has used them.
class FakeRegistryKey : public plat::RegistryKey {
public:
    FakeRegistryKey(std::shared_ptr<FakeRegistry::Hive> hive, std::u16string path)
        : hive_(std::move(hive)), path_(std::move(path)) {}
    // Balances the increment made in OpenCurrentUserKey.
    ~FakeRegistryKey() override {
        std::lock_guard lock(hive_->mutex);
        --hive_->openKeys;
    }
    FakeRegistryKey(const FakeRegistryKey&) = delete;
    FakeRegistryKey& operator=(const FakeRegistryKey&) = delete;

    bool QueryValue(const plat::WString& name, void* buffer, std::uint32_t& size) override {
        std::lock_guard lock(hive_->mutex);
        // The offered size is copied first because Query overwrites size with the data's length on
        // success.
        RegistryQuery query{name, size, false};
        const bool ok = Query(name, buffer, size);
        query.succeeded = ok;
        hive_->queries.push_back(query);
        return ok;
    }

private:
    // Runs with the mutex already held by QueryValue and must not lock it again, since std::mutex
    // is not recursive. On failure both buffer and size are left untouched. For a 4-byte value, an
    // offered size of 2 fails, while 8 copies 4 bytes and sets size to 4.
    bool Query(const plat::WString& name, void* buffer, std::uint32_t& size) {
        const std::u16string folded = Fold(name);
        if (hive_->failingQueries.count(folded) != 0) return false;
        const auto key = hive_->keys.find(path_);
        if (key == hive_->keys.end()) return false;
        const auto value = key->second.find(folded);
        if (value == key->second.end()) return false;
        const std::vector<std::uint8_t>& bytes = value->second.bytes;
        const auto dataSize = static_cast<std::uint32_t>(bytes.size());
        // Without a buffer Windows only reports the size.
        if (buffer == nullptr) {
            size = dataSize;
            return true;
        }
        // ERROR_MORE_DATA: nothing is copied.
        if (dataSize > size) return false;
        // An empty value succeeds with size 0; the test avoids giving memcpy the null pointer an
        // empty vector may return.
        if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
        size = dataSize;
        return true;
    }

    std::shared_ptr<FakeRegistry::Hive> hive_;
    std::u16string path_;
};

}  // namespace

FakeRegistry::FakeRegistry() : hive_(std::make_shared<Hive>()) {}
FakeRegistry::~FakeRegistry() = default;

std::unique_ptr<plat::RegistryKey> FakeRegistry::OpenCurrentUserKey(const plat::WString& path) {
    std::lock_guard lock(hive_->mutex);
    // Counted before the checks, so failed opens are included; openKeys rises only on success.
    ++hive_->openCalls;
    const std::u16string folded = Fold(path);
    if (hive_->openFails || hive_->keys.count(folded) == 0) return nullptr;
    ++hive_->openKeys;
    return std::make_unique<FakeRegistryKey>(hive_, folded);
}

void FakeRegistry::CreateKey(const std::u16string& path) {
    std::lock_guard lock(hive_->mutex);
    // operator[] adds an empty key when there is none and leaves an existing key's values alone.
    hive_->keys[Fold(path)];
}

void FakeRegistry::SetValue(const std::u16string& path, const std::u16string& name,
                            std::uint32_t type, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(hive_->mutex);
    // An existing value of the same folded name is replaced, type and bytes together.
    hive_->keys[Fold(path)][Fold(name)] = Value{type, std::move(bytes)};
}

// Takes no lock itself, because SetValue locks once for each value and holding the mutex here
// would deadlock. A refused write still counts as a call.
bool FakeRegistry::WriteCurrentUserValues(const plat::WString& path,
                                          const std::vector<plat::StoredValue>& values) {
    ++writeCalls_;
    if (writeFails_) return false;
    for (const plat::StoredValue& value : values) {
        if (value.isText) {
            SetString(path, value.name, value.text, true);
        } else {
            SetDword(path, value.name, value.number);
        }
    }
    return true;
}

// Stores the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void FakeRegistry::SetDword(const std::u16string& path, const std::u16string& name,
                            std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    SetValue(path, name, kRegDword, std::move(bytes));
}

void FakeRegistry::SetString(const std::u16string& path, const std::u16string& name,
                             const std::u16string& textWithoutTerminator, bool withTerminator) {
    std::vector<std::uint8_t> bytes;
    // Each UTF-16 unit gives two bytes, low one first, so "A" is 41 00, or four bytes once
    // terminated.
    for (char16_t c : textWithoutTerminator) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (withTerminator) bytes.insert(bytes.end(), {0, 0});
    SetValue(path, name, kRegSz, std::move(bytes));
}

void FakeRegistry::SetBinary(const std::u16string& path, const std::u16string& name,
                             std::vector<std::uint8_t> bytes) {
    SetValue(path, name, kRegBinary, std::move(bytes));
}

void FakeRegistry::SetOpenFails(bool fails) {
    std::lock_guard lock(hive_->mutex);
    hive_->openFails = fails;
}

// The name alone is matched, so the failure applies under every key path, and it may be set before
// the value exists.
void FakeRegistry::SetQueryFails(const std::u16string& name, bool fails) {
    std::lock_guard lock(hive_->mutex);
    if (fails)
        hive_->failingQueries.insert(Fold(name));
    else
        hive_->failingQueries.erase(Fold(name));
}

int FakeRegistry::OpenKeys() const {
    std::lock_guard lock(hive_->mutex);
    return hive_->openKeys;
}

int FakeRegistry::OpenCalls() const {
    std::lock_guard lock(hive_->mutex);
    return hive_->openCalls;
}

// Gives names as the caller spelt them, in query order, with repeats and failed queries included.
std::vector<std::u16string> FakeRegistry::QueriedNames() const {
    std::lock_guard lock(hive_->mutex);
    std::vector<std::u16string> names;
    for (const RegistryQuery& q : hive_->queries) names.push_back(q.name);
    return names;
}

// Returns a copy, so the caller can read it without the lock while open keys go on logging.
std::vector<RegistryQuery> FakeRegistry::Queries() const {
    std::lock_guard lock(hive_->mutex);
    return hive_->queries;
}

}  // namespace fake
