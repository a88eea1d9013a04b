// Numbers of the view in their shortest round-trip form.
#include "viewer/view_state.h"

#include <charconv>

std::string shortestText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string viewArgument(const ViewState& view) {
    return "--view=" + shortestText(view.elevation) + "," + shortestText(view.roll) + "," +
           shortestText(view.azimuth) + "," + shortestText(view.distance);
}
