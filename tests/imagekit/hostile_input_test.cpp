// Truncated, corrupt and hostile files give a clear failure, never a crash or a huge
// allocation.
#include "codecs.h"
#include "sample_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace {

using imagekit::DecodeOptions;
using imagekit::ErrorCode;
using imagekit::Format;
using imagekit::Image;
using samples::Bytes;

// The bytes travel with their format because decode is told the format, and with_size needs it to
// find the size fields. The name only labels failures.
struct Sample {
    const char* name;
    Format format;
    Bytes bytes;
};

// All six files hold the same 40 x 30 picture, so the tests can use one pixel limit and one false
// size for them all.
std::vector<Sample> valid_samples() {
    const Image photo = samples::photo(40, 30);
    return {
        {"BMP", Format::Bmp, *imagekit::encode_bmp(photo)},
        {"JPEG", Format::Jpeg, *imagekit::encode_jpeg(photo)},
        {"PNG", Format::Png, samples::png_file(photo, {PNG_COLOR_TYPE_RGB, 8})},
        {"TIFF", Format::Tiff, samples::tiff_file(photo, {PHOTOMETRIC_RGB})},
        {"TGA", Format::Tga, samples::tga_file(photo, {2, 24, true})},
        {"PCX", Format::Pcx, samples::pcx_file(photo, {8, 3})},
    };
}

// Low byte first, so 0x1234 is stored as 34 12. Bits above the sixteenth are dropped, and both
// bytes must already exist because indexing does not grow the vector.
void put_u16_le(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first: 0x11223344 becomes 44 33 22 11.
void put_u32_le(Bytes& b, std::size_t at, std::uint32_t v) {
    put_u16_le(b, at, v & 0xFFFF), put_u16_le(b, at + 2, v >> 16);
}
// High byte first, the order PNG and JPEG headers use.
void put_u16_be(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8), b[at + 1] = static_cast<std::uint8_t>(v);
}
void put_u32_be(Bytes& b, std::size_t at, std::uint32_t v) {
    put_u16_be(b, at, v >> 16), put_u16_be(b, at + 2, v & 0xFFFF);
}

// Writes the size into the file's header as the format stores it.
Bytes with_size(Bytes b, Format format, std::uint32_t width, std::uint32_t height) {
    switch (format) {
        case Format::Bmp: put_u32_le(b, 18, width), put_u32_le(b, 22, height); break;
        case Format::Tga: put_u16_le(b, 12, width), put_u16_le(b, 14, height); break;
        // PCX stores edges, not a size, and both edges belong to the picture. With left and top at
        // 0, a width of 65000 is a right edge of 64999.
        case Format::Pcx: put_u16_le(b, 4, 0), put_u16_le(b, 6, 0), put_u16_le(b, 8, width - 1),
                          put_u16_le(b, 10, height - 1); break;
        case Format::Png:  // IHDR data at 16, its checksum after 13 bytes of data
            put_u32_be(b, 16, width), put_u32_be(b, 20, height);
            // The checksum covers the four letters of the chunk type as well as the data, hence 4
            // + 13 = 17 bytes from offset 12. With a stale checksum the file could be refused for
            // that and not for its size.
            put_u32_be(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)));
            break;
        case Format::Jpeg:  // the frame header: marker, length, precision, height, width
            // The bound keeps the last byte written, i + 8, inside the file. Only a baseline frame
            // header (FF C0) is matched; without one the file comes back unchanged.
            for (std::size_t i = 0; i + 9 < b.size(); ++i)
                if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                    put_u16_be(b, i + 5, height), put_u16_be(b, i + 7, width);
                    break;
                }
            break;
        case Format::Tiff: {  // little-endian, the entries of the first directory
            // The cast on the top byte keeps the shift out of signed int, where a byte of 0x80 or
            // more would reach the sign bit.
            const std::size_t ifd = b[4] | b[5] << 8 | b[6] << 16 | std::size_t{b[7]} << 24;
            const unsigned entries = b[ifd] | b[ifd + 1] << 8;
            for (unsigned i = 0; i < entries; ++i) {
                // Two bytes of entry count come first, then 12 bytes an entry: tag at 0, type at
                // 2, count at 4, value at 8. The second entry therefore starts at ifd + 14.
                const std::size_t e = ifd + 2 + 12 * i;
                const unsigned tag = b[e] | b[e + 1] << 8;
                if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) continue;
                // A writer may store a small size as a 16-bit value. Declaring it 32-bit makes all
                // four bytes written next count.
                put_u16_le(b, e + 2, TIFF_LONG);
                put_u32_le(b, e + 8, tag == TIFFTAG_IMAGEWIDTH ? width : height);
            }
            break;
        }
        case Format::Heif:
        case Format::Webp:  // not among the samples made here (phone_photos_test covers them)
            break;
    }
    return b;
}

