// The display of last resort: the screen is kept in memory only (and in snapshots).
#include "graphics/display.h"

namespace {
class OffscreenDisplay final : public Display {
public:
    void show(const Screen&) override {}
};
}  // namespace

std::unique_ptr<Display> openOffscreenDisplay() {
    return std::make_unique<OffscreenDisplay>();
}
