// The font's file: where the distributions install the family, else through fontconfig's own
// matching, as every desktop program finds its fonts.
#include "font/font_file.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace {
// The family's regular face where the distributions' font packages put it. fontconfig matches
// the family to this very file, but only after reading all of its configuration, which takes
// some milliseconds at every run.
constexpr const char* kKnownFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",    // Debian, Ubuntu
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",  // Fedora
    "/usr/share/fonts/TTF/DejaVuSans.ttf",                // Arch
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",             // Alpine
};
}  // namespace

bool matchFontFile(std::string& path, std::string& error) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        error = "fontconfig could not load its configuration";
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    const bool found =
        match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found) path = reinterpret_cast<const char*>(file);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (!found) error = "no font file found through fontconfig (install fonts-dejavu-core)";
    return found;
}

bool findFontFile(std::string& path, std::string& error) {
    for (const char* known : kKnownFiles) {
        if (access(known, R_OK) == 0) {
            path = known;
            return true;
        }
    }
    return matchFontFile(path, error);
}
