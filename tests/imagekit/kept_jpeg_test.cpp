// Phone JPEGs stored as the phone compressed them: the compressed picture untouched, turned in
// the DCT domain when the camera was held otherwise, the colour profile kept and the location
// and other camera metadata gone; and the picture the handheld bitmap is made from, decoded at
// reduced size.
#include "codecs.h"
#include "handheld_bitmap.h"
#include "photo.h"
#include "sample_files.h"
#include "transform.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using imagekit::Format;
using imagekit::Image;
using samples::Bytes;

void put16(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v >> 8)), b.push_back(static_cast<std::uint8_t>(v)); }
void le16(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8)); }
void le32(Bytes& b, unsigned v) { le16(b, v & 0xFFFF), le16(b, v >> 16); }

Bytes segment(std::uint8_t marker, const std::string& tag, const Bytes& body) {
    Bytes s = {0xFF, marker};
    put16(s, static_cast<unsigned>(2 + tag.size() + body.size()));
    s.insert(s.end(), tag.begin(), tag.end());
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

const std::string kMake = "VexloTestPhone";
const Bytes kLatitude = {51, 0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 0xD2, 0x04, 0, 0, 100, 0, 0, 0};

// EXIF as a phone writes it (little-endian): the maker, the orientation and a GPS directory
// with the latitude.
Bytes exif(int orientation) {
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const unsigned make_at = 8 + 2 + 3 * 12 + 4, gps_at = make_at + static_cast<unsigned>(kMake.size()) + 1;
    le16(t, 3);
    le16(t, 0x010F), le16(t, 2), le32(t, static_cast<unsigned>(kMake.size()) + 1), le32(t, make_at);
    le16(t, 0x0112), le16(t, 3), le32(t, 1), le16(t, static_cast<unsigned>(orientation)), le16(t, 0);
    le16(t, 0x8825), le16(t, 4), le32(t, 1), le32(t, gps_at);
    le32(t, 0);
    t.insert(t.end(), kMake.begin(), kMake.end());
    t.push_back(0);
    const unsigned rationals_at = gps_at + 2 + 2 * 12 + 4;
    le16(t, 2);
    le16(t, 1), le16(t, 2), le32(t, 2), t.insert(t.end(), {'N', 0, 0, 0});
    le16(t, 2), le16(t, 5), le32(t, 3), le32(t, rationals_at);
    le32(t, 0);
    t.insert(t.end(), kLatitude.begin(), kLatitude.end());
    return segment(0xE1, std::string("Exif\0\0", 6), t);
}

Bytes srgb_profile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

Bytes icc_segment() {
    Bytes body = {1, 1};  // chunk 1 of 1
    const Bytes profile = srgb_profile();
    body.insert(body.end(), profile.begin(), profile.end());
    return segment(0xE2, std::string("ICC_PROFILE\0", 12), body);
}

// The kit's JPEG of a picture with everything a phone adds: EXIF with GPS, XMP, an ICC
// profile, an MPF index, a Photoshop segment, a comment and a second picture after the end.
Bytes phone_jpeg(const Image& picture, int orientation) {
    Bytes jpeg = *imagekit::encode_jpeg(picture);
    const std::size_t after_jfif = 4 + (static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5]);
    Bytes extra = exif(orientation);
    for (const Bytes& s : {segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29),
                                   Bytes{'<', 'x', '>', 'G', 'P', 'S', '5', '1', 'N', '<', '/', 'x', '>'}),
                           icc_segment(), segment(0xE2, std::string("MPF\0", 4), Bytes(16, 7)),
                           segment(0xED, std::string("Photoshop 3.0\0", 14), Bytes(20, 9)),
                           segment(0xFE, "taken at home", {})})
        extra.insert(extra.end(), s.begin(), s.end());
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(after_jfif), extra.begin(), extra.end());
    const Bytes second = *imagekit::encode_jpeg(samples::photo(8, 8));
    jpeg.insert(jpeg.end(), second.begin(), second.end());
    return jpeg;
}

struct Parts {
    Bytes picture;                 // every segment but application segments and comments
    std::vector<std::uint8_t> markers;  // of the application segments and comments
    Bytes icc;                     // the ICC segments, whole
    std::size_t after_end = 0;     // bytes after the end marker
};

