// What turns the recording's PCM bytes into a file's bytes: a WAV header
// and the samples as they are, FLAC through libFLAC or Opus in Ogg through
// libopusenc. An encoder writes only through the output it is given, which
// the save's writer points at its temporary file, so the writer alone
// decides where the bytes go and what happens to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "capture/SaveFormat.h"
#include "capture/WavHeader.h"
#include "platform/Files.h"

// The file an encoder writes to. Once detached every write fails, so an
// encoder torn down after a failure or a cancel writes nothing more.
class CEncodedOutput {
public:
    CEncodedOutput(plat::OutputFile& file, plat::FileError& error)
        : m_pFile(&file), m_error(error) {}
    CEncodedOutput(const CEncodedOutput&) = delete;
    CEncodedOutput& operator=(const CEncodedOutput&) = delete;

    bool Write(const void* data, std::size_t bytes);
    void Detach() { m_pFile = nullptr; }
    // Whether a write failed: the file's own reason is in the error then.
    bool Failed() const { return m_bFailed; }

private:
    plat::OutputFile* m_pFile;
    plat::FileError& m_error;
    bool m_bFailed = false;
};

class CSaveEncoder {
public:
    virtual ~CSaveEncoder() = default;
    // Before the first samples: the header, or the library set up. On
    // failure error holds the file's reason or the library's.
    virtual bool Begin(CEncodedOutput& output, plat::FileError& error) = 0;
    // A whole number of samples, as recorded (16-bit little-endian).
    virtual bool Encode(const std::uint8_t* pcm, std::size_t bytes, plat::FileError& error) = 0;
    // After the last samples: what the library still holds, written.
    virtual bool End(plat::FileError& error) = 0;
};

// An encoder of the type for dataBytes of samples in format, made before
// the save begins; tags go into FLAC and Opus files.
std::unique_ptr<CSaveEncoder> MakeSaveEncoder(SaveFormat type, PcmFormat format,
                                              std::uint32_t dataBytes, const SaveTags& tags);
