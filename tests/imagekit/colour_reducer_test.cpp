// The octree quantiser on colours small enough to follow by hand.
#include "colour_reducer.h"
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>

namespace {

using imagekit::CColourReducer;
using imagekit::Image;
using imagekit::PaletteEntry;
using samples::rgb;

// Blues that share every bit above bit 2 (P, Q) or above bit 1 in pairs:
// P and Q meet in one node of level 6, R and S in another created after it.
const PaletteEntry P = rgb(0, 0, 0), Q = rgb(0, 0, 2), R = rgb(0, 0, 4), S = rgb(0, 0, 6);

// One run of the quantiser. The order of the added colours is part of the input, because it
// decides when the limit is passed and which node was created last.
struct Case {
    const char* name;
    unsigned max_colours;
    unsigned colour_bits;
    std::vector<PaletteEntry> added;
    std::vector<PaletteEntry> table;  // expected, also giving the leaf count
};

TEST(ColourReducerTest, BuildsTheTableByTheTreeRules) {
    // Merged leaves give the average of their colours, rounded down. Reds of 10, 10 and 11 give 31
    // / 3 = 10. P and Q have blues of 0 and 2 and become 1; R and S, with 4 and 6, become 5. Black
    // and white reduced to one entry give 255 / 2 = 127, and 9 with 200 gives 209 / 2 = 104.
    const Case cases[] = {
        {"7 significant bits: colours differing in the lowest bit share a leaf", 256, 7,
         {rgb(10, 20, 30), rgb(11, 21, 31)}, {rgb(10, 20, 30)}},
        {"8 significant bits keep them apart", 256, 8,
         {rgb(11, 21, 31), rgb(10, 20, 30)}, {rgb(10, 20, 30), rgb(11, 21, 31)}},
        {"more than 8 significant bits count as 8", 256, 12,
         {rgb(11, 21, 31), rgb(10, 20, 30)}, {rgb(10, 20, 30), rgb(11, 21, 31)}},
        {"average by integer division", 256, 7,
         {rgb(10, 20, 30), rgb(10, 21, 31), rgb(11, 21, 31)}, {rgb(10, 20, 30)}},
        {"entries follow the tree (child 4 red, 2 green, 1 blue), not the order of arrival", 256, 7,
         {rgb(255, 255, 255), rgb(255, 0, 0), rgb(0, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0)},
         {rgb(0, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 0, 0), rgb(255, 255, 255)}},
        {"the deepest reducible level goes first", 2, 7,
         {P, Q, rgb(128, 0, 0)}, {rgb(0, 0, 1), rgb(128, 0, 0)}},
        {"within a level, the node put on the list last goes first", 3, 7,
         {P, Q, R, S}, {P, Q, rgb(0, 0, 5)}},
        {"with no reducible node below it, the root is reduced", 1, 1,
         {rgb(0, 0, 0), rgb(255, 255, 255)}, {rgb(127, 127, 127)}},
        {"a maximum of zero still keeps one colour", 0, 7,
         {rgb(9, 9, 9), rgb(200, 200, 200)}, {rgb(104, 104, 104)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CColourReducer reducer(c.max_colours, c.colour_bits);
        // Reduction takes place while colours arrive, so no closing call is needed before the
        // table is read.
        for (const PaletteEntry& colour : c.added) reducer.add_colour(colour.red, colour.green, colour.blue);
        EXPECT_EQ(reducer.leaf_count(), c.table.size());
        EXPECT_EQ(reducer.colour_table(), c.table);
    }
}

TEST(ColourReducerTest, LeavesNeverExceedTheMaximum) {
    CColourReducer reducer(16, 7);
    std::uint32_t state = 7;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps around, so this yields the same 5000 colours on every run. The
        // channels come from the upper three bytes, as the low bits of such a generator repeat
        // soon.
        state = state * 1664525 + 1013904223;
        reducer.add_colour(static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                           static_cast<std::uint8_t>(state >> 8));
        // Checked after each colour, so the limit must hold all the time and not just once the
        // last colour is in.
        ASSERT_LE(reducer.leaf_count(), 16u) << "after " << i + 1 << " colours";
    }
    // From 16 leaves, one reduction can go down to 16 - 7 = 9, so fewer would mean that more was
    // merged than needed.
    EXPECT_GE(reducer.leaf_count(), 9u);  // reducing a node removes at most 7 leaves
    EXPECT_EQ(reducer.colour_table().size(), reducer.leaf_count());
}

// Colours are laid out from the top row down, left to right. The list must hold at least width x
// height entries, as the index is not checked.
Image picture_of(int width, int height, const std::vector<PaletteEntry>& colours) {
    Image image = samples::filled(width, height, {});
    for (int i = 0; i < width * height; ++i) {
        // In a 2 x 2 picture, i = 3 gives row 1, byte 3, the second pixel of the bottom row.
        std::uint8_t* p = image.row(i / width) + 3 * (i % width);
        p[0] = colours[static_cast<std::size_t>(i)].blue;
        p[1] = colours[static_cast<std::size_t>(i)].green;
        p[2] = colours[static_cast<std::size_t>(i)].red;
    }
    return image;
}

TEST(ColourReducerTest, PicturesAreReadRowByRowFromTheTopAndLeftToRight) {
    // Whichever of the two level-6 nodes is created second is the one reduced.
    struct PictureCase {
        const char* name;
        Image picture;
        std::vector<PaletteEntry> table;
    };
    // Four colours against a limit of three force exactly one reduction, and the averaged blue
    // shows which pair was hit. In the first case R and S come last and give 5; reading from the
    // bottom would merge P and Q to 1. In the last case P creates its node before R does, while
    // reading from the right would start with S and reverse this.
    const PictureCase cases[] = {
        {"top row first", picture_of(2, 2, {P, Q, R, S}), {P, Q, rgb(0, 0, 5)}},
        {"bottom row last", picture_of(2, 2, {R, S, P, Q}), {rgb(0, 0, 1), R, S}},
        {"left to right", picture_of(4, 1, {P, R, Q, S}), {P, Q, rgb(0, 0, 5)}},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CColourReducer reducer(3, 7);
        ASSERT_TRUE(reducer.process_image(c.picture));
        EXPECT_EQ(reducer.colour_table(), c.table);
    }
}

TEST(ColourReducerTest, TwentyFourBitPixelsAreBlueGreenRed) {
    CColourReducer reducer(256, 8);
    // Red and blue differ, so swapped channels would give 50, 10, 200. Six equal pixels average to
    // their exact colour.
    ASSERT_TRUE(reducer.process_image(samples::filled(3, 2, rgb(200, 10, 50))));
    EXPECT_EQ(reducer.colour_table(), std::vector<PaletteEntry>{rgb(200, 10, 50)});
}

TEST(ColourReducerTest, PalettedPixelsCountWithTheirPaletteColour) {
    for (int bits : {1, 4, 8}) {
        const Image indexed = samples::paletted(23, 17, bits);
        CColourReducer from_indices(12, 7), from_colours(12, 7);
        ASSERT_TRUE(from_indices.process_image(indexed));
        // The same picture expanded to 24 bits serves as the reference: going through the palette
        // must give the same table as reading the colours directly.
        ASSERT_TRUE(from_colours.process_image(*imagekit::to_rgb24(indexed)));
        EXPECT_EQ(from_indices.colour_table(), from_colours.colour_table()) << bits << " bits";
        // Two colours stay below the limit of 12, while the 16 and 256 colours of the deeper
        // pictures are cut down to it.
        EXPECT_EQ(from_indices.leaf_count(), std::min(12u, 1u << bits)) << bits << " bits";
    }
    CColourReducer reducer(256, 7);
    // An empty picture is refused and must leave the tree without a leaf.
    EXPECT_FALSE(reducer.process_image(Image{}));
    EXPECT_EQ(reducer.leaf_count(), 0u);
}

}  // namespace
