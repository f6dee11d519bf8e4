// Encoded images a page hands over: the core tells the format, holds the
// size the header names to the limits before any pixel is decoded, and words
// every failure; the backend's decoder only makes pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "webshell/core/image_files.h"

namespace webshell {
namespace {

const std::vector<std::uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
const std::vector<std::uint8_t> kJpeg = {0xff, 0xd8, 0xff, 0xe0};

// A decoder whose header names `width` × `height` and which then fails with
// `detail` or makes the pixels.
struct FakeDecoder {
    std::int64_t width = 2;
    std::int64_t height = 1;
    std::optional<std::string> detail;  // fails with these words
    int calls = 0;
    bool decoded_pixels = false;
    std::optional<ImageFormat> format;

    PixelDecoder decoder() {
        return [this](ImageFormat f, std::span<const std::uint8_t>, const ImageSizeGate& admit) -> DecodedPixels {
            ++calls;
            format = f;
            if (!admit(width, height)) return {};
            if (detail) return {std::nullopt, *detail};
            decoded_pixels = true;
            const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
            return {Image(std::vector<std::uint8_t>(std::size_t(w) * h * 4, 7), w, h), {}};
        };
    }
};

TEST(ImageFiles, TheCoreTellsTheFormatAndWordsEveryFailure) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t width, height;  // what the header names
        const char* detail;          // the decoder fails with these words; null: it makes the pixels
        std::string error;           // empty: it decodes
        bool reaches_decoder;
    } cases[] = {
        {"neither PNG nor JPEG", {'G', 'I', 'F', '8', '9', 'a'}, 2, 1, nullptr,
         "unsupported image format: PNG or JPEG expected", false},
        {"a signature cut short", {0x89, 'P', 'N', 'G'}, 2, 1, nullptr, "unsupported image format: PNG or JPEG expected",
         false},
        {"no bytes", {}, 2, 1, nullptr, "unsupported image format: PNG or JPEG expected", false},
        {"a header of no width", kPng, 0, 5, nullptr, "image has no pixels", true},
        {"a header of a side below zero", kJpeg, 4, -1, nullptr, "image has no pixels", true},
        {"a side too long", kPng, 20000, 10, nullptr, "image of 20000x10 is too large", true},
        {"too many pixels", kJpeg, 16384, 16384, nullptr, "image of 16384x16384 is too large", true},
        {"the decoder's own words", kPng, 2, 1, "bad CRC", "cannot decode the PNG image: bad CRC", true},
        {"a decoder without words", kJpeg, 2, 1, "", "cannot decode the JPEG image", true},
        {"a good PNG", kPng, 2, 1, nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDecoder decoder;
        decoder.width = c.width;
        decoder.height = c.height;
        if (c.detail != nullptr) decoder.detail = c.detail;
        auto image = decode_image(c.bytes, decoder.decoder());
        EXPECT_EQ(decoder.calls, c.reaches_decoder ? 1 : 0);
        if (c.error.empty()) {
            ASSERT_TRUE(image) << image.error();
            EXPECT_EQ(image.value().width(), 2u);
            EXPECT_EQ(*decoder.format, ImageFormat::png);
            continue;
        }
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), c.error);
        // A size refused stops the decoder before any pixel.
        EXPECT_FALSE(decoder.decoded_pixels);
    }
}

}  // namespace
}  // namespace webshell
