// Photos as phones take them: the recorded orientation, large reductions,
// HEIF and WebP files, colour profiles and gamma, and the pixel limit.
#include "codecs.h"
#include "handheld_bitmap.h"
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>

#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using imagekit::DecodeOptions;
using imagekit::ErrorCode;
using imagekit::Format;
using imagekit::Image;
using samples::Bytes;
using samples::rgb;

// A picture whose every pixel has its own colour: red = 40 x + 1, green = 40 y + 1.
Image numbered(int width, int height) {
    Image picture = *Image::create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            p[0] = 0, p[1] = static_cast<std::uint8_t>(40 * y + 1), p[2] = static_cast<std::uint8_t>(40 * x + 1);
        }
    return picture;
}

// Which source pixel (x, y) an output pixel shows, from its colour.
std::pair<int, int> source_of(const Image& picture, int x, int y) {
    const auto c = picture.colour_at(x, y);
    return {(c.red - 1) / 40, (c.green - 1) / 40};
}

TEST(Orientation, EachExifValueTurnsThePictureUpright) {
    // Source 3 x 2; expected: the source pixel at the output's top left and top right.
    struct Case {
        int orientation, width, height;
        std::pair<int, int> top_left, top_right;
    };
    const Case cases[] = {
        {1, 3, 2, {0, 0}, {2, 0}}, {2, 3, 2, {2, 0}, {0, 0}}, {3, 3, 2, {2, 1}, {0, 1}},
        {4, 3, 2, {0, 1}, {2, 1}}, {5, 2, 3, {0, 0}, {0, 1}}, {6, 2, 3, {0, 1}, {0, 0}},
        {7, 2, 3, {2, 1}, {2, 0}}, {8, 2, 3, {2, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        auto turned = imagekit::apply_exif_orientation(numbered(3, 2), c.orientation);
        ASSERT_TRUE(turned) << c.orientation;
        EXPECT_EQ(turned->width(), c.width) << c.orientation;
        EXPECT_EQ(turned->height(), c.height) << c.orientation;
        EXPECT_EQ(source_of(*turned, 0, 0), c.top_left) << c.orientation;
        EXPECT_EQ(source_of(*turned, turned->width() - 1, 0), c.top_right) << c.orientation;
    }
}

// An EXIF JPEG with its APP1 segment (the one samples::jpeg_with_orientation writes).
Bytes exif_segment_of(const Bytes& jpeg) {
    const std::size_t length = jpeg[4] << 8 | jpeg[5];
    return Bytes(jpeg.begin() + 2, jpeg.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

Bytes with_segment(Bytes jpeg, const Bytes& segment) {
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());  // after SOI
    return jpeg;
}

TEST(Orientation, PortraitJpegIsLoadedUpright) {
    // A 64 x 32 picture, red on the left, blue on the right, taken turned a
    // quarter: shown upright it is 32 x 64 with red on top.
    Image picture = samples::filled(64, 32, rgb(0, 0, 255));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) std::memcpy(picture.row(y) + 3 * x, "\x00\x00\xff", 3);
    for (bool big_endian : {false, true}) {
        auto upright = imagekit::decode(samples::jpeg_with_orientation(picture, 6, big_endian), Format::Jpeg);
        ASSERT_TRUE(upright) << upright.error().message;
        EXPECT_EQ(upright->width(), 32);
        EXPECT_EQ(upright->height(), 64);
        EXPECT_GT(upright->colour_at(16, 8).red, 200);
        EXPECT_GT(upright->colour_at(16, 56).blue, 200);
    }
    DecodeOptions as_stored;
    as_stored.apply_orientation = false;
    auto stored = imagekit::decode(samples::jpeg_with_orientation(picture, 6, false), Format::Jpeg, as_stored);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width(), 64);
}

TEST(Orientation, MalformedExifIsIgnored) {
    const Image picture = samples::smooth_photo(16, 8);
    const Bytes jpeg = *imagekit::encode_jpeg(picture);
    Bytes broken = exif_segment_of(samples::jpeg_with_orientation(picture, 6, false));
    broken[10 + 4] = 0xFF;  // the directory offset points past the data
    Bytes bad_value = exif_segment_of(samples::jpeg_with_orientation(picture, 9, false));
    Bytes cut = {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I'};
    for (const Bytes& segment : {broken, bad_value, cut}) {
        auto decoded = imagekit::decode(with_segment(jpeg, segment), Format::Jpeg);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->width(), 16);
    }
}

// One-pixel black and white columns: the worst case for a reduction.
Image stripes(int width, int height) {
    Image picture = *Image::create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::memset(picture.row(y) + 3 * x, x % 2 ? 255 : 0, 3);
    return picture;
}

double mean_distance_from_grey(const Image& picture) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) sum += std::abs(picture.colour_at(x, y).red - 127.5);
    return sum / (picture.width() * picture.height());
}

