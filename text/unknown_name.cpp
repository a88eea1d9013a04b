// The message about an unknown name in a formula, which the native and the web formula readers
// both give.
#include "text/unknown_name.h"

#include "text/nearest.h"
#include "text/quote.h"

namespace {
// Builds the message for whatever stands at one position of a formula. The run of name characters
// there is cut out, then tried in turn as a known function, as a call of an unknown one and as a
// plain name; nearestName supplies the suggestion in the last two cases.
bool isNameCharacter(char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (!first && c >= '0' && c <= '9');
}
}  // namespace

std::string describeUnknownName(const std::string& text, size_t at,
                                const std::vector<std::string>& functions,
                                const std::vector<std::string>& constants) {
    size_t end = at;
    while (end < text.size() && isNameCharacter(text[end], end == at)) ++end;
    // At the end of the text the quoted part is ''; an `at` beyond the end makes substr throw.
    if (end == at) return "unknown character " + shellQuote(text.substr(at, 1));
    const std::string name = text.substr(at, end - at);
    size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;
    for (const std::string& known : functions) {
        if (known == name) {
            return name + " is a function: write its ( right after the name, " + name + "(...)";
        }
    }
    if (next < text.size() && text[next] == '(') {
        const std::string near = nearestName(name, functions);
        return "unknown function " + name + (near.empty() ? "" : " (did you mean " + near + "?)");
    }
    std::vector<std::string> known{"x", "y"};
    known.insert(known.end(), constants.begin(), constants.end());
    const std::string near = nearestName(name, known);
    std::string said = "unknown name " + name + ": the variables are x and y";
    // For "xx" the nearest can be x, which the sentence already names, so no suggestion is added.
    if (!near.empty() && near != "x" && near != "y") said += " (did you mean " + near + "?)";
    return said;
}