// A JPEG taken apart, for the checks.
Parts parts_of(const Bytes& jpeg) {
    Parts parts;
    std::size_t at = 2;
    parts.picture.insert(parts.picture.end(), jpeg.begin(), jpeg.begin() + 2);
    while (at + 2 <= jpeg.size()) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xD9) {
            parts.picture.insert(parts.picture.end(), {0xFF, 0xD9});
            parts.after_end = jpeg.size() - at - 2;
            break;
        }
        if (at + 4 > jpeg.size()) break;
        std::size_t end = at + 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        if (marker == 0xDA)
            while (end + 1 < jpeg.size() && (jpeg[end] != 0xFF || jpeg[end + 1] == 0 || (jpeg[end + 1] >= 0xD0 && jpeg[end + 1] <= 0xD7)))
                ++end;
        const Bytes whole(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            parts.markers.push_back(marker);
            if (marker == 0xE2 && std::memcmp(whole.data() + 4, "ICC_PROFILE", 11) == 0)
                parts.icc.insert(parts.icc.end(), whole.begin(), whole.end());
        } else {
            parts.picture.insert(parts.picture.end(), whole.begin(), whole.end());
        }
        at = end;
    }
    return parts;
}

bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Nothing of where or with what the photo was taken is left, and the profile is.
void expect_clean(const Bytes& stored, const Bytes& original) {
    const Parts parts = parts_of(stored);
    for (const std::uint8_t marker : parts.markers) EXPECT_TRUE(marker == 0xE0 || marker == 0xE2) << std::hex << int{marker};
    EXPECT_EQ(parts.after_end, 0u);
    EXPECT_FALSE(contains(stored, Bytes(kMake.begin(), kMake.end())));
    EXPECT_FALSE(contains(stored, kLatitude));
    for (const char* text : {"Exif", "GPS", "MPF", "Photoshop", "taken at home"})
        EXPECT_FALSE(contains(stored, Bytes(text, text + std::strlen(text)))) << text;
    EXPECT_EQ(parts.icc, parts_of(original).icc);
    EXPECT_FALSE(parts.icc.empty());
}

Image decoded(const Bytes& jpeg) {
    auto picture = imagekit::decode(jpeg, Format::Jpeg);
    EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
    return picture ? std::move(*picture) : Image{};
}

TEST(KeptJpeg, AnUprightPhotoKeepsItsCompressedPictureAndLosesItsMetadata) {
    const Bytes original = phone_jpeg(samples::smooth_photo(320, 240), 1);
    auto kept = imagekit::keep_jpeg(original);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_TRUE(kept->as_written);
    EXPECT_EQ(parts_of(kept->bytes).picture, parts_of(original).picture);
    expect_clean(kept->bytes, original);
    EXPECT_TRUE(samples::same_colours(decoded(original), decoded(kept->bytes)));
}

// 8 x 8 blocks of one grey level each: the decoder's rounding is the same whichever way a
// block is turned, so the turn in the DCT domain and the turn of the decoded pixels agree
// exactly, and every misplaced block shows.
Image grey_blocks(int width, int height) {
    Image picture = *Image::create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto level = static_cast<std::uint8_t>(20 + ((x / 8) * 37 + (y / 8) * 71) % 200);
            std::memset(picture.row(y) + 3 * x, level, 3);
        }
    return picture;
}

TEST(KeptJpeg, ATurnedPhotoIsTurnedLosslesslyAndMatchesTheTurnedDecode) {
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes original = phone_jpeg(grey_blocks(64, 48), orientation);
        auto kept = imagekit::keep_jpeg(original);
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_TRUE(kept->as_written);
        expect_clean(kept->bytes, original);
        const Image upright = decoded(kept->bytes);
        EXPECT_EQ(upright.width(), orientation >= 5 ? 48 : 64);
        EXPECT_TRUE(samples::same_colours(decoded(original), upright));  // the decoder turns by the EXIF
    }
}

TEST(KeptJpeg, PhotosOfAnyContentAreTurnedInTheDctDomain) {
    // Any other content differs from the turned decode only by the decoder's rounding, which
    // depends on the direction of the passes over a block.
    const Bytes original = phone_jpeg(samples::smooth_photo(320, 240), 6);
    auto kept = imagekit::keep_jpeg(original);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->as_written);
    EXPECT_TRUE(samples::close_colours(decoded(original), decoded(kept->bytes), 3));
}

