// The user's own folder where a recording is copied while it runs, so that
// a crash, a kill or a power cut loses at most its last seconds. Only the
// program's files live there: each is made new, private and without
// following a link, and a running program holds its own copy locked, so
// that another instance never offers, replaces or removes a live copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Files.h"
#include "platform/Types.h"

namespace plat {

// An open copy, held locked by this process until destroyed (an advisory
// lock on Linux, a share mode that lets others read only on Windows).
// Destroying it closes it without a flush.
class OpenCopy {
public:
    virtual ~OpenCopy() = default;
    // Writes the bytes at offset, past the end as well; after a failure
    // part of them may be written.
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes,
                         FileError& error) = 0;
    // Reads up to bytes at offset; read is what the file held there.
    virtual bool ReadAt(std::uint64_t offset, void* data, std::size_t bytes, std::size_t& read,
                        FileError& error) = 0;
    virtual bool Size(std::uint64_t& size, FileError& error) = 0;
    // Waits until the data written is on the disk (fdatasync,
    // FlushFileBuffers).
    virtual bool FlushData(FileError& error) = 0;
    // Gives the open file a new name in its folder, replacing nothing: it
    // stays held under the new name.
    virtual bool RenameTo(const WString& name, FileError& error) = 0;
};

// Why a copy could not be opened: held by a running program, or another
// failure with the system's reason.
struct CopyOpenError {
    bool held = false;
    FileError error;
};

// Safe to use from any thread.
class CopyFolder {
public:
    virtual ~CopyFolder() = default;
    // Creates the folder where missing, private to the user (0700 on
    // Linux), and checks it: a folder that is a link, or that belongs to
    // someone else, is refused with a reason fit to show. Until it has
    // succeeded, nothing below works.
    virtual bool Prepare(FileError& error) = 0;
    // The folder, for the user to be told where the copies are.
    virtual WString Path() const = 0;
    // The names of the plain files in the folder (no links, no folders).
    virtual std::vector<WString> Names() = 0;
    // Makes a new private file (0600) of that name, never one that exists
    // and never through a link, holds it locked, and flushes the folder
    // once so that the name outlives a power cut.
    virtual std::unique_ptr<OpenCopy> Create(const WString& name, FileError& error) = 0;
    // Opens a copy for reading and mending, locked, unless a running
    // program holds it (error.held) or it is not a plain file of the user's.
    virtual std::unique_ptr<OpenCopy> Open(const WString& name, CopyOpenError& error) = 0;
    virtual bool Remove(const WString& name) = 0;
    // The bytes the user may still write on the folder's disk.
    virtual bool FreeBytes(std::uint64_t& bytes, FileError& error) = 0;
    // This process's id, which makes a copy's name unique to it.
    virtual std::uint32_t ProcessId() const = 0;
};

}  // namespace plat