TEST(HostileInputTest, EmptyAndTruncatedFilesFail) {
    for (const Sample& s : valid_samples()) {
        // The whole file must decode first, otherwise the failures below would prove nothing about
        // the cut.
        ASSERT_TRUE(imagekit::decode(s.bytes, s.format)) << s.name;
        for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{12}, s.bytes.size() / 2,
                                 s.bytes.size() * 3 / 4}) {
            // The span views the sample without copying, so the dropped bytes still lie behind it
            // in memory. A decoder reading past the end would find real data and might succeed,
            // which the assertion below would report.
            const std::span<const std::uint8_t> cut(s.bytes.data(), keep);
            auto image = imagekit::decode(cut, s.format);
            ASSERT_FALSE(image) << s.name << " cut to " << keep << " bytes";
            EXPECT_FALSE(image.error().message.empty()) << s.name;
        }
    }
}

TEST(HostileInputTest, AbsurdSizesAreRefusedBeforeAllocating) {
    for (const Sample& s : valid_samples()) {
        // 65000 still fits the 16-bit size fields, yet 65000 x 65000 is 4,225,000,000 pixels, more
        // than a signed 32-bit product can hold. The pixel data stays that of 40 x 30, so the
        // expected code also shows that the size is judged before the missing data.
        auto image = imagekit::decode(with_size(s.bytes, s.format, 65000, 65000), s.format);
        ASSERT_FALSE(image) << s.name;
        EXPECT_EQ(image.error().code, ErrorCode::TooLarge) << s.name << ": " << image.error().message;
    }
}

TEST(HostileInputTest, EveryDecoderHonoursThePixelLimit) {
    for (const Sample& s : valid_samples()) {  // 40 x 30 = 1200 pixels
        // One pixel below the picture's size is refused and the exact size accepted, so the limit
        // is inclusive. The number is passed by position and relies on the pixel limit coming
        // first in DecodeOptions.
        auto refused = imagekit::decode(s.bytes, s.format, DecodeOptions{1199});
        ASSERT_FALSE(refused) << s.name;
        EXPECT_EQ(refused.error().code, ErrorCode::TooLarge) << s.name;
        EXPECT_TRUE(imagekit::decode(s.bytes, s.format, DecodeOptions{1200})) << s.name;
    }
}

TEST(HostileInputTest, ContradictoryBitmapHeadersFail) {
    const Bytes good = *imagekit::encode_bmp(samples::paletted(10, 4, 8));
    // One header field to overwrite: value goes in at offset at, little-endian, over 1, 2 or 4
    // bytes.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        int bytes;
        ErrorCode code;
    };
    // 0xFFFFFFF0 reads as -16 in a signed field. 0x80000000 is the one height whose negation does
    // not fit 32 signed bits, so its magnitude has to be taken in a wider type to come out as too
    // large. An offset of size - 3 leaves three bytes, less than one padded row of 12.
    const Case cases[] = {
        {"zero width", 18, 0, 4, ErrorCode::Corrupt},
        {"negative width", 18, 0xFFFFFFF0, 4, ErrorCode::Corrupt},
        {"most negative height", 22, 0x80000000, 4, ErrorCode::TooLarge},
        {"two planes", 26, 2, 2, ErrorCode::Corrupt},
        {"7 bits per pixel", 28, 7, 2, ErrorCode::UnsupportedFormat},
        {"run-length 4 at 8 bits", 30, 2, 4, ErrorCode::Corrupt},
        {"embedded JPEG", 30, 4, 4, ErrorCode::UnsupportedFormat},
        {"unknown header size", 14, 20, 4, ErrorCode::UnsupportedFormat},
        {"header larger than the file", 14, 100000, 4, ErrorCode::Corrupt},
        {"pixels beyond the end", 10, 100000, 4, ErrorCode::Corrupt},
        {"pixels near the end", 10, static_cast<std::uint32_t>(good.size() - 3), 4, ErrorCode::Corrupt},
        {"wrong signature", 0, 'X', 1, ErrorCode::Corrupt},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that exactly one field is wrong at a time.
        Bytes b = good;
        if (c.bytes == 1) b[c.at] = static_cast<std::uint8_t>(c.value);
        else if (c.bytes == 2) put_u16_le(b, c.at, c.value);
        else put_u32_le(b, c.at, c.value);
        auto image = imagekit::decode(b, Format::Bmp);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().message;
    }
}

