// The registry reads of the program answered from a settings file: the
// key Software\<Maker>\<Program> is the file <config>/<Maker>/<Program>.conf,
// where <config> is $XDG_CONFIG_HOME or ~/.config. Values come back with
// RegQueryValueExW's size rules. A missing or unreadable file is a missing
// key, so the program keeps its defaults.
#pragma once

#include <memory>
#include <string>

#include "platform/Services.h"

namespace lnx {

// $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config; empty
// when neither is known.
std::string ConfigDirectory();

class IniRegistry : public plat::Registry {
public:
    explicit IniRegistry(std::string configDirectory) : directory_(std::move(configDirectory)) {}
    // The file is read when the key is opened, as the program reads its
    // settings once at start.
    std::unique_ptr<plat::RegistryKey> OpenCurrentUserKey(const plat::WString& path) override;
    // Rewrites the file with the values set, every other line kept: written
    // beside it and renamed over it, so it is whole or untouched. The
    // folder is made when missing.
    bool WriteCurrentUserValues(const plat::WString& path,
                                const std::vector<plat::StoredValue>& values) override;

private:
    std::string directory_;
};

}  // namespace lnx
