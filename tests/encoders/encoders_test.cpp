// The encoders: colour numbers in, the bytes of each picture protocol out, read back by decoders
// of the formats (sixel pixel by pixel, base64 RGB, PNG through libpng).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encoders/iterm_image.h"
#include "encoders/kitty_image.h"
#include "encoders/sixel_image.h"
#include "encoders/symbol_image.h"
#include "raster/colormap.h"
#include "raster/palette.h"
#include "tests/support/png_reader.h"
#include "tests/support/protocol_text.h"
#include "tests/support/sixel_decoder.h"

namespace {

TEST(SixelImage, TheLastBandPaintsOnlyTheRowsInsideTheImage) {
    // Heights 1 to 13 of a 3-pixel-wide picture, every pixel colour 9: each band sets exactly
    // the bits of its rows, and the decoder sees no pixel outside the declared height.
    for (int height = 1; height <= 13; ++height) {
        SCOPED_TRACE("height " + std::to_string(height));
        const std::vector<uint8_t> pixels(static_cast<size_t>(3 * height), 9);
        const std::string bytes = encodeSixel(pixels.data(), 3, height, 3, kPalette, kPaletteSize);
        const SixelPicture picture = decodeSixel(bytes);
        ASSERT_EQ(picture.error, "");
        EXPECT_EQ(picture.unpainted, 0);
        EXPECT_EQ(picture.image.height, height);
        const int lastBandRows = (height - 1) % 6 + 1;
        const char lastSixel = static_cast<char>('?' + (1 << lastBandRows) - 1);
        EXPECT_EQ(bytes.substr(bytes.size() - 7),
                  std::string("#9") + lastSixel + lastSixel + lastSixel + "\x1b\\");
    }
}

// Every one of the 256 colour numbers in each row, at shifted places in successive rows, in
// more than one band of six rows.
std::vector<uint8_t> allColourNumbers(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(x + 37 * y);
        }
    }
    return pixels;
}

// A level as a sixel register carries it (percent) and a terminal reads it back.
uint8_t throughPercent(uint8_t level) {
    return static_cast<uint8_t>(((level * 100 + 127) / 255 * 255 + 50) / 100);
}

TEST(ImageEncoders, TheImageProtocolsCarryAPaletteOf256Colours) {
    constexpr int width = 256, height = 9;
    const std::vector<uint8_t> pixels = allColourNumbers(width, height);

    // Sixel: 256 registers, and every pixel comes back as its own colour as percent gives it
    // (the format cannot tell some neighbouring colours of the map apart: 217 of them remain).
    const std::string sixel =
        encodeSixel(pixels.data(), width, height, width, kInferno, kInfernoSize);
    for (const int reg : {0, 15, 16, 128, 255}) {
        EXPECT_NE(sixel.find("#" + std::to_string(reg) + ";2;"), std::string::npos) << reg;
    }
    EXPECT_EQ(sixel.find("#256"), std::string::npos);
    const SixelPicture picture = decodeSixel(sixel);
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.unpainted, 0);
    ASSERT_EQ(picture.image.width, width);
    ASSERT_EQ(picture.image.height, height);
    long differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const PaletteColor& c = kInferno[pixels[i]];
        const uint8_t* shown = &picture.image.rgb[i * 3];
        differing += shown[0] != throughPercent(c.red) || shown[1] != throughPercent(c.green) ||
                     shown[2] != throughPercent(c.blue);
    }
    EXPECT_EQ(differing, 0);

    // kitty: the map's own RGB of every pixel, as a zlib stream that zlib inflates.
    const std::string kitty =
        encodeKittyImage(pixels.data(), width, height, width, kInferno, kInfernoSize);
    EXPECT_EQ(kitty.rfind("\x1b_Ga=T,f=24,o=z,s=256,v=9,", 0), 0u);
    std::string deflated;
    for (size_t at = kitty.find("\x1b_G"); at != std::string::npos;
         at = kitty.find("\x1b_G", at + 1)) {
        const size_t data = kitty.find(';', at);
        deflated += decodeBase64(kitty.substr(data + 1, kitty.find("\x1b\\", at) - data - 1));
    }
    const std::string rgb = inflateZlib(deflated);
    ASSERT_EQ(rgb.size(), pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const PaletteColor& c = kInferno[pixels[i]];
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3]), c.red) << i;
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + 1]), c.green) << i;
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + 2]), c.blue) << i;
    }

    // iTerm2: an 8-bit palette PNG, read back by libpng, with the map and the numbers as they are.
    const std::string iterm =
        encodeItermImage(pixels.data(), width, height, width, kInferno, kInfernoSize);
    const size_t colon = iterm.find(':');
    const DecodedPng png =
        decodePng(decodeBase64(iterm.substr(colon + 1, iterm.find('\a') - colon - 1)));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < kInfernoSize; ++i) {
        EXPECT_EQ(png.palette[static_cast<size_t>(i)],
                  static_cast<uint32_t>(kInferno[i].red << 16 | kInferno[i].green << 8 |
                                        kInferno[i].blue));
    }
    EXPECT_EQ(png.indices, pixels);

    // The same numbers in the 16 screen colours are taken by their low four bits, as ever.
    std::vector<uint8_t> low(pixels);
    for (uint8_t& p : low) p &= 0x0F;
    EXPECT_EQ(encodeSixel(pixels.data(), width, height, width, kPalette, kPaletteSize),
              encodeSixel(low.data(), width, height, width, kPalette, kPaletteSize));
}

TEST(SymbolEncoder, SymbolsShowTheColourOfThePaletteGiven) {
    // One cell of one colour in direct colour: chafa's colour is the map's.
    const std::vector<uint8_t> pixels(64, 200);
    const std::string bytes = encodeSymbols(pixels.data(), 8, 8, kInferno, kInfernoSize,
                                            SymbolColors::direct, {1, 1, 8, 8});
    const PaletteColor& c = kInferno[200];
    const std::string rgb =
        std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue) + "m";
    EXPECT_NE(bytes.find(rgb), std::string::npos) << escaped(bytes);
}

}  // namespace