TEST(Reduction, LargeReductionsAverageTheAreaAndDoNotAlias) {
    // Seven source columns an output column: the bilinear step alone lands on
    // single columns and shows pure black and white stripes.
    auto averaged = imagekit::resample_reduce(stripes(1120, 840), 160, 120);
    ASSERT_TRUE(averaged);
    EXPECT_EQ(averaged->width(), 160);
    EXPECT_EQ(averaged->height(), 120);
    EXPECT_LT(mean_distance_from_grey(*averaged), 20.0);
    auto sampled = imagekit::resample_bilinear(stripes(1120, 840), 160, 120);
    EXPECT_GT(mean_distance_from_grey(*sampled), 120.0);
    // An even factor averages to the grey exactly.
    EXPECT_LT(mean_distance_from_grey(*imagekit::resample_reduce(stripes(1280, 960), 160, 120)), 1.0);
}

TEST(Reduction, SmallReductionsStayBilinear) {
    const Image picture = samples::photo(300, 200);
    auto reduced = imagekit::resample_reduce(picture, 160, 106);
    auto bilinear = imagekit::resample_bilinear(picture, 160, 106);
    ASSERT_TRUE(reduced && bilinear);
    EXPECT_TRUE(samples::same_colours(*bilinear, *reduced));
}

TEST(Reduction, BoxAveragesTakeTheRemainderIntoTheLastBlock) {
    Image picture = samples::filled(5, 1, rgb(0, 0, 0));
    picture.row(0)[3 * 4 + 2] = 250;  // the fifth pixel red
    auto reduced = imagekit::box_reduce(picture, 2, 1);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->width(), 2);
    EXPECT_EQ(reduced->colour_at(0, 0).red, 0);
    EXPECT_EQ(reduced->colour_at(1, 0).red, 83);  // (0 + 0 + 250) / 3
}

TEST(Limits, PhotosUpTo200MegapixelsAreAccepted) {
    EXPECT_GE(imagekit::kMaxPixels, std::int64_t{16384} * 12288);
    // A BMP header of a 200-megapixel picture with no pixels: refused for its
    // missing data, not for its size.
    Bytes header(54, 0);
    header[0] = 'B', header[1] = 'M';
    header[10] = 54, header[14] = 40;
    const std::uint32_t width = 16320, height = 12240;
    std::memcpy(&header[18], &width, 4);
    std::memcpy(&header[22], &height, 4);
    header[26] = 1, header[28] = 24;
    auto picture = imagekit::decode(header, Format::Bmp);
    ASSERT_FALSE(picture);
    EXPECT_NE(picture.error().code, ErrorCode::TooLarge) << picture.error().message;
}

TEST(Formats, PhoneExtensionsChooseTheirDecoders) {
    EXPECT_EQ(imagekit::format_from_extension("IMG_0001.HEIC"), Format::Heif);
    EXPECT_EQ(imagekit::format_from_extension("a.heif"), Format::Heif);
    EXPECT_EQ(imagekit::format_from_extension("a.WebP"), Format::Webp);
}

