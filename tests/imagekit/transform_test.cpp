/*
 * Runs bilinear resampling and palette diffusion on tiny pictures whose results can be worked out
 * by hand. One pair of helpers turns a list of grey levels into a one-row picture and back, so
 * resampling cases read as plain number lists. Other pictures come from the samples helpers. The
 * operations hand back a result that is false on refusal, so the tests assert it before
 * dereferencing.
 */
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>

namespace {

using imagekit::ErrorCode;
using imagekit::Image;
using imagekit::PaletteEntry;
using samples::rgb;

// Writes the level into the three bytes of a pixel, so channel order does not matter; the 3 * x
// offset relies on 24-bit pixels.
Image row_of(const std::vector<std::uint8_t>& greys) {
    Image image = samples::filled(static_cast<int>(greys.size()), 1, {});
    for (std::size_t x = 0; x < greys.size(); ++x)
        image.row(0)[3 * x] = image.row(0)[3 * x + 1] = image.row(0)[3 * x + 2] = greys[x];
    return image;
}

// Reads green alone, which is enough for row_of pictures because their three channels are equal.
std::vector<int> greys_of(const Image& image) {
    std::vector<int> out;
    for (int x = 0; x < image.width(); ++x) out.push_back(image.colour_at(x, 0).green);
    return out;
}

TEST(ResampleTest, SamplesAtPixelCentresAndBlendsNeighbours) {
    struct Case {
        std::vector<std::uint8_t> source;
        int width;
        std::vector<int> expected;
    };
    // A target centre x maps to (x + 0.5) * source width / target width - 0.5. For 2 to 4 pixels,
    // x = 1 gives 0.25 and 255 * 0.25 = 63.75, rounded to 64. In the second case 227.5 rounds up
    // to 228.
    const Case cases[] = {
        // Target centres at source positions -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
        {{0, 255}, 4, {0, 64, 191, 255}},
        // Centres at 0.5 and 2.5: halfway between pairs.
        {{0, 100, 200, 255}, 2, {50, 228}},
        {{10, 20, 30}, 3, {10, 20, 30}},
        {{77}, 5, {77, 77, 77, 77, 77}},
    };
    for (const Case& c : cases) {
        auto out = imagekit::resample_bilinear(row_of(c.source), c.width, 1);
        ASSERT_TRUE(out);
        EXPECT_EQ(greys_of(*out), c.expected);
    }
}

TEST(ResampleTest, KeepsQuadrantsInPlaceWhenHalving) {
    const PaletteEntry colours[4] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(40, 50, 60)};
    Image source = samples::filled(8, 6, {});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Quadrants are 4 wide and 3 high: pixel (5, 4) gives 1 * 2 + 1 = 3, the last colour.
            const PaletteEntry& c = colours[(y / 3) * 2 + x / 4];
            std::uint8_t* p = source.row(y) + 3 * x;
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
    // Sample centres fall at 0.5, 2.5, 4.5, 6.5 across and at 1 and 4 down. None blends pixels
    // from two quadrants, so exact equality can be expected.
    auto half = imagekit::resample_bilinear(source, 4, 2);
    ASSERT_TRUE(half);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(half->colour_at(x, y), colours[y * 2 + x / 2]) << x << "," << y;
}

TEST(ResampleTest, PalettedPicturesComeOutAt24Bits) {
    const Image indexed = samples::paletted(10, 10, 4);
    auto same = imagekit::resample_bilinear(indexed, 10, 10);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->bits_per_pixel(), 24);
    EXPECT_TRUE(samples::same_colours(indexed, *same));
}

TEST(ResampleTest, RefusesAnEmptyTarget) {
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 4}}) {
        auto out = imagekit::resample_bilinear(samples::photo(5, 5), w, h);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().code, ErrorCode::InvalidArgument);
    }
    EXPECT_FALSE(imagekit::resample_bilinear(Image{}, 4, 4));
}

TEST(DiffusionTest, ColoursOfTheTableAreKeptExactly) {
    const Image source = samples::paletted(9, 7, 4);
    // The 24-bit copy has lost the indexes, so they must be found again from colour. Exact matches
    // leave no error to spread into neighbours.
    auto reduced = imagekit::diffuse_to_palette(*imagekit::to_rgb24(source), source.palette());
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->bits_per_pixel(), 8);
    EXPECT_EQ(reduced->palette(), source.palette());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(reduced->index_at(x, y), source.index_at(x, y));
}

TEST(DiffusionTest, ErrorIsCarriedToTheRightAndBelow) {
    // Both 100 and 120 are nearer to 0 than to 255, so without carried error no pixel here would
    // turn white.
    const std::vector<PaletteEntry> black_white = {rgb(0, 0, 0), rgb(255, 255, 255)};
    // 100 becomes black; 7/16 of its error lifts the next 100 to 144, which becomes white.
    auto pair = imagekit::diffuse_to_palette(row_of({100, 100}), black_white);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->index_at(0, 0), 0);
    EXPECT_EQ(pair->index_at(1, 0), 1);

    // 120 becomes black; the pixel below gets 5/16 of its error (38 more: 158, white).
    Image column = samples::filled(1, 2, rgb(120, 120, 120));
    auto below = imagekit::diffuse_to_palette(column, black_white);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->index_at(0, 0), 0);
    EXPECT_EQ(below->index_at(0, 1), 1);
}

TEST(DiffusionTest, KeepsTheAverageOfAFlatArea) {
    const std::vector<PaletteEntry> black_white = {rgb(0, 0, 0), rgb(255, 255, 255)};
    for (int level : {32, 100, 128, 200}) {
        const auto v = static_cast<std::uint8_t>(level);
        auto reduced = imagekit::diffuse_to_palette(samples::filled(64, 64, rgb(v, v, v)), black_white);
        ASSERT_TRUE(reduced);
        double white = 0;
        // White has index 1, so summing indexes counts white pixels. Level 100 should give about
        // 1606 of 4096, and the tolerance of 0.01 allows about 41 either way.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) white += reduced->index_at(x, y);
        EXPECT_NEAR(white / (64 * 64), level / 255.0, 0.01) << level;
    }
}

TEST(DiffusionTest, NearestColourPrefersTheLowestIndexAmongEquals) {
    const std::vector<PaletteEntry> table = {rgb(9, 9, 9), rgb(50, 50, 50), rgb(50, 50, 50), rgb(90, 90, 90)};
    auto reduced = imagekit::diffuse_to_palette(samples::filled(3, 3, rgb(50, 50, 50)), table);
    ASSERT_TRUE(reduced);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(reduced->index_at(x, y), 1);
}

TEST(DiffusionTest, RefusesAnEmptyOrOversizedTable) {
    const Image picture = samples::photo(4, 4);
    EXPECT_FALSE(imagekit::diffuse_to_palette(picture, {}));
    // An 8-bit index reaches 256 entries, so 257 is refused while 256 passes, even with identical
    // entries.
    EXPECT_FALSE(imagekit::diffuse_to_palette(picture, std::vector<PaletteEntry>(257)));
    EXPECT_TRUE(imagekit::diffuse_to_palette(picture, std::vector<PaletteEntry>(256)));
}

}  // namespace
