// The font's file through fontconfig's own matching, as every desktop program finds its fonts.
#include "font/font_file.h"

#include <fontconfig/fontconfig.h>

bool findFontFile(std::string& path, std::string& error) {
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
