// The image kit as the program links it: without its own HEIF decoding (vexlo_imagekit_heif),
// so without libheif's decoders at the program's start. Every HEIF picture is then decoded by
// the helper program, the one without a time limit too.
#include "codecs.h"
#include "heif_helper.h"
#include "sample_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using imagekit::DecodeOptions;
using imagekit::Format;
using imagekit::Image;
using samples::Bytes;

TEST(HeifInTheHelper, WithoutTheKitsOwnDecoderEveryLimitDecodesInTheHelper) {
    auto* const here = &imagekit::detail::decode_heif_here;  // weak: null where it is not linked
    ASSERT_TRUE(here == nullptr) << "this test must not link vexlo_imagekit_heif";
    auto picture = Image::create(64, 48, 24);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) std::memcpy(picture->row(y) + 3 * x, x < 32 ? "\x14\x28\xdc" : "\xdc\x28\x14", 3);
    const Bytes file = samples::heif_file(*picture);
    if (file.empty()) GTEST_SKIP() << "no HEVC encoder to make a sample";
    const Bytes cut(file.begin(), file.begin() + 40);
    std::vector<std::uint8_t> first;
    for (const int limit : {0, DecodeOptions{}.time_limit_ms}) {
        SCOPED_TRACE(limit);
        DecodeOptions options;
        options.time_limit_ms = limit;
        auto decoded = imagekit::decode(file, Format::Heif, options);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->width(), 64);
        EXPECT_EQ(decoded->height(), 48);
        EXPECT_GT(decoded->colour_at(8, 24).red, 180);
        EXPECT_GT(decoded->colour_at(56, 24).blue, 180);
        const auto pixels = decoded->pixels();
        if (first.empty()) first.assign(pixels.begin(), pixels.end());
        else EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), first.begin(), first.end()));
        const auto refused = imagekit::decode(cut, Format::Heif, options);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, imagekit::ErrorCode::Corrupt);
    }
}

}  // namespace
