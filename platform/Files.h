// Writing a file and putting it into place: what the program needs to save
// a recording so that a reader never finds it half-written.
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
};

// A file open for writing. Destroying it closes it without a report, so a
// failure path needs no care beyond removing the file.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Writes every byte or fails; after a failure part of them may be written.
    virtual bool Write(const void* data, std::size_t bytes, FileError& error) = 0;
    // Closes the file; only on success is everything written known to be in it.
    virtual bool Close(FileError& error) = 0;
};

// Safe to use from any thread, one file per thread.
class Files {
public:
    virtual ~Files() = default;
    // Creates the file for writing, emptying one that exists; null on failure.
    virtual std::unique_ptr<OutputFile> Create(const WString& path, FileError& error) = 0;
    // Gives the file from the name to in one step, replacing a file of that
    // name; both names are in the same folder.
    virtual bool Rename(const WString& from, const WString& to, FileError& error) = 0;
    // Deletes the file; false when it is still there.
    virtual bool Remove(const WString& path) = 0;
};

}  // namespace plat
