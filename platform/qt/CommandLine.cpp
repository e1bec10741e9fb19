// Implements the command line. ORVANE_VERSION is the project's version,
// defined by the build for the program.
#include "platform/qt/CommandLine.h"

#include <string_view>

namespace plat::qt {

// Matching is exact and looks at argv[1] alone: "--version extra" still shows the version, while
// "-h" or an empty argument is rejected.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // argv[0] is the program's own name, so a count below 2 means no argument; the defaults then
    // stand, Run with an empty rejected.
    if (argc < 2) return line;
    const std::string_view first = argv[1];
    if (first == "--help") {
        line.action = CommandAction::ShowHelp;
    } else if (first == "--version") {
        line.action = CommandAction::ShowVersion;
    } else {
        line.action = CommandAction::Reject;
        line.rejected = argv[1];
    }
    return line;
}

std::string UsageText() {
    return "Usage: orvane [--help] [--version]\n"
           "A stopwatch for talks that records the microphone and charts how loud the talk was.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Settings are read at start from ~/.config/VARN2012/Orvane.conf\n"
           "(or $XDG_CONFIG_HOME/VARN2012/Orvane.conf when XDG_CONFIG_HOME is set).\n";
}

std::string VersionText() {
    // Starting from a std::string makes each + a concatenation, where two plain literals could not
    // be added.
    return std::string("orvane ") + ORVANE_VERSION + "\n";
}

std::string RejectionText(const std::string& argument) {
    // The argument is put between the quotes exactly as ReadCommandLine stored it.
    return "orvane: unrecognized option '" + argument + "'\n" +
           "Try 'orvane --help' for more information.\n";
}

}  // namespace plat::qt
