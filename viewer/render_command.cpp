// The render command, quoted as the shell reads it back.
#include "viewer/render_command.h"

#include "text/quote.h"

std::string renderCommand(const std::vector<std::string>& surfaceArgs, const ViewState& view,
                          int width, int height, const std::string& pngName) {
    std::string command = "surfaces-render";
    for (const std::string& arg : surfaceArgs) command += " " + shellQuote(arg);
    command += " " + shellQuote(viewArgument(view));
    if (view.zoom != 1.0) command += " " + shellQuote(zoomArgument(view));
    // Joined without a space or quoting, so the returned text has to bring its own leading space
    // when it is not empty.
    command += opaqueArguments(view);
    // One differing side is enough to write both: 640 x 400 gives --size 640x400.
    if (width != 640 || height != 480) {
        command += " --size " + std::to_string(width) + "x" + std::to_string(height);
    }
    command += " --png " + shellQuote(pngName);
    return command;
}
