// The names of a recording's copies: when the recording started, to the
// second, and the id of the process that made it, so that two instances,
// or a RESET and a new START within one second, never meet. A copy being
// written (or left by a crash) and a last recording, ended normally, are
// told apart by their first word.
#pragma once

#include <cstdint>

#include "platform/Services.h"
#include "platform/Types.h"

enum class CopyKind { Running, Last };

struct CopyNameParts {
    CopyKind kind = CopyKind::Running;
    plat::LocalTime start;
    std::uint32_t processId = 0;
    // Above 0 for a second recording of one process within one second,
    // whose first copy still has its name.
    std::uint32_t sequence = 0;
};

// "recording-20261217-143015-4242.wav", "last-20261217-143015-4242.wav",
// "recording-20261217-143015-4242-1.wav".
plat::WString CopyName(const CopyNameParts& parts);
// False for any name the program does not make, which it then leaves alone.
bool ParseCopyName(const plat::WString& name, CopyNameParts& parts);
