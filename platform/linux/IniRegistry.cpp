// Implements IniRegistry and its keys.
#include "platform/linux/IniRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/linux/IniValues.h"
#include "platform/linux/UnicodeText.h"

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

namespace {

// A value as a line of the file holds it: numbers in decimal, signed as
// the program reads them back; texts in double quotes, which they cannot
// hold themselves, nor line ends.
std::string IniValueText(const plat::StoredValue& value) {
    if (!value.isText) return std::to_string(static_cast<std::int32_t>(value.number));
    std::string text;
    for (char c : Utf8FromUtf16(value.text)) {
        if (c != '"' && c != '\n' && c != '\r') text.push_back(c);
    }
    return "\"" + text + "\"";
}

bool ReadWhole(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return errno == ENOENT;
    text.assign(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return false;
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A file too large to read whole is not rewritten from its first part.
    return text.size() < kMaxFileBytes;
}

// Writes text into a new file at name, readable by the user alone when
// keepPrivate, whatever the umask; false when it is not all written.
bool WriteNewFile(const std::string& name, const std::string& text, bool keepPrivate) {
    ::unlink(name.c_str());
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          keepPrivate ? 0600 : 0666);
    if (fd < 0) return false;
    bool written = !keepPrivate || ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0 && written;
}

}  // namespace

bool IniRegistry::WriteCurrentUserValues(const plat::WString& path,
                                         const std::vector<plat::StoredValue>& values) {
    std::string maker;
    std::string program;
    if (directory_.empty() || !SplitKeyPath(path, maker, program)) return false;
    const std::string folder = directory_ + "/" + maker;
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    std::string file = folder + "/" + program + ".conf";
    // A settings file that links elsewhere is updated where it lies, and
    // the link stays.
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char* target = ::realpath(file.c_str(), nullptr);
        if (target == nullptr) return false;
        file = target;
        std::free(target);
    }
    std::string text;
    if (!ReadWhole(file, text)) return false;
    IniAssignments assignments;
    for (const plat::StoredValue& value : values) {
        const std::string name = Utf8FromUtf16(value.name);
        if (name.empty() || name.find_first_of("=[;#\n\r") != std::string::npos) return false;
        assignments.emplace_back(name, IniValueText(value));
    }
    const std::string updated = SetIniValues(text, assignments);
    const std::string temporary = file + ".new";
    // A file that holds a secret is the user's alone, from the first secret
    // written on; so is one that was already kept private.
    bool keepPrivate = std::any_of(values.begin(), values.end(),
                                   [](const plat::StoredValue& value) { return value.isPrivate; });
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && (old.st_mode & 077) == 0) keepPrivate = true;
    if (!WriteNewFile(temporary, updated, keepPrivate)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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
