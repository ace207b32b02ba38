// The cover decoders on pictures made here: whole, reduced, damaged, lying about their size
// or their kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audio_fixtures.h"
#include "kit/jpeg_loader.h"
#include "kit/picture_file.h"
#include "test_images.h"

namespace track_windows_test {
namespace {

namespace fx = quorvel::fixtures;

TEST(JpegLoader, DecodesColourAndGreyPicturesAtFullSize) {
    // The colour picture uses 0x2040C0 and the grey one 0x808080. `Near` checks the decoded pixel
    // at (10, 10) against that value.
    for (bool gray : {false, true}) {
        JpegParams params;
        params.gray = gray;
        params.rgb = gray ? 0x808080 : 0x2040C0;
        Bytes jpeg = MakeJpeg(params);
        auto picture = kit::LoadJpegFromMemory(jpeg.data(), jpeg.size());
        ASSERT_NE(picture, nullptr) << gray;
        EXPECT_EQ(picture->width(), 64);
        EXPECT_EQ(picture->height(), 48);
        EXPECT_TRUE(Near(picture->image(), 10, 10, params.rgb)) << gray;
        // The top byte of a pixel is 0xFF: the decoded picture is fully opaque.
        EXPECT_EQ(picture->Pixel(0, 0) >> 24, 0xFFu);
    }
}

TEST(JpegLoader, ReducesWhileDecodingButNotBelowTheWantedSide) {
    JpegParams params;
    params.width = 1000;
    params.height = 800;
    Bytes jpeg = MakeJpeg(params);
    struct Case {
        int minSide, width, height;
    } cases[] = {{0, 1000, 800},  {200, 250, 200}, {100, 125, 100},
                 {150, 250, 200}, {400, 500, 400}, {900, 1000, 800}};
    for (const Case& c : cases) {
        kit::JpegOptions options;
        options.minSide = c.minSide;
        auto picture = kit::LoadJpegFromMemory(jpeg.data(), jpeg.size(), options);
        ASSERT_NE(picture, nullptr) << c.minSide;
        EXPECT_EQ(picture->width(), c.width) << c.minSide;
        EXPECT_EQ(picture->height(), c.height) << c.minSide;
    }
}

TEST(JpegLoader, AHugePictureIsDecodedReducedWithinTheLimit) {
    // A real 20,000 x 20,000 picture (one grey, so the file stays small).
    JpegParams params;
    // That is 400 million pixels in all. The result of 2500 a side is 20,000 / 8, or 6.25 million
    // pixels.
    params.width = params.height = 20000;
    params.gray = true;
    params.rgb = 0x606060;
    // A low quality and a single grey keep the encoded file small even at this size.
    params.quality = 50;
    Bytes jpeg = MakeJpeg(params);
    auto picture = kit::LoadJpegFromMemory(jpeg.data(), jpeg.size());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 2500);
    EXPECT_EQ(picture->height(), 2500);
    EXPECT_TRUE(Near(picture->image(), 1000, 1000, 0x606060));
}

TEST(JpegLoader, HeadersClaimingHugeSizesNeverTakeTheMemoryTheyClaim) {
    // Small pictures whose frame header claims a size their data does not have. Baseline
    // pictures decode reduced (the missing data grey); a progressive one would need all of
    // its coefficients (gigabytes), and 65,000 a side stays too large even at 1/8.
    struct Case {
        bool progressive;
        uint16_t side;
        bool decodes;
    } cases[] = {
        {false, 20000, true}, {true, 20000, false}, {false, 65000, false}, {true, 65000, false}};
    for (const Case& c : cases) {
        JpegParams params;
        params.progressive = c.progressive;
        // `WithClaimedSize` rewrites only the size in the frame header, so the scan data still
        // describes the small picture.
        Bytes jpeg = WithClaimedSize(MakeJpeg(params), c.side, c.side);
        auto picture = kit::LoadJpegFromMemory(jpeg.data(), jpeg.size());
        EXPECT_EQ(picture != nullptr, c.decodes) << c.progressive << " " << c.side;
        if (picture) {
            // The width is widened to 64 bits before multiplying so that the product cannot
            // overflow int.
            EXPECT_LE(static_cast<uint64_t>(picture->width()) * picture->height(),
                      kit::kMaxJpegPixels);
        }
    }
}

TEST(JpegLoader, TruncatedAndCorruptPicturesDecodeToSomethingOrNothingButNeverCrash) {
    for (bool progressive : {false, true}) {
        JpegParams params;
        params.width = 300;
        params.height = 200;
        params.progressive = progressive;
        const Bytes whole = MakeJpeg(params);
        // Cut inside the markers, the tables, the frame header and the scans.
        for (size_t keep : {size_t{2}, size_t{3}, size_t{20}, size_t{100}, size_t{200},
                            whole.size() / 2, whole.size() - 2}) {
            Bytes cut(whole.begin(), whole.begin() + static_cast<long>(keep));
            auto picture = kit::LoadJpegFromMemory(cut.data(), cut.size());
            // A truncated picture may decode or not. When it does decode, it must keep the
            // 300-pixel width from its header.
            if (picture) {
                EXPECT_EQ(picture->width(), 300);
            }
        }
        // The scans overwritten with noise, then the whole file after the marker.
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            Bytes noisy = whole;
            Bytes noise = fx::RandomBytes(noisy.size() / 2, seed);
            // The second half of the file is replaced with seeded noise. The result is not
            // checked: the loader only has to return.
            std::copy(noise.begin(), noise.end(), noisy.end() - static_cast<long>(noise.size()));
            kit::LoadJpegFromMemory(noisy.data(), noisy.size());
            Bytes garbage = fx::RandomBytes(2000, seed);
            // After the JPEG start bytes FF D8 FF, random data must be refused rather than
            // decoded.
            garbage[0] = 0xFF, garbage[1] = 0xD8, garbage[2] = 0xFF;
            EXPECT_EQ(kit::LoadJpegFromMemory(garbage.data(), garbage.size()), nullptr);
        }
    }
}

