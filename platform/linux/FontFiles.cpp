// Implements the face-to-file table over Debian's font packages.
#include "platform/linux/FontFiles.h"

#include <unistd.h>

namespace lnx {
namespace {

// fonts-liberation2 and fonts-ipafont-gothic.
constexpr const char* kSansRegular =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Compares without regard to ASCII case: "ARIAL" matches, while "Arial Black" already fails on its
// length.
bool IsArial(const plat::WString& face) {
    if (face.size() != 5) return false;
    const char16_t* name = u"arial";
    for (std::size_t i = 0; i < face.size(); ++i) {
        char16_t c = face[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != name[i]) return false;
    }
    return true;
}

}  // namespace

std::string FontFileFor(const plat::WString& face, int weight) {
    if (IsArial(face)) return weight >= 600 ? kSansBold : kSansRegular;
    // The gothic face has a single file here, so weight 700 gets the same one as weight 400.
    return kGothic;
}

std::vector<std::string> MissingFontFiles(const std::string& root) {
    std::vector<std::string> missing;
    for (const char* file : {kSansRegular, kSansBold, kGothic}) {
        // The file is looked up under root but recorded without it, because MissingFontReport
        // recognises the gothic file by comparing with the plain path.
        if (access((root + file).c_str(), R_OK) != 0) missing.emplace_back(file);
    }
    return missing;
}

std::string MissingFontReport(const std::vector<std::string>& missing) {
    if (missing.empty()) return {};
    std::string report = "Orvane cannot draw its text without these font files:\n";
    bool liberation = false;
    bool gothic = false;
    for (const std::string& file : missing) {
        report += "  " + file + "\n";
        // This compares the text of the paths, not pointers. Anything that is not the gothic path
        // counts as Liberation, and the flags name that package once even when both of its files
        // are missing.
        if (file == kGothic)
            gothic = true;
        else
            liberation = true;
    }
    report += "Install them with: apt-get install";
    if (liberation) report += " fonts-liberation2";
    if (gothic) report += " fonts-ipafont-gothic";
    report += "\n";
    return report;
}

}  // namespace lnx