TEST(Formats, WebPStillPicturesDecode) {
    const Image picture = samples::smooth_photo(48, 32);
    // Lossless, so the pixels come back exactly.
    const Bytes file = samples::webp_file(picture, true);
    ASSERT_FALSE(file.empty());
    auto decoded = imagekit::decode(file, Format::Webp);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(samples::same_colours(picture, *decoded));
    // Cut short, or not WebP at all.
    EXPECT_FALSE(imagekit::decode(Bytes(file.begin(), file.begin() + file.size() / 2), Format::Webp));
    EXPECT_FALSE(imagekit::decode(Bytes{'R', 'I', 'F', 'F'}, Format::Webp));
}

TEST(Formats, HeifPhotosDecode) {
    Image picture = samples::filled(64, 48, rgb(20, 40, 220));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) std::memcpy(picture.row(y) + 3 * x, "\x14\x28\xdc", 3);  // red left
    const Bytes file = samples::heif_file(picture);
    if (file.empty()) GTEST_SKIP() << "no HEVC encoder to make a sample";
    const Bytes cut(file.begin(), file.begin() + 40);
    // In this process, and in the child process of a decode with a time limit (the
    // default): the same picture, the same refusal.
    DecodeOptions here;
    here.time_limit_ms = 0;
    const auto expected = imagekit::decode(file, Format::Heif, here);
    ASSERT_TRUE(expected) << expected.error().message;
    const auto expected_cut = imagekit::decode(cut, Format::Heif, here);
    ASSERT_FALSE(expected_cut);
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
        EXPECT_TRUE(std::equal(decoded->pixels().begin(), decoded->pixels().end(), expected->pixels().begin(),
                               expected->pixels().end()));
        const auto refused = imagekit::decode(cut, Format::Heif, options);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, expected_cut.error().code);
        EXPECT_EQ(refused.error().message, expected_cut.error().message);
    }
}

TEST(Colours, DisplayP3HeifPhotosKeepTheirColoursInSrgb) {
    // A muted red in Display P3 is a stronger red in sRGB.
    const Image picture = samples::filled(64, 48, rgb(200, 100, 100));
    const Bytes file = samples::heif_file_display_p3(picture);
    if (file.empty()) GTEST_SKIP() << "no HEVC encoder to make a sample";
    auto decoded = imagekit::decode(file, Format::Heif);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const auto c = decoded->colour_at(32, 24);
    EXPECT_GT(c.red, 210);
    EXPECT_LT(c.green, 95);
    DecodeOptions untouched;
    untouched.convert_to_srgb = false;
    const auto raw = imagekit::decode(file, Format::Heif, untouched)->colour_at(32, 24);
    EXPECT_NEAR(raw.red, 200, 4);
    EXPECT_NEAR(raw.green, 100, 4);
}

// A PNG of one grey level with a linear gamma, or with a linear-light ICC profile.
Bytes linear_png(bool with_profile) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
    }, nullptr);
    png_set_IHDR(png, info, 4, 4, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    Bytes icc;
    if (with_profile) {
        cmsCIExyY white;
        cmsWhitePointFromTemp(&white, 6504);
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {linear, linear, linear};
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(profile, nullptr, &size);
        icc.resize(size);
        cmsSaveProfileToMem(profile, icc.data(), &size);
        cmsCloseProfile(profile);
        cmsFreeToneCurve(linear);
        png_set_iCCP(png, info, "linear", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
    } else {
        png_set_gAMA(png, info, 1.0);
    }
    png_write_info(png, info);
    std::uint8_t row[12];
    std::memset(row, 64, sizeof row);
    for (int y = 0; y < 4; ++y) png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Colours, ProfilesAndGammaAreConvertedToSrgb) {
    // Linear 64/255 is about 137 in sRGB.
    for (bool with_profile : {false, true}) {
        auto picture = imagekit::decode(linear_png(with_profile), Format::Png);
        ASSERT_TRUE(picture) << picture.error().message;
        const auto c = picture->colour_at(1, 1);
        EXPECT_NEAR(c.red, 137, 3) << with_profile;
        EXPECT_NEAR(c.green, 137, 3) << with_profile;
        DecodeOptions untouched;
        untouched.convert_to_srgb = false;
        EXPECT_EQ(imagekit::decode(linear_png(with_profile), Format::Png, untouched)->colour_at(1, 1).red, 64);
    }
}

}  // namespace
