// Implements plat::Files on CreateFileW (CREATE_NEW, never through a
// link), WriteFile, FlushFileBuffers, MoveFileExW (write-through) and
// DeleteFileW, with the system's own wording of a failure (FormatMessageW
// in the user's language). A name too long for the plain form goes in the
// \\?\ form. Keeps no state of its own; may be used from any thread.
#pragma once

#include "platform/Files.h"

namespace plat::win32 {

class Win32Files final : public Files {
public:
    WString FolderOf(const WString& path) const override;
    std::unique_ptr<OutputFile> CreateNew(const WString& path, FileError& error) override;
    bool Rename(const WString& from, const WString& to, FileError& error) override;
    // The rename was written through already: nothing is left to flush.
    bool FlushFolder(const WString& folder, FileError& error) override;
    bool Remove(const WString& path) override;
};

// The name as the file functions take it: as it is while it fits in
// MAX_PATH, else made whole and given the \\?\ form (\\?\C:\...,
// \\?\UNC\server\share\...), which lifts the limit.
WString SystemPath(const WString& path);

// The system's reason for the last error (GetLastError), in the user's
// language, without the line break it ends with.
FileError LastError();

}  // namespace plat::win32
