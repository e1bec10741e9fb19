// Implements plat::Files on CreateFileW, WriteFile, MoveFileExW and
// DeleteFileW, with the system's own wording of a failure (FormatMessageW in
// the user's language), and plat::Workers on CreateThread. Neither keeps
// state of its own; both may be used from any thread.
#pragma once

#include "platform/Files.h"
#include "platform/Worker.h"

namespace plat::win32 {

class Win32Files final : public Files {
public:
    std::unique_ptr<OutputFile> Create(const WString& path, FileError& error) override;
    bool Rename(const WString& from, const WString& to, FileError& error) override;
    bool Remove(const WString& path) override;
};

class Win32Workers final : public Workers {
public:
    std::unique_ptr<Worker> Start(std::function<void()> work) override;
};

}  // namespace plat::win32
