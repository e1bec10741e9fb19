// The copy folder on Windows: %LOCALAPPDATA%\VARN2012\Orvane\, below the
// user's own profile. Each level the program adds is made where missing; a
// level that is a reparse point (a link or junction) is refused. Copies
// are made with CREATE_NEW and FILE_FLAG_OPEN_REPARSE_POINT, and held by
// their own handle, which lets others only read (no write, no delete), so
// that a second instance finds a live copy held by its sharing violation.
#pragma once

#include "platform/CopyFolder.h"

namespace plat::win32 {

class Win32CopyFolder final : public CopyFolder {
public:
    bool Prepare(FileError& error) override;
    WString Path() const override { return path_; }
    std::vector<WString> Names() override;
    std::unique_ptr<OpenCopy> Create(const WString& name, FileError& error) override;
    std::unique_ptr<OpenCopy> Open(const WString& name, CopyOpenError& error) override;
    bool Remove(const WString& name) override;
    bool FreeBytes(std::uint64_t& bytes, FileError& error) override;
    std::uint32_t ProcessId() const override;

private:
    // Set once by Prepare, on the user-interface thread, before any worker
    // is started; read-only after.
    WString path_;
    bool ready_ = false;
};

}  // namespace plat::win32
