/*
 * Builds PNGs by hand and by encoder to check the PNG loader and the marker reader. Put32 and
 * Chunk write big-endian numbers and CRC-framed chunks, and PngHeaderOnly uses them to make files
 * with a header but no pixels. The loader tests expect exact colours back when alpha is full, and
 * a null result for every bad input: empty, foreign, truncated, damaged, pixel-less, oversized or
 * zero-sized. ReadSkinExtents is checked against images with magenta markers along row 0 and
 * column 0.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "kit/png_loader.h"
#include "kit/vwnd_skin.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {

namespace {

// Writes v most significant byte first, as PNG stores its 32-bit numbers; 40 becomes 00 00 00 28.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk is its data length, a four-character type, the data, and a CRC-32 over type and data
// only. body gathers type and data so one crc32 call covers both; type must point to at least four
// characters.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

// Defined outside the anonymous namespace because skin_test_support.h declares it for the theme
// tests too. With no IDAT chunk between IHDR and IEND, there are no pixels to decode.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods all 0.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    Chunk(png, "IHDR", header);
    Chunk(png, "IEND", {});
    return png;
}

namespace {

TEST(PngLoader, DecodesStraightColoursWithTheirAlpha) {
    QImage image(4, 1, QImage::Format_ARGB32);
    const uint32_t colours[] = {0xFFFF00FF, 0xFF123456, 0x00000000, 0x80336699};
    for (int x = 0; x < 4; ++x) image.setPixel(x, 0, colours[x]);
    std::vector<uint8_t> png = themes::EncodePng(image);
    std::unique_ptr<kit::Bitmap> bitmap = kit::LoadPngFromMemory(png.data(), png.size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 4);
    EXPECT_EQ(bitmap->height(), 1);
    // With full alpha, premultiplying changes nothing, so the colours can be compared exactly.
    EXPECT_EQ(bitmap->Pixel(0, 0), 0xFFFF00FFu);  // the marker colour survives exactly
    EXPECT_EQ(bitmap->Pixel(1, 0), 0xFF123456u);
    EXPECT_EQ(qAlpha(bitmap->Pixel(2, 0)), 0);
    // At alpha 0x80 the trip through premultiplied storage loses precision, hence the tolerance of
    // 2 per channel.
    QRgb half = bitmap->Pixel(3, 0);  // stored premultiplied: within rounding
    EXPECT_EQ(qAlpha(half), 0x80);
    EXPECT_NEAR(qRed(half), 0x33, 2);
    EXPECT_NEAR(qGreen(half), 0x66, 2);
    EXPECT_NEAR(qBlue(half), 0x99, 2);
}

TEST(PngLoader, RefusesWhatIsNoPngOrCannotBeDecodedOrIsAbsurdlyLarge) {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(0xFF336699);
    std::vector<uint8_t> good = themes::EncodePng(image);
    std::vector<uint8_t> corrupt = good;
    // Eight bytes around the middle of the file are flipped, where this case expects the
    // compressed pixel data to lie.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 8; ++i) corrupt[i] ^= 0x5A;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"another format", Bytes("GIF89a\x01\x00\x01\x00")},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"damaged pixel data", corrupt},
        {"no pixel data", PngHeaderOnly(40, 30)},
        {"100000 pixels wide", PngHeaderOnly(100000, 10)},
        {"64 million pixels", PngHeaderOnly(8000, 8000)},
        {"zero size", PngHeaderOnly(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::LoadPngFromMemory(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    // A null pointer paired with a non-zero size must also give null rather than being read.
    EXPECT_EQ(kit::LoadPngFromMemory(nullptr, 100), nullptr);
    EXPECT_NE(kit::LoadPngFromMemory(good.data(), good.size()), nullptr);
}

// A marker at x = 0 in row 0 means the image has a one-pixel marker border, so content starts at
// (1,1); the other marks give the stretch span in content coordinates, end exclusive. In "ends
// kept", marks at x = 3..6 become 2..5, giving stretchLeft 2 and stretchRight 6. Without the
// corner mark, magenta elsewhere is ignored.
TEST(SkinExtents, MagentaMarkersInTheTopRowAndLeftColumnMarkTheStretchingSpan) {
    const uint32_t M = kit::kSkinMarkerColor;
    struct Case {
        const char* what;
        std::vector<int> topMarks;  // x of marker pixels in row 0 (x = 0 included when set)
        std::vector<int> leftMarks;
        QRect content;
        int stretchLeft, stretchRight, stretchTop, stretchBottom;
    } cases[] = {
        {"no markers", {}, {}, QRect(0, 0, 10, 6), 0, 10, 0, 6},
        {"magenta elsewhere in the row only", {3, 4}, {}, QRect(0, 0, 10, 6), 0, 10, 0, 6},
        {"corner only: all of it stretches", {0}, {}, QRect(1, 1, 9, 5), 0, 9, 0, 5},
        {"ends kept", {0, 3, 4, 5, 6}, {}, QRect(1, 1, 9, 5), 2, 6, 0, 5},
        {"both directions", {0, 2}, {2, 3}, QRect(1, 1, 9, 5), 1, 2, 1, 3},
    };
    for (const Case& c : cases) {
        QImage image(10, 6, QImage::Format_ARGB32);
        // Opaque black everywhere, so only the pixels set below match the marker colour.
        image.fill(0xFF000000);
        for (int x : c.topMarks) image.setPixel(x, 0, M);
        for (int y : c.leftMarks) image.setPixel(0, y, M);
        kit::SkinExtents e = kit::ReadSkinExtents(kit::Bitmap(image));
        EXPECT_EQ(e.content, c.content) << c.what;
        EXPECT_EQ(e.stretchLeft, c.stretchLeft) << c.what;
        EXPECT_EQ(e.stretchRight, c.stretchRight) << c.what;
        EXPECT_EQ(e.stretchTop, c.stretchTop) << c.what;
        EXPECT_EQ(e.stretchBottom, c.stretchBottom) << c.what;
    }
}

}  // namespace
}  // namespace skin_test
