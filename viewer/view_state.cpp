// Numbers of the view in their shortest round-trip form.
#include "viewer/view_state.h"

// Writes a view as render tool arguments, the angles in the order elevation, roll, azimuth.
std::string viewArgument(const ViewState& view) {
    return "--view=" + shortestText(view.elevation) + "," + shortestText(view.roll) + "," +
           shortestText(view.azimuth) + "," + shortestText(view.distance);
}

std::string zoomArgument(const ViewState& view) {
    return view.zoom == 1.0 ? "" : "--zoom=" + shortestText(view.zoom);
}

std::string opaqueArguments(const ViewState& view) {
    std::string flags;
    if (view.hidden) flags += " --hidden";
    // Without --fill, a mesh that is off is not mentioned at all.
    if (view.fill) flags += view.mesh ? " --fill" : " --fill --no-mesh";
    return flags;
}
