// Writing a file and putting it into place: what the program needs to save
// a recording so that a reader never finds it half-written, a power cut
// never leaves a name pointing at lost data, and no file the program did
// not make is ever opened, followed or emptied. Each step that makes data
// last is an operation of its own, so the program decides their order:
// written, flushed, closed, renamed, then the folder flushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Types.h"

namespace plat {

// Why a file operation failed: the system's code and its own wording of
// the reason, fit to show the user as it is.
struct FileError {
    std::uint32_t code = 0;
    WString reason;
    // Set by CreateNew when the name was taken (by a file, a folder or a
    // link): another name may do.
    bool exists = false;
};

// A file open for writing. Destroying it closes it without a flush and
// without a report, so a failure path needs no care beyond removing it.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Writes every byte at the end of what is written so far, or fails;
    // after a failure part of them may be written.
    virtual bool Write(const void* data, std::size_t bytes, FileError& error) = 0;
    // Waits until everything written is on the disk (fsync,
    // FlushFileBuffers). A full disk or a lost share often shows only here.
    virtual bool Flush(FileError& error) = 0;
    // Closes the file, flushing nothing; later writes fail.
    virtual bool Close(FileError& error) = 0;
};

// Safe to use from any thread, one file per thread.
class Files {
public:
    virtual ~Files() = default;
    // The folder part of a full name, with its last separator, or empty
    // for a bare name: folder + another name lies beside path.
    virtual WString FolderOf(const WString& path) const = 0;
    // Creates a file for writing only where nothing of that name exists: a
    // file, folder or link there is never opened, followed or emptied, and
    // error.exists is set. The file gets the user's usual permissions.
    virtual std::unique_ptr<OutputFile> CreateNew(const WString& path, FileError& error) = 0;
    // Gives the file from the name to in one step, replacing a file of that
    // name; both names are in the same folder.
    virtual bool Rename(const WString& from, const WString& to, FileError& error) = 0;
    // Waits until the names in folder (as FolderOf gives it) are on the
    // disk, so a file just renamed there survives a power cut under its
    // new name. A system that writes names through at once does nothing.
    virtual bool FlushFolder(const WString& folder, FileError& error) = 0;
    // Deletes the file; false when it is still there.
    virtual bool Remove(const WString& path) = 0;
};

}  // namespace plat