TEST(KeptJpeg, APhotoThatCannotBeTurnedLosslesslyIsEncodedAgainUpright) {
    // 70 x 50 leaves partial 16 x 16 blocks at the right and the bottom edges, which a quarter
    // turn would move inside the picture.
    for (const int orientation : {3, 6, 8}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes original = phone_jpeg(samples::smooth_photo(70, 50), orientation);
        auto kept = imagekit::keep_jpeg(original);
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_FALSE(kept->as_written);
        expect_clean(kept->bytes, original);
        const Image turned = decoded(original);
        const Image upright = decoded(kept->bytes);
        EXPECT_EQ(upright.width(), turned.width());
        EXPECT_EQ(upright.height(), turned.height());
        EXPECT_LT(samples::mean_difference(turned, upright), 1.5);
    }
}

TEST(KeptJpeg, MarkersTheDecoderReadsPastAreKeptOrEncodedAgain) {
    const Bytes original = phone_jpeg(samples::smooth_photo(64, 48), 1);
    const std::size_t first_table = 2 + 2 + (static_cast<std::size_t>(original[4]) << 8 | original[5]);  // after JFIF
    struct Case {
        const char* name;
        Bytes inserted;
        bool as_written;
    };
    for (const Case& c : {Case{"stray bytes before a marker", {0x12, 0x34, 0x56}, true},
                          Case{"a restart marker outside a scan", {0xFF, 0xD0}, false}}) {
        SCOPED_TRACE(c.name);
        Bytes odd = original;
        odd.insert(odd.begin() + static_cast<std::ptrdiff_t>(first_table), c.inserted.begin(), c.inserted.end());
        ASSERT_TRUE(imagekit::decode(odd, Format::Jpeg));
        auto kept = imagekit::keep_jpeg(odd);
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_EQ(kept->as_written, c.as_written);
        if (c.as_written) EXPECT_EQ(parts_of(kept->bytes).picture, parts_of(original).picture);
        EXPECT_FALSE(contains(kept->bytes, Bytes(kMake.begin(), kMake.end())));
        EXPECT_LT(samples::mean_difference(decoded(original), decoded(kept->bytes)), 1.5);
    }
}

TEST(KeptJpeg, BrokenFilesFailWithoutAKeptPicture) {
    const Bytes good = phone_jpeg(samples::smooth_photo(64, 48), 6);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes huge = *imagekit::encode_jpeg(samples::photo(16, 16));
    for (std::size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) huge[i + 5] = huge[i + 7] = 0xFF;  // 65,xxx x 65,xxx
    Bytes no_frame = {0xFF, 0xD8, 0xFF, 0xD9};
    const Case cases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes(100, 0x42)},
        {"cut in a segment", Bytes(good.begin(), good.begin() + 30)},
        {"cut in the scan", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"no frame", no_frame},
        {"beyond the pixel limit", huge},
    };
    for (const Case& c : cases) {
        auto kept = imagekit::keep_jpeg(c.bytes);
        EXPECT_FALSE(kept) << c.name;
    }
}

TEST(ScaledDecoding, AJpegWantedSmallerIsDecodedAtTheSmallestFreeScaleAtOrAboveIt) {
    // 640 x 480 as written; orientation 6 makes it 480 x 640 upright.
    struct Case {
        int orientation;
        imagekit::Size wanted, decoded;
    };
    const Case cases[] = {
        {1, {80, 60}, {80, 60}},      {1, {81, 60}, {160, 120}},   {1, {160, 120}, {160, 120}},
        {1, {161, 120}, {320, 240}},  {1, {320, 241}, {640, 480}}, {1, {1000, 1000}, {640, 480}},
        {6, {120, 160}, {120, 160}},  {6, {121, 160}, {240, 320}}, {6, {60, 80}, {60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + ": " + std::to_string(c.wanted.width) + "x" +
                     std::to_string(c.wanted.height));
        const Bytes jpeg = phone_jpeg(samples::smooth_photo(640, 480), c.orientation);
        imagekit::Size told{};
        imagekit::DecodeOptions options;
        options.wanted_size = [&](int width, int height) {
            told = {width, height};
            return c.wanted;
        };
        auto picture = imagekit::decode(jpeg, Format::Jpeg, options);
        ASSERT_TRUE(picture);
        EXPECT_EQ(told, c.orientation == 6 ? (imagekit::Size{480, 640}) : (imagekit::Size{640, 480}));
        EXPECT_EQ((imagekit::Size{picture->width(), picture->height()}), c.decoded);
    }
}

TEST(PreparedPhoto, AJpegIsDecodedSmallAndKeptWhole) {
    // A portrait photo stored turned: 640 x 480 as written, 480 x 640 upright.
    const Bytes original = phone_jpeg(samples::smooth_photo(640, 480), 6);
    auto photo = imagekit::prepare_photo(original, Format::Jpeg);
    ASSERT_TRUE(photo) << photo.error().message;
    EXPECT_EQ(photo->size, (imagekit::Size{480, 640}));
    EXPECT_TRUE(photo->jpeg_as_written);
    expect_clean(photo->jpeg, original);
    // The handheld bitmap is 120 x 160; the picture is the 1/4 scaled decode (120 x 160).
    EXPECT_EQ(photo->picture.width(), 120);
    EXPECT_EQ(photo->picture.height(), 160);

    // Its reduction is the full picture's but for the DCT scaling's own rounding.
    const Image full = decoded(original);
    auto from_full = imagekit::resample_reduce(full, 120, 160);
    auto from_small = imagekit::resample_reduce(photo->picture, 120, 160);
    ASSERT_TRUE(from_full && from_small);
    EXPECT_LT(samples::mean_difference(*from_full, *from_small), 1.5);

    samples::TempFile scratch("bmTemp");
    auto bitmap = imagekit::make_handheld_bitmap(photo->picture, photo->size, scratch.path());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 120);
    EXPECT_EQ(bitmap->height, 160);
}

