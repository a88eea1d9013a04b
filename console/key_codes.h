// The old keyboard's codes for its cursor, editing and function keys: the scan code that follows
// the 0, plain and with each modifier, for keyCodes (key_decoder.h), which maps every key press
// to them wherever it was typed.
#pragma once

#include "console/key_decoder.h"

namespace console {

struct ExtendedKey {
    unsigned char plain, shift, ctrl, alt;

    // Ctrl wins over Alt, and Alt over Shift.
    constexpr unsigned char code(bool withShift, bool withCtrl, bool withAlt) const {
        return withCtrl ? ctrl : withAlt ? alt : withShift ? shift : plain;
    }
};

constexpr ExtendedKey kUp{72, 72, 141, 152};
constexpr ExtendedKey kDown{80, 80, 145, 160};
constexpr ExtendedKey kLeft{75, 75, 115, 155};
constexpr ExtendedKey kRight{77, 77, 116, 157};
constexpr ExtendedKey kHome{71, 71, 119, 151};
constexpr ExtendedKey kEnd{79, 79, 117, 159};
constexpr ExtendedKey kPgUp{73, 73, 132, 153};
constexpr ExtendedKey kPgDn{81, 81, 118, 161};
constexpr ExtendedKey kIns{82, 82, 146, 162};
constexpr ExtendedKey kDel{83, 83, 147, 163};
constexpr ExtendedKey kCentre{76, 76, 143, 76};  // the keypad's 5 with Num Lock off
constexpr ExtendedKey kBackTab{15, 15, 15, 15};  // Shift+Tab
constexpr ExtendedKey kUnknown{kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey};

// F1 to F12.
constexpr ExtendedKey functionKey(int n) {
    if (n == 11) return {133, 135, 137, 139};
    if (n == 12) return {134, 136, 138, 140};
    const auto i = static_cast<unsigned char>(n - 1);
    return {static_cast<unsigned char>(59 + i), static_cast<unsigned char>(84 + i),
            static_cast<unsigned char>(94 + i), static_cast<unsigned char>(104 + i)};
}

}  // namespace console
