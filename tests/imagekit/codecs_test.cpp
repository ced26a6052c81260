// Each format decodes the pictures the tests write; BMP and JPEG also round-trip through
// the kit's own encoders.
#include "codecs.h"
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

namespace {

using imagekit::ErrorCode;
using imagekit::Format;
using imagekit::Image;
using samples::Bytes;

// A failed decode is recorded without stopping the test, and an empty picture comes back in place
// of the result. The caller therefore needs no check of its own, but the comparisons that follow
// will usually fail as well, so the first message is the one that tells the cause.
Image decoded(const Bytes& bytes, Format format) {
    auto image = imagekit::decode(bytes, format);
    if (!image) ADD_FAILURE() << image.error().message;
    return image ? std::move(image).value() : Image{};
}

// ---- BMP ----

TEST(BmpTest, OwnBitmapsRoundTripAtEveryDepth) {
    // A width of 37 leaves padding at the end of the row at each depth, since BMP rows are filled
    // up to a multiple of four bytes: 5 bytes become 8 at 1 bit, 19 become 20 at 4 bits, 37 become
    // 40 at 8 bits and 111 become 112 at 24 bits.
    for (int bits : {1, 4, 8, 24}) {
        const Image source = bits == 24 ? samples::photo(37, 11) : samples::paletted(37, 11, bits);
        auto bytes = imagekit::encode_bmp(source);
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(bytes);
        const Image back = decoded(*bytes, Format::Bmp);
        EXPECT_EQ(back.bits_per_pixel(), bits);
        EXPECT_EQ(back.palette(), source.palette());
        // BMP coding is lossless, so the raw pixel buffers must agree byte for byte. Giving both
        // ends of both ranges makes a difference in length count as a mismatch too.
        EXPECT_TRUE(std::equal(back.pixels().begin(), back.pixels().end(), source.pixels().begin(),
                               source.pixels().end()))
            << bits << " bits";
    }
}

// The files come from the test helper and not from encode_bmp, which lets the decoder meet headers
// and codings that the round trip does not ask for. Only colours are compared, so the decoder is
// free to choose the depth of its result here.
TEST(BmpTest, ReadsEveryHeaderDepthAndCoding) {
    using samples::BmpLayout;
    struct Case {
        const char* name;
        int source_bits;  // 24 for a photo, else a paletted picture of that depth
        BmpLayout layout;
    };
    // The two bit-field cases place the channels differently: one leaves the lowest byte unused
    // and has red at the top, the other has red in the lowest byte. A decoder that ignored the
    // masks and assumed a fixed byte order could not pass both.
    const Case cases[] = {
        {"core header 24 bits", 24, {12, 24}},
        {"core header 8 bits", 8, {12, 8}},
        {"top-down 24 bits", 24, {40, 24, 0, true}},
        {"top-down 4 bits", 4, {40, 4, 0, true}},
        {"32 bits", 24, {40, 32}},
        {"32 bits, bit fields", 24, {40, 32, 3, false, {0xFF000000, 0x00FF0000, 0x0000FF00}}},
        {"version 5 header, bit fields", 24, {124, 32, 3, false, {0x000000FF, 0x0000FF00, 0x00FF0000}}},
        {"run-length 8 bits", 8, {40, 8, 1}},
        {"run-length 4 bits", 4, {40, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 21 pixels a row again ends in padding: 63 bytes become 64 at 24 bits, and 11 become
        // 12 at 4 bits, where the last byte also holds only one pixel.
        const Image source = c.source_bits == 24 ? samples::photo(21, 9) : samples::paletted(21, 9, c.source_bits);
        EXPECT_TRUE(samples::same_colours(source, decoded(samples::bmp_file(source, c.layout), Format::Bmp)));
    }
}

TEST(BmpTest, SixteenBitPixelsScaleTheirChannels) {
    using samples::BmpLayout;
    // Channels of 0 and 255 survive any bit count; others land within one step.
    const Image primaries = samples::filled(6, 2, samples::rgb(255, 0, 255));
    const Image photo = samples::photo(19, 7);
    // The first layout has no masks, which in BMP means five bits for each channel. The second
    // gives green six bits through its masks, so green needs a scale of its own.
    for (const BmpLayout& layout : {BmpLayout{40, 16}, BmpLayout{40, 16, 3, false, {0xF800, 0x07E0, 0x001F}}}) {
        SCOPED_TRACE(layout.compression);
        // An exact match proves that channels are scaled and not just shifted: 31 of 31 must
        // become 255, while 31 shifted left by three would stop at 248.
        EXPECT_TRUE(samples::same_colours(primaries, decoded(samples::bmp_file(primaries, layout), Format::Bmp)));
        // One step of a five-bit channel is 255 / 31, a little over 8. If the low three bits are
        // dropped, 7 becomes 0 and comes back as 0, an error of 7, which is inside the limit.
        EXPECT_TRUE(samples::close_colours(photo, decoded(samples::bmp_file(photo, layout), Format::Bmp), 8));
    }
}

TEST(BmpTest, RunLengthEscapesMoveAndCopy) {
    // 4 x 3 at 8 bits, rows from the bottom: a run, a delta and literal pixels.
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 4 * 4, 0, 0, 0, 40, 0, 0, 0,
                  4, 0, 0, 0, 3, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0};
    // The list above ends after byte 33, so this fills the rest of the 54 header bytes with zeros.
    // The palette and the coded pixels are appended after it and must start at exactly this
    // length, because the header gives the pixel offset as 70.
    file.resize(14 + 40, 0);
    // The count sits 32 bytes into the 40-byte header, hence 14 + 32. Left at zero it would stand
    // for a full table of 256 colours, but only four entries follow.
    file[46] = 4;  // colours used
    // Each entry is a grey equal to its own index. The test reads indices, so these colours do not
    // affect the result.
    for (std::uint8_t i = 0; i < 4; ++i) file.insert(file.end(), {i, i, i, 0});
    file.insert(file.end(), {
        4, 1,           // bottom row: four of index 1
        0, 0,           // end of line
        0, 2, 1, 1,     // move right 1 and up 1: to the top row, column 1
        0, 3, 3, 2, 1, 0,  // three literal pixels, padded to an even count
        0, 1});         // end of bitmap
    const Image image = decoded(file, Format::Bmp);
    // Listed from the top, while the file runs from the bottom. The run fills y = 2, the end of
    // line moves to x = 0, y = 1, and the delta moves on to x = 1, y = 0, where 3, 2, 1 are
    // written. The pixels jumped over, which are the whole middle row and the top left corner,
    // must read as 0.
    const int expected[3][4] = {{0, 3, 2, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.index_at(x, y), expected[y][x]) << x << "," << y;
}

// ---- JPEG ----

TEST(JpegTest, RoundTripKeepsSizeAndColoursCloseToTheOriginal) {
    // Neither side is a multiple of 8, the JPEG block size: 123 is 15 blocks and 3 pixels, 77 is 9
    // blocks and 5 pixels. The decoder must cut off the filler in the last blocks to return the
    // exact size.
    const Image source = samples::smooth_photo(123, 77);
    auto bytes = imagekit::encode_jpeg(source);
    ASSERT_TRUE(bytes);
    const Image back = decoded(*bytes, Format::Jpeg);
    EXPECT_EQ(back.bits_per_pixel(), 24);
    // The size checks are fatal so that the mean below is only taken over pictures of equal size.
    ASSERT_EQ(back.width(), 123);
    ASSERT_EQ(back.height(), 77);
    // JPEG loses detail, so the test bounds the average error instead of asking for equal pixels.
    EXPECT_LT(samples::mean_difference(source, back), 2.0);
}

TEST(JpegTest, GreyPicturesStayGreyAndPalettedOnesTurnToColour) {
    auto grey = Image::create(40, 30, 8);
    ASSERT_TRUE(grey);
    // An 8-bit picture is only grey through its palette. With this one, index and brightness
    // agree, and the encoder can keep the picture in a single channel, which the depth of 8 after
    // decoding confirms.
    ASSERT_TRUE(grey->set_palette(imagekit::grey_palette()));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) grey->row(y)[x] = static_cast<std::uint8_t>(x * 6);
    // The encoder's result is dereferenced unchecked here and in several tests below, so those
    // tests rely on encoding having succeeded.
    const Image grey_back = decoded(*imagekit::encode_jpeg(*grey), Format::Jpeg);
    EXPECT_EQ(grey_back.bits_per_pixel(), 8);
    EXPECT_LT(samples::mean_difference(*grey, grey_back), 2.0);

    const Image colours = samples::paletted(40, 30, 1);  // two flat colours in stripes
    // Hard edges between flat colours are what JPEG keeps worst. That is why the limit is 8 and
    // not 2, even at quality 100.
    const Image colour_back = decoded(*imagekit::encode_jpeg(colours, 100), Format::Jpeg);
    EXPECT_EQ(colour_back.bits_per_pixel(), 24);
    EXPECT_LT(samples::mean_difference(colours, colour_back), 8.0);
}

// The two errors are compared with each other and not with fixed limits, so the test does not
// depend on the exact tables used for a given quality.
TEST(JpegTest, HigherQualityGivesACloserPicture) {
    const Image source = samples::photo(64, 64);
    const Image low = decoded(*imagekit::encode_jpeg(source, 10), Format::Jpeg);
    const Image high = decoded(*imagekit::encode_jpeg(source, 95), Format::Jpeg);
    EXPECT_LT(samples::mean_difference(source, high), samples::mean_difference(source, low));
    // 0 and 101 lie just outside the range of 1 to 100 and must be refused, not moved to the
    // nearest valid quality.
    EXPECT_FALSE(imagekit::encode_jpeg(source, 0));
    EXPECT_FALSE(imagekit::encode_jpeg(source, 101));
}

TEST(JpegTest, ReadsAdobeCmyk) {
    const Image source = samples::smooth_photo(48, 32);
    // Four ink channels have to be turned back into three colours. Reading the inks with the wrong
    // sense would give a negative picture, which the limit on the mean difference is there to
    // catch.
    const Image back = decoded(samples::cmyk_jpeg_file(source), Format::Jpeg);
    EXPECT_EQ(back.bits_per_pixel(), 24);
    EXPECT_LT(samples::mean_difference(source, back), 3.0);
}

// ---- PNG ----

TEST(PngTest, ReadsEveryColourTypeAndDepth) {
    using samples::PngLayout;
    struct Case {
        const char* name;
        int source_bits;  // 24: photo, 0: grey photo, else paletted
        PngLayout layout;
    };
    // Comparison is exact, so 16-bit samples must come down to the very 8-bit values they were
    // made from. In the last case all 23 x 13 = 299 alpha values are 255, and flattening onto
    // white must then leave the colours untouched.
    const Case cases[] = {
        {"RGB 8", 24, {PNG_COLOR_TYPE_RGB, 8}},
        {"RGB 16", 24, {PNG_COLOR_TYPE_RGB, 16}},
        {"RGB interlaced", 24, {PNG_COLOR_TYPE_RGB, 8, true}},
        {"grey 8", 0, {PNG_COLOR_TYPE_GRAY, 8}},
        {"grey 16 interlaced", 0, {PNG_COLOR_TYPE_GRAY, 16, true}},
        {"palette 1", 1, {PNG_COLOR_TYPE_PALETTE, 1}},
        {"palette 4", 4, {PNG_COLOR_TYPE_PALETTE, 4}},
        {"palette 8", 8, {PNG_COLOR_TYPE_PALETTE, 8}},
        {"opaque RGBA", 24, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, std::vector<std::uint8_t>(23 * 13, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 23 pixels, rows of 1 and 4 bits end in a partly used byte: 3 bytes with one spare
        // bit, and 12 bytes with half a byte spare.
        const Image source = c.source_bits == 24  ? samples::photo(23, 13)
                             : c.source_bits == 0 ? samples::grey(23, 13)
                                                  : samples::paletted(23, 13, c.source_bits);
        EXPECT_TRUE(samples::same_colours(source, decoded(samples::png_file(source, c.layout), Format::Png)));
    }
}

TEST(PngTest, TransparencyIsFlattenedOntoWhite) {
    const Image red = samples::filled(3, 1, samples::rgb(200, 0, 0));
    // One alpha value for each pixel, in order: opaque, fully transparent and about half.
    const Image back = decoded(samples::png_file(red, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {255, 0, 128}}), Format::Png);
    EXPECT_EQ(back.colour_at(0, 0), samples::rgb(200, 0, 0));
    EXPECT_EQ(back.colour_at(1, 0), samples::rgb(255, 255, 255));
    const imagekit::PaletteEntry half = back.colour_at(2, 0);  // half of each
    // Red is 200 x 128/255 + 255 x 127/255, about 227. Green and blue get only the white share,
    // 127. The tolerance of 1 leaves the way of rounding open.
    EXPECT_NEAR(half.red, 227, 1);
    EXPECT_NEAR(half.green, 127, 1);
    EXPECT_NEAR(half.blue, 127, 1);

    // A palette entry made transparent by tRNS.
    const Image stripes = samples::paletted(4, 1, 1);
    // Here the two alpha values belong to the two palette entries and not to the four pixels, so
    // index 0 is transparent and index 1 opaque.
    const Image palette_back =
        decoded(samples::png_file(stripes, {PNG_COLOR_TYPE_PALETTE, 1, false, {0, 255}}), Format::Png);
    EXPECT_EQ(palette_back.colour_at(0, 0), samples::rgb(255, 255, 255));
    // The opaque entry must keep its own colour, which shows that transparency is applied for each
    // entry and not to the whole palette.
    EXPECT_EQ(palette_back.colour_at(1, 0), stripes.colour_at(1, 0));
}

// ---- TIFF ----

TEST(TiffTest, ReadsCommonLayoutsAndCompressions) {
    using samples::TiffLayout;
    struct Case {
        const char* name;
        int source_bits;  // 24: photo, 0: grey photo, else paletted
        TiffLayout layout;
    };
    // TIFF tiles have sides that are multiples of 16, so a 29 x 19 picture leaves the tiles at the
    // right and bottom partly filled, and the surplus must not reach the result. TIFF colour maps
    // hold 16-bit values, which must return to the exact 8-bit colours.
    const Case cases[] = {
        {"RGB", 24, {PHOTOMETRIC_RGB}},
        {"RGB LZW", 24, {PHOTOMETRIC_RGB, 8, COMPRESSION_LZW}},
        {"RGB deflate", 24, {PHOTOMETRIC_RGB, 8, COMPRESSION_ADOBE_DEFLATE}},
        {"RGB packbits, separate planes", 24, {PHOTOMETRIC_RGB, 8, COMPRESSION_PACKBITS, true}},
        {"RGB tiled", 24, {PHOTOMETRIC_RGB, 8, COMPRESSION_NONE, false, true}},
        {"RGB 16 bits", 24, {PHOTOMETRIC_RGB, 16}},
        {"grey", 0, {PHOTOMETRIC_MINISBLACK}},
        {"palette 8", 8, {PHOTOMETRIC_PALETTE}},
        {"palette 4", 4, {PHOTOMETRIC_PALETTE, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image source = c.source_bits == 24  ? samples::photo(29, 19)
                             : c.source_bits == 0 ? samples::grey(29, 19)
                                                  : samples::paletted(29, 19, c.source_bits);
        EXPECT_TRUE(samples::same_colours(source, decoded(samples::tiff_file(source, c.layout), Format::Tiff)));
    }
}

TEST(TiffTest, TransparencyIsFlattenedOntoWhite) {
    const Image blue = samples::filled(3, 1, samples::rgb(0, 0, 200));
    const Image back = decoded(samples::tiff_file(blue, {PHOTOMETRIC_RGB, 8, COMPRESSION_NONE, false, false, {255, 0, 128}}),
                               Format::Tiff);
    // The same three alpha values as in the PNG test, but on blue. The share of 227 must now turn
    // up in the blue channel, so a decoder that swapped red and blue would be noticed.
    EXPECT_EQ(back.colour_at(0, 0), samples::rgb(0, 0, 200));
    EXPECT_EQ(back.colour_at(1, 0), samples::rgb(255, 255, 255));
    const imagekit::PaletteEntry half = back.colour_at(2, 0);
    EXPECT_NEAR(half.red, 127, 1);
    EXPECT_NEAR(half.green, 127, 1);
    EXPECT_NEAR(half.blue, 227, 1);
}

// ---- TGA ----

TEST(TgaTest, ReadsEveryTypeDepthAndOrigin) {
    using samples::TgaLayout;
    struct Case {
        const char* name;
        int source_bits;  // 24: photo, 0: grey photo, 8: paletted
        TgaLayout layout;
    };
    // Storage order and coding are varied together as well as singly, because a run-length decoder
    // has to place pixels correctly whichever side or corner the rows start from.
    const Case cases[] = {
        {"true colour 24", 24, {2, 24}},
        {"true colour 32, top-down", 24, {2, 32, false, true}},
        {"true colour 24, right to left", 24, {2, 24, false, false, true}},
        {"true colour 24, run-length", 24, {2, 24, true}},
        {"true colour 32, run-length, top-down, right to left", 24, {2, 32, true, true, true}},
        {"colour-mapped", 8, {1}},
        {"colour-mapped, run-length", 8, {1, 8, true}},
        {"grey", 0, {3}},
        {"grey, run-length, top-down", 0, {3, 8, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs of equal pixels in the left half exercise the repeat packets.
        Image source = c.source_bits == 24 ? samples::photo(31, 9)
                       : c.source_bits == 0 ? samples::grey(31, 9)
                                            : samples::paletted(31, 9, 8);
        // Columns 1 to 11 are overwritten with column 0, giving 12 equal pixels in each row, while
        // the 19 columns to the right keep their own values. The step of bits / 8 bytes needs a
        // depth of at least 8. All this must happen before the file is made, since the same
        // picture is also the expected result.
        for (int y = 0; y < 9; ++y)
            for (int x = 1; x < 12; ++x)
                std::copy_n(source.row(y), source.bits_per_pixel() / 8,
                            source.row(y) + x * source.bits_per_pixel() / 8);
        EXPECT_TRUE(samples::same_colours(source, decoded(samples::tga_file(source, c.layout), Format::Tga)));
    }
}

TEST(TgaTest, SixteenBitPixelsScaleTheirChannels) {
    const Image primaries = samples::filled(5, 3, samples::rgb(0, 255, 255));
    // Cyan uses only the lowest and highest channel values, so 5 bits lose nothing and the colours
    // must match exactly.
    EXPECT_TRUE(samples::same_colours(primaries, decoded(samples::tga_file(primaries, {2, 16}), Format::Tga)));
    const Image photo = samples::photo(17, 5);
    // The photo is also run-length coded, which tests packets whose pixels are two bytes wide. Its
    // limit of 8 follows from the 5-bit step, as for BMP.
    EXPECT_TRUE(samples::close_colours(photo, decoded(samples::tga_file(photo, {2, 16, true}), Format::Tga), 8));
}

// ---- PCX ----

TEST(PcxTest, ReadsEveryPlaneLayout) {
    using samples::PcxLayout;
    struct Case {
        const char* name;
        int source_bits;  // 24: photo, else paletted
        PcxLayout layout;
    };
    // The layout gives bits per pixel in a plane, then the number of planes. With four planes of
    // one bit, an index is spread over them, so 5 has its bit set in two planes. Packed 4-bit
    // pixels instead share a byte in pairs. With four planes of 8 bits, the extra one must not
    // alter the colours.
    const Case cases[] = {
        {"8 bits, palette at the end", 8, {8, 1}},
        {"24 bits in 3 planes", 24, {8, 3}},
        {"32 bits in 4 planes", 24, {8, 4}},
        {"16 colours in 4 planes", 4, {1, 4}},
        {"16 colours packed", 4, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image source = c.source_bits == 24 ? samples::photo(27, 7) : samples::paletted(27, 7, c.source_bits);
        EXPECT_TRUE(samples::same_colours(source, decoded(samples::pcx_file(source, c.layout), Format::Pcx)));
    }
}

TEST(PcxTest, MonochromeIsBlackAndWhiteAndMissingPaletteIsGrey) {
    const Image mono = samples::paletted(19, 4, 1);
    const Image mono_back = decoded(samples::pcx_file(mono, {1, 1}), Format::Pcx);
    // Index 1 must be white and index 0 black, whatever colours the source palette has. A row of
    // 19 pixels ends within its third byte.
    for (int x = 0; x < 19; ++x)
        EXPECT_EQ(mono_back.colour_at(x, 0).red, mono.index_at(x, 0) ? 255 : 0) << x;

    const Image indexed = samples::paletted(16, 16, 8);
    // The false leaves out the palette at the end of the file. Each index then serves as its own
    // brightness, so index 40 would read as 40, 40, 40.
    const Image grey_back = decoded(samples::pcx_file(indexed, {8, 1, false}), Format::Pcx);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(grey_back.colour_at(x, 3), samples::rgb(indexed.index_at(x, 3), indexed.index_at(x, 3), indexed.index_at(x, 3)));
}

// ---- files ----

TEST(LoadTest, ChoosesTheDecoderByExtension) {
    const Image source = samples::photo(12, 8);
    // The mixed case of the first name checks that the extension is compared without regard to
    // case.
    samples::TempFile bmp("picture.BmP"), tga("picture.tga"), misnamed("picture.png"), other("picture.gif");
    samples::write_bytes(bmp.path(), *imagekit::encode_bmp(source));
    samples::write_bytes(tga.path(), samples::tga_file(source, {2, 24}));
    // This file and the next hold a valid bitmap under another extension, so the errors expected
    // below can only come from the name.
    samples::write_bytes(misnamed.path(), *imagekit::encode_bmp(source));
    samples::write_bytes(other.path(), *imagekit::encode_bmp(source));

    auto from_bmp = imagekit::load(bmp.path());
    ASSERT_TRUE(from_bmp);
    EXPECT_TRUE(samples::same_colours(source, *from_bmp));
    auto from_tga = imagekit::load(tga.path());
    ASSERT_TRUE(from_tga);
    EXPECT_TRUE(samples::same_colours(source, *from_tga));

    auto wrong = imagekit::load(misnamed.path());
    ASSERT_FALSE(wrong);
    // The PNG decoder is chosen by name and rejects the bitmap. The loader does not look at the
    // content to find a better decoder.
    EXPECT_EQ(wrong.error().code, ErrorCode::Corrupt);
    auto unknown = imagekit::load(other.path());
    ASSERT_FALSE(unknown);
    // An unknown extension has an error code of its own, distinct from damaged content, although
    // the file exists and holds a readable picture.
    EXPECT_EQ(unknown.error().code, ErrorCode::UnsupportedFormat);
    // The extension is a supported one, so the failure must come from opening the file and not
    // from choosing a decoder.
    auto missing = imagekit::load(testing::TempDir() + "no_such_picture.jpg");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::OpenFailed);
}

TEST(LoadTest, SavedJpegAndBitmapLoadBack) {
    const Image source = samples::smooth_photo(50, 40);
    samples::TempFile jpeg("saved.jpg"), bmp("saved.bmp");
    ASSERT_TRUE(imagekit::save_jpeg(source, jpeg.path()));
    ASSERT_TRUE(imagekit::save_bmp(source, bmp.path()));
    auto jpeg_back = imagekit::load(jpeg.path());
    ASSERT_TRUE(jpeg_back);
    // The JPEG is allowed a small average error, while the bitmap below must return every colour
    // exactly.
    EXPECT_LT(samples::mean_difference(source, *jpeg_back), 2.0);
    auto bmp_back = imagekit::load(bmp.path());
    ASSERT_TRUE(bmp_back);
    EXPECT_TRUE(samples::same_colours(source, *bmp_back));

    // The directory does not exist, so the file cannot be created. Calling error() straight away
    // is only valid because this save has to fail.
    EXPECT_EQ(imagekit::save_jpeg(source, testing::TempDir() + "no/such/dir/x.jpg").error().code,
              ErrorCode::WriteFailed);
}

}  // namespace
