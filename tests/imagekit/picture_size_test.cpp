// The size of a JPEG read from its header is the size its decode gives, turned
// as the decode turns it; data that is no JPEG, cut short or lying gives no size
// or exactly the size it claims, never more work than its header.
#include "picture_size.h"

#include "codecs.h"
#include "sample_files.h"

#include <gtest/gtest.h>

namespace {

using samples::Bytes;

TEST(PictureSize, TheHeaderGivesTheDecodedSizeForEveryOrientation) {
    const auto picture = samples::smooth_photo(37, 21);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool big_endian : {false, true}) {
            const Bytes file = samples::jpeg_with_orientation(picture, orientation, big_endian);
            const auto decoded = imagekit::decode(file, imagekit::Format::Jpeg);
            ASSERT_TRUE(decoded) << orientation;
            const auto size = imagekit::jpeg_header_size(file);
            ASSERT_TRUE(size) << orientation;
            EXPECT_EQ(*size, (imagekit::PictureSize{decoded->width(), decoded->height()})) << orientation;
        }
    }
    const auto plain = imagekit::encode_jpeg(samples::photo(64, 9));
    ASSERT_TRUE(plain);
    EXPECT_EQ(imagekit::jpeg_header_size(*plain), (imagekit::PictureSize{64, 9}));
}

TEST(PictureSize, DataWithoutAFrameHeaderGivesNoSize) {
    const auto plain = imagekit::encode_jpeg(samples::photo(16, 16));
    ASSERT_TRUE(plain);
    const Bytes& file = *plain;
    // Where the frame header starts: every cut before its end leaves no size.
    std::size_t sof = 2;
    while (sof + 1 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 1, file.size());
    for (std::size_t cut = 0; cut < sof + 11; ++cut)
        EXPECT_FALSE(imagekit::jpeg_header_size({file.data(), cut})) << cut;
    const Bytes noise = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_FALSE(imagekit::jpeg_header_size(noise));
    // A segment whose length runs past the end of the data.
    const Bytes overlong = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 0x00, 0x00};
    EXPECT_FALSE(imagekit::jpeg_header_size(overlong));
    // A scan before any frame header.
    const Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 16, 0, 16, 1, 1, 0x11, 0};
    EXPECT_FALSE(imagekit::jpeg_header_size(scanFirst));
    // A frame of no width.
    const Bytes noWidth = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 16, 0, 0, 1, 1, 0x11, 0};
    EXPECT_FALSE(imagekit::jpeg_header_size(noWidth));
}

TEST(PictureSize, AHeaderThatLiesIsTakenAtItsWordAndTheFileIsReadOnlyInPart) {
    // 65535 x 65535 claimed by a file of a few bytes: the caller checks the size.
    const Bytes liar = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0};
    EXPECT_EQ(imagekit::jpeg_header_size(liar), (imagekit::PictureSize{65535, 65535}));
    samples::TempFile file("liar.jpg");
    samples::write_bytes(file.path(), liar);
    EXPECT_EQ(imagekit::read_jpeg_header_size(file.path()), (imagekit::PictureSize{65535, 65535}));
    EXPECT_FALSE(imagekit::read_jpeg_header_size("/nonexistent/photo.jpg"));
}

}  // namespace
