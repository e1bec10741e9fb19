// Which font file serves a face the program asks for by its Windows name.
// "Arial" is served by Liberation Sans, which has Arial's metrics; the
// dialog's Japanese gothic face by IPA Gothic, which has its metrics.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace lnx {

// The file for a face and weight; weights of 600 and more take the bold
// file where the family has one. Unknown faces get the dialog's face.
std::string FontFileFor(const plat::WString& face, int weight);

// Every file FontFileFor can answer that is not readable, so start-up can
// say which package is missing instead of drawing no text. root is put in
// front of each path (a test's own tree; empty for the system's).
std::vector<std::string> MissingFontFiles(const std::string& root = {});

// The message for start-up: which files are missing and which Debian
// packages hold them; empty when nothing is missing.
std::string MissingFontReport(const std::vector<std::string>& missing);

}  // namespace lnx
