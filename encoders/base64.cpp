// Base64 through GLib's incremental encoder.
#include "encoders/base64.h"

#include <glib.h>

std::string base64(const void* data, std::size_t size) {
    // GLib checks no bounds, so this reserves the worst case: 4 bytes get 12 characters and use 8.
    std::string text((size / 3 + 2) * 4, '\0');
    gint state = 0;
    gint save = 0;
    char* out = text.data();
    const size_t written =
        g_base64_encode_step(static_cast<const guchar*>(data), size, FALSE, out, &state, &save);
    // The close writes the one or two bytes left over, with padding.
    text.resize(written + g_base64_encode_close(FALSE, out + written, &state, &save));
    return text;
}
