// The 8-bit bitmap a photo becomes for the handheld: size attempts, layout and palette.
#include "codecs.h"
#include "handheld_bitmap.h"
#include "sample_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using imagekit::ErrorCode;
using imagekit::HandheldBitmap;
using imagekit::Image;
using imagekit::PaletteEntry;
using imagekit::Size;
using samples::rgb;

// Turns the palette text, decimal numbers each followed by a comma, back into entries:
// "0,0,0,255,255,255," gives black and white. The comma at the end adds no empty item, because
// getline fails once nothing is left to read. An empty item in the middle would make std::stoi
// throw.
std::vector<PaletteEntry> parse_palette(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stoi(item));
    std::vector<PaletteEntry> palette;
    // Takes red, green and blue in threes; one or two numbers left over at the end are dropped, so
    // tests that rely on a full table check its size.
    for (std::size_t i = 0; i + 2 < numbers.size(); i += 3)
        palette.push_back(rgb(static_cast<std::uint8_t>(numbers[i]), static_cast<std::uint8_t>(numbers[i + 1]),
                              static_cast<std::uint8_t>(numbers[i + 2])));
    return palette;
}

// Looks up a pixel's palette index, then its colour. Rows lie width_bytes apart, not width: in a
// 30-pixel-wide bitmap with 32-byte rows, pixel (5, 2) is byte 2 * 32 + 5 = 69. Both at() calls
// throw when out of range, but an x inside the row padding goes unnoticed.
PaletteEntry colour_in(const HandheldBitmap& bitmap, const std::vector<PaletteEntry>& palette, int x, int y) {
    return palette.at(bitmap.bits.at(static_cast<std::size_t>(y) * bitmap.width_bytes + x));
}

class HandheldBitmapTest : public ::testing::Test {
protected:
    // The conversion writes a BMP to this path besides returning the rows. Repeated make() calls
    // in one test share the path, so the file belongs to the latest bitmap only.
    samples::TempFile scratch{"bmTemp"};

    // A failed conversion is recorded without ending the test: the caller goes on with an empty
    // bitmap, on which colour_in() throws instead of reading out of bounds.
    HandheldBitmap make(const Image& picture) {
        auto bitmap = imagekit::make_handheld_bitmap(picture, scratch.path());
        if (!bitmap) ADD_FAILURE() << bitmap.error().message;
        return bitmap ? std::move(bitmap).value() : HandheldBitmap{};
    }
};

TEST(HandheldSizeTest, FitsIntoTheScreenWithIntegerArithmetic) {
    struct Case {
        int width, height;
        Size fitted;
    };
    // The longer side becomes 160 and the other is scaled and cut down: 300x200 gives 160 * 200 /
    // 300 = 106, not 107. Smaller pictures are enlarged, as 100x100 shows. For 1x16001 the
    // division gives 0, which is raised to 1.
    for (const Case& c : {Case{640, 480, {160, 120}}, Case{480, 640, {120, 160}}, Case{4000, 3000, {160, 120}},
                          Case{3000, 4000, {120, 160}}, Case{100, 100, {160, 160}}, Case{300, 200, {160, 106}},
                          Case{200, 300, {106, 160}}, Case{1000, 10, {160, 1}}, Case{1, 16001, {1, 160}},
                          Case{64001, 1, {160, 1}}}) {
        EXPECT_EQ(imagekit::fit_to_handheld_screen(c.width, c.height), c.fitted) << c.width << "x" << c.height;
    }
}

// Fitting would enlarge this photo to 160x160, so the test also shows that fitting is skipped when
// the full size is small enough. A width of 100 is a multiple of 4, hence rows without padding.
TEST_F(HandheldBitmapTest, SmallPhotoKeepsItsFullSize) {
    const HandheldBitmap bitmap = make(samples::photo(100, 100));
    EXPECT_EQ(bitmap.width, 100);
    EXPECT_EQ(bitmap.height, 100);
    EXPECT_EQ(bitmap.width_bytes, 100);
    EXPECT_EQ(bitmap.planes, 1);
    EXPECT_EQ(bitmap.bits_per_pixel, 8);
    EXPECT_EQ(bitmap.bits_size(), 10000);
    EXPECT_EQ(bitmap.bits.size(), 10000u);
    EXPECT_EQ(parse_palette(bitmap.palette).size(), 256u);
}