TEST(HostileInputTest, BitmapPaletteAndMaskOddities) {
    const Image source = samples::paletted(10, 4, 4);
    // A colour count above what the depth can index is cut to the depth.
    Bytes many_colours = *imagekit::encode_bmp(source);
    // Four bits reach 16 entries at most. Multiplied by four bytes in 32 bits, this count would
    // wrap around.
    put_u32_le(many_colours, 46, 0xFFFFFFFF);
    auto clamped = imagekit::decode(many_colours, Format::Bmp);
    ASSERT_TRUE(clamped);
    EXPECT_TRUE(samples::same_colours(source, *clamped));

    // A palette that would run past the end of the file.
    Bytes short_palette = *imagekit::encode_bmp(source);
    // File header, info header and 8 palette entries make 86 bytes, while 16 entries would end at
    // 118.
    short_palette.resize(14 + 40 + 4 * 8);
    EXPECT_FALSE(imagekit::decode(short_palette, Format::Bmp));

    // A mask with a gap in it.
    Bytes gap = samples::bmp_file(samples::photo(4, 2), {40, 32, 3, false, {0x00FF00FF, 0x0000FF00, 0x000000FF}});
    // The first mask has ones in bits 0 to 7 and 16 to 23, so no single shift and width describes
    // it.
    auto rejected = imagekit::decode(gap, Format::Bmp);
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().code, ErrorCode::Corrupt);
}

TEST(HostileInputTest, RunsPastTheEdgeAreClipped) {
    // Run-length bitmap 4 x 2 whose first run claims 255 pixels; TGA whose last packet
    // repeats beyond the last pixel.
    Bytes bmp = samples::bmp_file(samples::paletted(4, 2, 8), {40, 8, 1});
    const std::size_t pixels = bmp[10] | bmp[11] << 8;
    // The first byte of the pixel data is the run's count, the next its colour index.
    bmp[pixels] = 255;
    auto clipped = imagekit::decode(bmp, Format::Bmp);
    ASSERT_TRUE(clipped);
    // Bitmap rows are stored bottom up, so the first run belongs to row 1, and its index must fill
    // that whole row.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(clipped->index_at(x, 1), clipped->index_at(0, 1));

    Bytes tga = samples::tga_file(samples::filled(3, 3, samples::rgb(1, 2, 3)), {2, 24, true});
    // The packets follow the 18-byte header directly. The top bit marks a repeat and the low seven
    // hold the count less one: 127 + 1 = 128.
    tga[18] = 0xFF;  // one packet of 128 pixels for a picture of 9
    auto tga_clipped = imagekit::decode(tga, Format::Tga);
    ASSERT_TRUE(tga_clipped);
    EXPECT_TRUE(samples::same_colours(samples::filled(3, 3, samples::rgb(1, 2, 3)), *tga_clipped));
}

