// Implements IniRegistry and its keys.
#include "platform/linux/IniRegistry.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/linux/IniValues.h"

namespace lnx {
namespace {

// Larger files are not settings a person wrote; reading stops here.
constexpr std::size_t kMaxFileBytes = 1 << 20;

class IniKey : public plat::RegistryKey {
public:
    explicit IniKey(IniValues values) : values_(std::move(values)) {}

    bool QueryValue(const plat::WString& name, void* buffer, std::uint32_t& size) override {
        const auto found = values_.find(FoldName(name));
        if (found == values_.end()) return false;
        const std::vector<std::uint8_t>& bytes = found->second;
        const auto dataSize = static_cast<std::uint32_t>(bytes.size());
        // Without a buffer only the size is reported; a buffer too small
        // takes nothing (ERROR_MORE_DATA).
        if (buffer == nullptr) {
            size = dataSize;
            return true;
        }
        if (dataSize > size) return false;
        std::memcpy(buffer, bytes.data(), bytes.size());
        size = dataSize;
        return true;
    }

private:
    IniValues values_;
};

// Maker and program from "Software\Maker\Program", ASCII only as paths go.
bool SplitKeyPath(const plat::WString& path, std::string& maker, std::string& program) {
    std::vector<std::string> parts(1);
    for (char16_t c : path) {
        if (c == u'\\') {
            parts.emplace_back();
            continue;
        }
        if (c < 0x20 || c > 0x7E || c == u'/') return false;
        parts.back().push_back(static_cast<char>(c));
    }
    if (parts.size() != 3 || parts[1].empty() || parts[2].empty() || parts[1] == "." ||
        parts[1] == ".." || parts[2] == "." || parts[2] == "..")
        return false;
    for (char& c : parts[0]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (parts[0] != "software") return false;
    maker = parts[1];
    program = parts[2];
    return true;
}

}  // namespace

std::string ConfigDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
    return {};
}

std::unique_ptr<plat::RegistryKey> IniRegistry::OpenCurrentUserKey(const plat::WString& path) {
    std::string maker;
    std::string program;
    if (directory_.empty() || !SplitKeyPath(path, maker, program)) return nullptr;
    std::ifstream file(directory_ + "/" + maker + "/" + program + ".conf", std::ios::binary);
    if (!file) return nullptr;
    std::string text(kMaxFileBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) return nullptr;
    text.resize(static_cast<std::size_t>(file.gcount()));
    return std::make_unique<IniKey>(ParseIniValues(text));
}

}  // namespace lnx