// Each file's name claims the other kind of picture, or a picture where there is none. The loader
// must choose the decoder from the content.
TEST(PictureFile, TheBytesDecideTheDecoderNotTheName) {
    fx::TempDir dir;
    JpegParams params;
    params.rgb = 0x00FF00;
    ASSERT_TRUE(WriteFile(dir.file("png_named.jpg"), MakePng(30, 20, 0xFF0000FF)));
    ASSERT_TRUE(WriteFile(dir.file("jpeg_named.png"), MakeJpeg(params)));
    ASSERT_TRUE(WriteFile(dir.file("text.jpg"), Bytes{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(WriteFile(dir.file("empty.jpg"), Bytes{}));

    auto png = kit::LoadPictureFile(dir.file("png_named.jpg"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 30);
    EXPECT_TRUE(Near(png->image(), 5, 5, 0x0000FF, 0));
    auto jpeg = kit::LoadPictureFile(dir.file("jpeg_named.png"));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(Near(jpeg->image(), 5, 5, 0x00FF00));
    EXPECT_EQ(kit::LoadPictureFile(dir.file("text.jpg")), nullptr);
    EXPECT_EQ(kit::LoadPictureFile(dir.file("empty.jpg")), nullptr);
    EXPECT_EQ(kit::LoadPictureFile(dir.file("missing.jpg")), nullptr);
    // Text, an empty file, a missing path and a folder all give null.
    EXPECT_EQ(kit::LoadPictureFile(dir.path()), nullptr);  // a folder
}

TEST(PictureFile, APipeNamedLikeACoverIsNeverWaitedFor) {
    fx::TempDir dir;
    const std::string fifo = dir.file("cover.jpg");
    // Opening a FIFO for reading blocks until a writer appears. A loader that opened it that way
    // would hang this test, since no writer exists.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(kit::LoadPictureFile(fifo), nullptr);
}

TEST(PictureFile, DamagedAndHugePngsAreRefused) {
    const Bytes whole = MakePng(40, 40, 0xFF123456);
    // The cut at 8 leaves only the PNG signature. The cuts at 30 and at half leave a partial
    // header and partial image data.
    for (size_t keep : {size_t{8}, size_t{30}, whole.size() / 2}) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        EXPECT_EQ(kit::LoadPictureFromMemory(cut.data(), cut.size()), nullptr) << keep;
    }
    // A 20,000 x 20,000 PNG is refused from its header, before any pixel memory.
    const Bytes huge = PngClaimingSize(20000, 20000);
    EXPECT_EQ(kit::LoadPictureFromMemory(huge.data(), huge.size()), nullptr);
}

}  // namespace
}  // namespace track_windows_test
