// What the command line asks of orvane, read before any display is needed,
// so that --help and --version answer on a machine without one. The
// program takes no other argument; Qt's own are not passed on to it.
#pragma once

#include <string>

namespace plat::qt {

enum class CommandAction { Run, ShowHelp, ShowVersion, Reject };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    // The argument that was not understood, for Reject.
    std::string rejected;
};

// The first argument decides, as getopt would: --help or --version answers,
// anything else is rejected; no argument runs the program.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// For standard output: the usage (ShowHelp) and the version line (ShowVersion).
std::string UsageText();
std::string VersionText();
// For standard error: the two lines of a rejected argument (exit status 2).
std::string RejectionText(const std::string& argument);

}  // namespace plat::qt