TEST_F(HandheldBitmapTest, LargePhotoIsFittedWhileTheFullSizeJpegKeepsItsSize) {
    const Image photo = samples::smooth_photo(640, 480);
    const HandheldBitmap bitmap = make(photo);
    EXPECT_EQ(bitmap.width, 160);
    EXPECT_EQ(bitmap.height, 120);
    EXPECT_EQ(bitmap.width_bytes, 160);
    EXPECT_EQ(bitmap.bits_per_pixel, 8);
    EXPECT_EQ(bitmap.bits.size(), 19200u);

    samples::TempFile full("120.jpg");
    ASSERT_TRUE(imagekit::save_jpeg(photo, full.path()));
    auto kept = imagekit::load(full.path());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width(), 640);
    EXPECT_EQ(kept->height(), 480);
}

// The limit applies to the padded size, with rows rounded up to a multiple of 4 bytes, and 64,000
// itself still passes. 250x256 has exactly 64,000 pixels, yet its 252-byte rows take it over, so
// it is fitted to 160 * 250 / 256 = 156 by 160.
TEST_F(HandheldBitmapTest, SixtyFourThousandBytesDecideBetweenTheAttempts) {
    struct Case {
        int width, height;
        int expected_width, expected_height, width_bytes;
    };
    for (const Case& c : {Case{30, 10, 30, 10, 32},          // padded rows
                          Case{252, 252, 252, 252, 252},     // 63,504 bytes
                          Case{253, 253, 160, 160, 160},     // 64,768 bytes
                          Case{250, 256, 156, 160, 156},     // 252 x 256 = 64,512 bytes
                          Case{64000, 1, 64000, 1, 64000},   // exactly 64,000
                          Case{1, 16000, 1, 16000, 4}}) {    // exactly 64,000
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const HandheldBitmap bitmap = make(samples::photo(c.width, c.height));
        EXPECT_EQ(bitmap.width, c.expected_width);
        EXPECT_EQ(bitmap.height, c.expected_height);
        EXPECT_EQ(bitmap.width_bytes, c.width_bytes);
        EXPECT_EQ(bitmap.bits.size(), static_cast<std::size_t>(c.width_bytes) * c.expected_height);
    }
}

// Both shapes pad to 64,004 bytes, just over the limit, so they must go through fitting, where the
// short side would come out as 0.
TEST_F(HandheldBitmapTest, ShapesThatWouldFitToAZeroSideKeepOnePixel) {
    for (auto [w, h, fw, fh] : {std::tuple{1, 16001, 1, 160}, std::tuple{64001, 1, 160, 1}}) {
        auto bitmap = imagekit::make_handheld_bitmap(samples::photo(w, h), scratch.path());
        ASSERT_TRUE(bitmap) << w << "x" << h;
        EXPECT_EQ(bitmap->width, fw);
        EXPECT_EQ(bitmap->height, fh);
    }
    // An empty image has no pixel to keep and must be reported as an error, not as a bitmap of
    // size zero.
    EXPECT_FALSE(imagekit::make_handheld_bitmap(Image{}, scratch.path()));
}

TEST_F(HandheldBitmapTest, AtMost256EvenColoursAreKeptExactly) {
    Image picture = samples::filled(64, 48, {});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Blocks of 4x3 pixels, 16 across and 16 down, number i from 0 to 255.
            const int i = (x / 4) + 16 * (y / 3);  // 256 blocks
            std::uint8_t* p = picture.row(y) + 3 * x;
            // Bytes are in blue, green, red order. All values are even, and green and red alone
            // tell the blocks apart: i = 200 gives blue 1200 & 0xFE = 176, green 102 and red 144.
            // An odd value could be changed by the reduction and break the exact comparison.
            p[0] = static_cast<std::uint8_t>((i * 6) & 0xFE);
            p[1] = static_cast<std::uint8_t>(2 * (i / 128) + 100);
            p[2] = static_cast<std::uint8_t>(2 * (i % 128));
        }
    const HandheldBitmap bitmap = make(picture);
    const std::vector<PaletteEntry> palette = parse_palette(bitmap.palette);
    ASSERT_EQ(palette.size(), 256u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(colour_in(bitmap, palette, x, y), picture.colour_at(x, y)) << x << "," << y;
}

