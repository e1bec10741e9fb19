// An in-memory current-user hive: keys and typed values a test sets up,
// read back with RegQueryValueExW's size rules, with open keys counted and
// every query recorded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace fake {

// Registry value types, as Windows numbers them.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryQuery {
    std::u16string name;
    std::uint32_t bufferSize = 0;  // size offered by the caller
    bool succeeded = false;
};

class FakeRegistry : public plat::Registry {
public:
    FakeRegistry();
    ~FakeRegistry() override;
    FakeRegistry(const FakeRegistry&) = delete;
    FakeRegistry& operator=(const FakeRegistry&) = delete;

    // Null when the key is missing or opening is made to fail.
    std::unique_ptr<plat::RegistryKey> OpenCurrentUserKey(const plat::WString& path) override;
    // Stores each value as SetDword or SetString would; fails, storing
    // nothing, while writes are made to fail.
    bool WriteCurrentUserValues(const plat::WString& path,
                                const std::vector<plat::StoredValue>& values) override;

    // Key paths and value names compare without regard to ASCII case, as in
    // Windows. Setting a value creates its key.
    void CreateKey(const std::u16string& path);
    void SetDword(const std::u16string& path, const std::u16string& name, std::uint32_t value);
    // Little-endian UTF-16; withTerminator appends the two zero bytes that
    // a well-formed REG_SZ carries, false stores the text without them.
    void SetString(const std::u16string& path, const std::u16string& name,
                   const std::u16string& textWithoutTerminator, bool withTerminator = true);
    void SetBinary(const std::u16string& path, const std::u16string& name,
                   std::vector<std::uint8_t> bytes);
    void SetValue(const std::u16string& path, const std::u16string& name, std::uint32_t type,
                  std::vector<std::uint8_t> bytes);
    void SetOpenFails(bool fails);
    void SetWriteFails(bool fails) { writeFails_ = fails; }
    int WriteCalls() const { return writeCalls_; }
    void SetQueryFails(const std::u16string& name, bool fails);

    // Keys opened and not yet closed.
    int OpenKeys() const;
    int OpenCalls() const;
    std::vector<std::u16string> QueriedNames() const;
    std::vector<RegistryQuery> Queries() const;

    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Hive;  // shared with the open keys, which may outlive nothing

private:
    std::shared_ptr<Hive> hive_;
    bool writeFails_ = false;
    int writeCalls_ = 0;
};

}  // namespace fake
