// Writing a file and putting it into place with the POSIX calls: open
// (exclusive, never through a link), write, fsync, close, rename, fsync of
// the folder and unlink. A failure carries errno and the C library's
// wording of it (in the user's language when the program set its locale,
// as QApplication does). Names travel as UTF-8, the encoding the toolkit
// gives and expects of file names. Keeps no state of its own, so it may be
// used from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace lnx {

class PosixFiles final : public plat::Files {
public:
    plat::WString FolderOf(const plat::WString& path) const override;
    std::unique_ptr<plat::OutputFile> CreateNew(const plat::WString& path,
                                                plat::FileError& error) override;
    bool Rename(const plat::WString& from, const plat::WString& to,
                plat::FileError& error) override;
    bool FlushFolder(const plat::WString& folder, plat::FileError& error) override;
    bool Remove(const plat::WString& path) override;
};

// An output file on a descriptor opened elsewhere (a FIFO, a device),
// which it owns and closes.
std::unique_ptr<plat::OutputFile> AdoptOutputFile(int descriptor);

// The reason for errno's value as the C library words it, as UTF-16.
plat::FileError ErrnoError(int code);

// Writes every byte, at offset when one is given, else at the file's
// position; an interrupted or partial write goes on, and a write that
// takes nothing is a full disk (ENOSPC).
bool WriteAll(int descriptor, const void* data, std::size_t bytes,
              std::optional<std::uint64_t> offset, plat::FileError& error);

}  // namespace lnx
