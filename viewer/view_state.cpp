// Numbers of the view in their shortest round-trip form.
#include "viewer/view_state.h"

#include "text/float_text.h"

std::string shortestText(double value) {
    return shortestDecimal(value);
}

std::string viewArgument(const ViewState& view) {
    return "--view=" + shortestText(view.elevation) + "," + shortestText(view.roll) + "," +
           shortestText(view.azimuth) + "," + shortestText(view.distance);
}
