/*
 * Checks how a picture is laid out in memory, which sizes, depths and palettes it accepts, and
 * which format a file name selects. The layout tests create a picture, write packed bytes straight
 * into its rows and read them back through index_at or colour_at, so writing and reading must
 * agree on the bit order. Creation can fail, so its result is asserted before the picture is used.
 */
#include "codecs.h"
#include "image.h"
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>

namespace {

using imagekit::ErrorCode;
using imagekit::Format;
using imagekit::Image;
using imagekit::PaletteEntry;

TEST(ImageTest, RowsArePaddedToFourBytesAtEveryDepth) {
    struct Case {
        int width, bits;
        std::size_t stride;
    };
    // The stride is the row's bits rounded up to 32: 33 pixels at 1 bit need two words, 8 bytes,
    // and 5 pixels at 24 bits need 15 bytes, padded to 16.
    for (const Case& c : {Case{1, 1, 4}, Case{33, 1, 8}, Case{7, 4, 4}, Case{9, 4, 8}, Case{5, 8, 8},
                          Case{8, 8, 8}, Case{3, 24, 12}, Case{5, 24, 16}}) {
        auto image = Image::create(c.width, 3, c.bits);
        ASSERT_TRUE(image) << c.width << "x" << c.bits;
        EXPECT_EQ(image->stride(), c.stride) << c.width << " pixels at " << c.bits << " bits";
        EXPECT_EQ(image->pixels().size(), 3 * c.stride);
        // A new indexed picture starts with a full palette, 16 entries at 4 bits; at 24 bits it
        // has none.
        EXPECT_EQ(image->palette().size(), c.bits <= 8 ? std::size_t{1} << c.bits : 0u);
    }
}

TEST(ImageTest, RefusesImpossibleSizesAndDepths) {
    struct Case {
        int width, height, bits;
        std::int64_t limit;
        ErrorCode code;
    };
    // 65536 x 65536 is 2 to the 32nd, which becomes 0 in 32 bits and would slip under the limit,
    // so the count needs 64 bits.
    for (const Case& c : {Case{0, 5, 24, 100, ErrorCode::InvalidArgument},
                          Case{5, -1, 24, 100, ErrorCode::InvalidArgument},
                          Case{5, 5, 16, 100, ErrorCode::InvalidArgument},
                          Case{5, 5, 32, 100, ErrorCode::InvalidArgument},
                          Case{11, 10, 8, 100, ErrorCode::TooLarge},
                          Case{65536, 65536, 24, imagekit::kMaxPixels, ErrorCode::TooLarge}}) {
        auto image = Image::create(c.width, c.height, c.bits, c.limit);
        ASSERT_FALSE(image) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(image.error().code, c.code);
    }
    EXPECT_TRUE(Image::create(10, 10, 8, 100));  // exactly at the limit
}

TEST(ImageTest, PaletteMustFitTheDepth) {
    Image image = samples::paletted(4, 4, 4);
    // Four bits index 16 colours, so 17 is one too many. An empty palette is refused, a short one
    // accepted.
    EXPECT_FALSE(image.set_palette(std::vector<PaletteEntry>(17)));
    EXPECT_FALSE(image.set_palette({}));
    EXPECT_TRUE(image.set_palette(std::vector<PaletteEntry>(3)));
    Image rgb = samples::photo(2, 2);
    EXPECT_FALSE(rgb.set_palette(std::vector<PaletteEntry>(1)));
}

TEST(ImageTest, PackedIndicesAreReadMostSignificantBitsFirst) {
    auto one = Image::create(9, 1, 1);
    ASSERT_TRUE(one);
    one->row(0)[0] = 0b1010'0000;
    // The ninth pixel starts the second byte, in its top bit.
    one->row(0)[1] = 0b1000'0000;
    const int expected_one[] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(one->index_at(x, 0), expected_one[x]) << x;

    auto four = Image::create(3, 1, 4);
    ASSERT_TRUE(four);
    // The high half is the left pixel: 0x3C gives 3, then 12.
    four->row(0)[0] = 0x3C;
    four->row(0)[1] = 0x70;
    EXPECT_EQ(four->index_at(0, 0), 3);
    EXPECT_EQ(four->index_at(1, 0), 12);
    EXPECT_EQ(four->index_at(2, 0), 7);
}

TEST(ImageTest, IndexBeyondAShortPaletteReadsAsBlack) {
    auto image = Image::create(2, 1, 8);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->set_palette({samples::rgb(9, 8, 7)}));
    // Index 200 lies far beyond the single entry. Pixel 0 is not written and relies on new pixels
    // being 0.
    image->row(0)[1] = 200;
    EXPECT_EQ(image->colour_at(0, 0), samples::rgb(9, 8, 7));
    EXPECT_EQ(image->colour_at(1, 0), PaletteEntry{});
}

TEST(ImageTest, ConversionTo24BitsKeepsEveryColour) {
    for (int bits : {1, 4, 8}) {
        // At 1 and 4 bits, 13 pixels end in the middle of a byte, so the conversion also meets a
        // partly used one.
        const Image source = samples::paletted(13, 5, bits);
        auto rgb = imagekit::to_rgb24(source);
        ASSERT_TRUE(rgb);
        EXPECT_EQ(rgb->bits_per_pixel(), 24);
        EXPECT_TRUE(rgb->palette().empty());
        EXPECT_TRUE(samples::same_colours(source, *rgb)) << bits << " bits";
    }
}

TEST(FormatTest, ExtensionChoosesTheDecoderWithoutRegardToCase) {
    struct Case {
        const char* name;
        std::optional<Format> format;
    };
    // Only what follows the last dot of the file name counts, not a dot in a directory, and a name
    // that is nothing but a dot and letters has no extension.
    for (const Case& c : {Case{"a.bmp", Format::Bmp}, Case{"a.BMP", Format::Bmp},
                          Case{"a.jpg", Format::Jpeg}, Case{"a.JpEg", Format::Jpeg},
                          Case{"a.jpe", Format::Jpeg}, Case{"a.JFIF", Format::Jpeg},
                          Case{"a.png", Format::Png}, Case{"dir.x/a.tif", Format::Tiff},
                          Case{"a.TIFF", Format::Tiff}, Case{"a.tga", Format::Tga},
                          Case{"a.Pcx", Format::Pcx}, Case{"photo", std::nullopt},
                          Case{"a.gif", std::nullopt}, Case{"a.jpg.txt", std::nullopt},
                          Case{"a.", std::nullopt}, Case{".bmp", std::nullopt}}) {
        EXPECT_EQ(imagekit::format_from_extension(c.name), c.format) << c.name;
    }
}

}  // namespace