TEST(HostileInputTest, ContradictoryTgaAndPcxHeadersFail) {
    const Bytes tga = samples::tga_file(samples::paletted(8, 8, 8), {1});
    const Bytes pcx = samples::pcx_file(samples::paletted(8, 8, 8), {8, 1});
    struct Case {
        const char* name;
        Format format;
        std::size_t at;
        std::uint8_t value;
        ErrorCode code;
    };
    // Values replace a single byte, so a 16-bit field may change by half: 0xF0 at offset 6 is the
    // high byte of the map length and claims at least 61440 entries.
    const Case cases[] = {
        {"TGA type 32", Format::Tga, 2, 32, ErrorCode::UnsupportedFormat},
        {"TGA colour-mapped without a map", Format::Tga, 1, 0, ErrorCode::UnsupportedFormat},
        {"TGA map type 7", Format::Tga, 1, 7, ErrorCode::Corrupt},
        {"TGA map longer than the file", Format::Tga, 6, 0xF0, ErrorCode::Corrupt},
        {"TGA map entries of 9 bits", Format::Tga, 7, 9, ErrorCode::Corrupt},
        {"TGA zero width", Format::Tga, 12, 0, ErrorCode::Corrupt},
        {"PCX wrong maker byte", Format::Pcx, 0, 0x0B, ErrorCode::Corrupt},
        {"PCX encoding 7", Format::Pcx, 2, 7, ErrorCode::Corrupt},
        {"PCX 2 bits per pixel", Format::Pcx, 3, 2, ErrorCode::UnsupportedFormat},
        {"PCX 5 planes", Format::Pcx, 65, 5, ErrorCode::UnsupportedFormat},
        {"PCX lines shorter than the picture", Format::Pcx, 66, 3, ErrorCode::Corrupt},
        {"PCX left edge right of the right edge", Format::Pcx, 4, 9, ErrorCode::Corrupt},
    };
    for (const Case& c : cases) {
        Bytes b = c.format == Format::Tga ? tga : pcx;
        b[c.at] = c.value;
        // The width takes two bytes; both must be 0 for a zero width.
        if (c.format == Format::Tga && c.at == 12) b[13] = 0;
        auto image = imagekit::decode(b, c.format);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code, c.code) << c.name << ": " << image.error().message;
    }
}

TEST(HostileInputTest, ByteNoiseNeverDecodesAsAPicture) {
    Bytes noise(4096);
    // The fixed seed gives the same noise on every run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (std::uint8_t& b : noise) {
        state = state * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    // TGA is left out: it has no signature at its start by which noise could be told from a
    // picture.
    for (Format format : {Format::Bmp, Format::Jpeg, Format::Png, Format::Tiff, Format::Pcx})
        EXPECT_FALSE(imagekit::decode(noise, format)) << static_cast<int>(format);
}

}  // namespace

namespace {

// A HEIC of 708 bytes (a 24 x 16 grid over one HEVC tile with a mutated bitstream) that
// keeps libheif's decoder busy for tens of seconds: the decode is ended at the time limit
// and the picture refused; the caller is not held until the decoder gives up.
TEST(HostileInputTest, ASlowHeifDecodeIsEndedAtTheTimeLimit) {
    auto file = imagekit::read_file(VEXLO_IMAGEKIT_FINDINGS "/heif-slow-decode.heic");
    ASSERT_TRUE(file) << file.error().message;
    DecodeOptions options;
    options.time_limit_ms = 500;
    const auto decoded = imagekit::decode(*file, Format::Heif, options);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().code, ErrorCode::Corrupt);
    // Corrupt is also the code for damaged files, so the message is what shows that the time limit
    // ended this decode.
    EXPECT_EQ(decoded.error().message, "HEIF: cannot read this picture (decoding it takes too long)");
}

// A HEIC of 709 bytes whose overlay canvas is far larger than the picture it declares: libheif
// allocates and fills it (5 GB) before the kit sees the result. The decoder's address space
// is bounded by the declared picture, so the allocation fails and the picture is refused,
// and the decoder never holds more than the bound (the declared picture's needs and 2 GiB).
TEST(HostileInputTest, AHeifAskingForAHugeCanvasIsRefusedWithoutTheMemory) {
    auto file = imagekit::read_file(VEXLO_IMAGEKIT_FINDINGS "/heif-overlay-canvas.heic");
    ASSERT_TRUE(file) << file.error().message;
    const auto decoded = imagekit::decode(*file, Format::Heif);
    EXPECT_FALSE(decoded);
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 3L << 20) << "KiB at the peak of the largest decoder";
}

}  // namespace
