// Numbers of the view in their shortest round-trip form.
#include "viewer/view_state.h"

std::string viewArgument(const ViewState& view) {
    return "--view=" + shortestText(view.elevation) + "," + shortestText(view.roll) + "," +
           shortestText(view.azimuth) + "," + shortestText(view.distance);
}

std::string zoomArgument(const ViewState& view) {
    return view.zoom == 1.0 ? "" : "--zoom=" + shortestText(view.zoom);
}