TEST(PreparedPhoto, ALargePhotoIsNeverHeldAtFullSize) {
    // 4000 x 3000: decoded at 1/8 (500 x 375) and averaged to less than twice the bitmap.
    const Bytes original = *imagekit::encode_jpeg(samples::smooth_photo(4000, 3000));
    auto photo = imagekit::prepare_photo(original, Format::Jpeg);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size, (imagekit::Size{4000, 3000}));
    EXPECT_GE(photo->picture.width(), 160);
    EXPECT_LT(photo->picture.width(), 320);
    EXPECT_GE(photo->picture.height(), 120);
    EXPECT_LT(photo->picture.height(), 240);
    EXPECT_EQ(photo->jpeg, original);  // nothing to drop from the kit's own JPEG
}

TEST(PreparedPhoto, OtherFormatsGiveTheBitmapOfTheFullPicture) {
    // A BMP is decoded whole; the picture kept is its block average, from which the bitmap is
    // the one of the full picture.
    const Image full = samples::smooth_photo(1000, 300);
    auto photo = imagekit::prepare_photo(*imagekit::encode_bmp(full), Format::Bmp);
    ASSERT_TRUE(photo);
    EXPECT_FALSE(photo->jpeg_as_written);
    EXPECT_LT(photo->picture.width(), 1000);
    samples::TempFile a("bmTempA"), b("bmTempB");
    auto from_photo = imagekit::make_handheld_bitmap(photo->picture, photo->size, a.path());
    auto from_full = imagekit::make_handheld_bitmap(full, b.path());
    ASSERT_TRUE(from_photo && from_full);
    EXPECT_EQ(from_photo->bits, from_full->bits);
    EXPECT_EQ(from_photo->palette, from_full->palette);
    EXPECT_EQ(from_photo->width, 160);
}

TEST(PreparedPhoto, AHeifPhotoCrossesFromItsDecoderSmallAndGivesTheFullPicturesBitmap) {
    const Bytes file = samples::heif_file(samples::smooth_photo(640, 480));
    if (file.empty()) GTEST_SKIP() << "no HEVC encoder to make a sample";
    auto full = imagekit::decode(file, Format::Heif);
    ASSERT_TRUE(full);
    samples::TempFile a("bmTempA"), b("bmTempB");
    auto expected = imagekit::make_handheld_bitmap(*full, a.path());
    ASSERT_TRUE(expected);
    for (const int time_limit_ms : {5000, 0}) {  // in the child process, and in this one
        SCOPED_TRACE("time limit " + std::to_string(time_limit_ms));
        imagekit::DecodeOptions options;
        options.time_limit_ms = time_limit_ms;
        auto photo = imagekit::prepare_photo(file, Format::Heif, options);
        ASSERT_TRUE(photo) << photo.error().message;
        EXPECT_EQ(photo->size, (imagekit::Size{640, 480}));
        EXPECT_EQ(photo->picture.width(), 160);  // 640 x 480 averaged by 4: the bitmap's size
        auto bitmap = imagekit::make_handheld_bitmap(photo->picture, photo->size, b.path());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->bits, expected->bits);
        EXPECT_EQ(bitmap->palette, expected->palette);
        const Image kept = decoded(photo->jpeg);
        EXPECT_EQ(kept.width(), 640);
        EXPECT_LT(samples::mean_difference(*full, kept), 2.0);
    }
}

}  // namespace