TEST_F(HandheldBitmapTest, ColoursDifferingOnlyInTheLowestBitShareAnEntry) {
    Image picture = samples::filled(20, 20, rgb(10, 20, 30));
    for (int y = 0; y < 20; y += 2)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            // Blue, green, red: this is rgb(11, 21, 31), one above the fill colour in each
            // channel. Even rows hold it and odd rows the fill, and both must come out as the even
            // colour.
            p[0] = 31, p[1] = 21, p[2] = 11;
        }
    const HandheldBitmap bitmap = make(picture);
    const std::vector<PaletteEntry> palette = parse_palette(bitmap.palette);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(colour_in(bitmap, palette, x, y), rgb(10, 20, 30));
}

// Black comes first although white covers 56 of the 64 pixels and appears earlier, so the table
// order follows neither first appearance nor the larger count.
TEST_F(HandheldBitmapTest, PaletteTextListsTheTableThenUnusedWhiteEntries) {
    Image picture = samples::filled(8, 8, rgb(255, 255, 255));
    for (int x = 0; x < 8; ++x) picture.row(3)[3 * x] = picture.row(3)[3 * x + 1] = picture.row(3)[3 * x + 2] = 0;
    const HandheldBitmap bitmap = make(picture);
    std::string expected = "0,0,0,";
    for (int i = 0; i < 255; ++i) expected += "255,255,255,";
    EXPECT_EQ(bitmap.palette, expected);

    // In the text a used white and an unused one look alike. Only the entry's fourth member
    // separates them, 0 for used and 255 for unused, so the reduced image is checked directly.
    auto reduced = imagekit::reduce_to_handheld_palette(picture);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->palette()[0], (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(reduced->palette()[1], (PaletteEntry{255, 255, 255, 0}));
    for (std::size_t i = 2; i < 256; ++i) EXPECT_EQ(reduced->palette()[i], (PaletteEntry{255, 255, 255, 255})) << i;
}

TEST_F(HandheldBitmapTest, RowsStartAtTheTopAndMatchTheScratchBitmap) {
    Image picture = samples::filled(10, 6, rgb(200, 0, 0));
    // Turns the lower half from red to blue by swapping the first and third byte. Halves of
    // different colours expose both an upside-down bitmap and a swapped channel order.
    for (int y = 3; y < 6; ++y)
        for (int x = 0; x < 10; ++x) picture.row(y)[3 * x] = 200, picture.row(y)[3 * x + 2] = 0;
    const HandheldBitmap bitmap = make(picture);
    const std::vector<PaletteEntry> palette = parse_palette(bitmap.palette);
    EXPECT_EQ(colour_in(bitmap, palette, 0, 0), rgb(200, 0, 0));
    EXPECT_EQ(colour_in(bitmap, palette, 9, 5), rgb(0, 0, 200));

    auto scratch_bitmap = imagekit::load(scratch.path(), imagekit::Format::Bmp);
    ASSERT_TRUE(scratch_bitmap);
    EXPECT_EQ(scratch_bitmap->width(), bitmap.width);
    EXPECT_EQ(scratch_bitmap->height(), bitmap.height);
    EXPECT_EQ(scratch_bitmap->bits_per_pixel(), 8);
    // Compares whole buffers, so row order and padding bytes must agree too, not just the visible
    // pixels.
    EXPECT_EQ(std::vector<std::uint8_t>(scratch_bitmap->pixels().begin(), scratch_bitmap->pixels().end()), bitmap.bits);
}

// The directory does not exist, so the scratch file cannot be created. The conversion must then
// fail as a whole, even though the picture itself is fine.
TEST_F(HandheldBitmapTest, AScratchFileThatCannotBeWrittenFails) {
    auto bitmap = imagekit::make_handheld_bitmap(samples::photo(10, 10), testing::TempDir() + "no/such/dir/bmTemp");
    ASSERT_FALSE(bitmap);
    EXPECT_EQ(bitmap.error().code, ErrorCode::WriteFailed);
}

// The bitmap of each picture the tests above use, and of phone-sized photos, as the kit made it
// before photos were decoded at reduced size: a digest of the size, the rows and the palette
// text. A change in resampling, quantising, diffusion or layout changes a digest.
std::uint64_t digest(const HandheldBitmap& bitmap) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // Continues the same running hash over each block, so the order of the add() calls is part of
    // the result; reordering them changes every expected value below.
    auto add = [&](const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const std::uint8_t*>(data)[i]) * 1099511628211ull;
    };
    // The numbers are hashed as they lie in memory, so the expected values hold only for the same
    // integer size and byte order. Hashing the size first separates bitmaps with equal bytes but
    // different shapes.
    add(&bitmap.width, sizeof bitmap.width);
    add(&bitmap.height, sizeof bitmap.height);
    add(&bitmap.width_bytes, sizeof bitmap.width_bytes);
    add(bitmap.bits.data(), bitmap.bits.size());
    add(bitmap.palette.data(), bitmap.palette.size());
    return hash;
}

