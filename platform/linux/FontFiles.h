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
// say which package is missing instead of drawing no text.
std::vector<std::string> MissingFontFiles();

}  // namespace lnx
