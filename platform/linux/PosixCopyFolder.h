// The copy folder on Linux: $XDG_STATE_HOME/VARN2012/Orvane/ (the state
// folder defaults to ~/.local/state). Each level the program adds is made
// 0700; the last two are opened without following a link and must belong
// to the user, or the folder is refused. Every later call goes through the
// folder's own descriptor (openat, renameat2, unlinkat, fstatvfs), so a
// name swapped for a link after the check changes nothing. Copies are
// made 0600 with O_EXCL and O_NOFOLLOW and held with an advisory lock
// (flock), which a process loses only by closing the file or ending.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/CopyFolder.h"

namespace lnx {

class PosixCopyFolder final : public plat::CopyFolder {
public:
    // stateHome: $XDG_STATE_HOME as set (empty: not set); home: $HOME.
    PosixCopyFolder(std::string stateHome, std::string home);
    // The folder as the environment names it.
    static std::unique_ptr<PosixCopyFolder> FromEnvironment();
    ~PosixCopyFolder() override;
    PosixCopyFolder(const PosixCopyFolder&) = delete;
    PosixCopyFolder& operator=(const PosixCopyFolder&) = delete;

    bool Prepare(plat::FileError& error) override;
    plat::WString Path() const override;
    std::vector<plat::WString> Names() override;
    std::unique_ptr<plat::OpenCopy> Create(const plat::WString& name,
                                           plat::FileError& error) override;
    std::unique_ptr<plat::OpenCopy> Open(const plat::WString& name,
                                         plat::CopyOpenError& error) override;
    bool Remove(const plat::WString& name) override;
    bool FreeBytes(std::uint64_t& bytes, plat::FileError& error) override;
    std::uint32_t ProcessId() const override;

private:
    int Folder() const;

    std::string base_;
    mutable std::mutex mutex_;
    int folder_ = -1;
};

}  // namespace lnx