// The same picture as in AtMost256EvenColoursAreKeptExactly. Changing the formula here invalidates
// its digest in the table below.
Image even_colours() {
    Image picture = samples::filled(64, 48, {});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int i = (x / 4) + 16 * (y / 3);
            std::uint8_t* p = picture.row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>((i * 6) & 0xFE);
            p[1] = static_cast<std::uint8_t>(2 * (i / 128) + 100);
            p[2] = static_cast<std::uint8_t>(2 * (i % 128));
        }
    return picture;
}

TEST_F(HandheldBitmapTest, BitmapsOfTheSamePixelsStayAsTheyWere) {
    struct Case {
        const char* name;
        Image picture;
        std::uint64_t expected;
    };
    // Covers both sides of the 64,000-byte limit, fitting to a side of 1, and paletted and grey
    // sources. The paletted picture, 300 * 200 = 60,000 bytes, stays within the limit, while the
    // grey one exceeds it.
    const Case cases[] = {
        {"photo 100x100", samples::photo(100, 100), 0x362280a69621c3a8ull},
        {"smooth 640x480", samples::smooth_photo(640, 480), 0xc597b313e036bea6ull},
        {"photo 30x10", samples::photo(30, 10), 0x61f9bf32a2f5b5f5ull},
        {"photo 252x252", samples::photo(252, 252), 0x65dc3c306cedb072ull},
        {"photo 253x253", samples::photo(253, 253), 0x310c04b2270f7fdcull},
        {"photo 250x256", samples::photo(250, 256), 0xbe128f31140b80fcull},
        {"photo 64000x1", samples::photo(64000, 1), 0x9a4dd19c126c28d0ull},
        {"photo 1x16000", samples::photo(1, 16000), 0x7520bc370551f1a4ull},
        {"photo 1x16001", samples::photo(1, 16001), 0xae9140ed70a611f0ull},
        {"photo 64001x1", samples::photo(64001, 1), 0x1a1555fb42115046ull},
        {"even colours 64x48", even_colours(), 0x545f78f30943d987ull},
        {"photo 1600x1200", samples::photo(1600, 1200), 0x248607a659bce97eull},
        {"smooth 4000x3000", samples::smooth_photo(4000, 3000), 0xde38a0ba89ad7805ull},
        {"smooth 3000x4000", samples::smooth_photo(3000, 4000), 0xe298a389072d767dull},
        {"paletted 8 bits 300x200", samples::paletted(300, 200, 8), 0xacc888ece380f8a7ull},
        {"grey 1000x300", samples::grey(1000, 300), 0x74378634cf88c89full},
    };
    // A mismatch does not stop the loop, so one run names all the pictures whose bitmap changed.
    for (const Case& c : cases) {
        const HandheldBitmap bitmap = make(c.picture);
        EXPECT_EQ(digest(bitmap), c.expected) << c.name;
    }
}

}  // namespace
