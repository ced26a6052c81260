/*
 * Builds deterministic test pictures, compares pictures pixel by pixel, and encodes them as image
 * files in many layouts. Most generators hand a colour function to fill_24, while paletted packs
 * indices itself; each writer then reads the finished picture and returns the file as a byte
 * vector. BMP, TGA and PCX are assembled byte by byte, the rest go through the codec libraries.
 * The TIFF writer passes through a temporary file, whose name comes from the same process-wide
 * counter that serves TempFile; the other writers work in memory. Failures surface as exceptions
 * in the PNG writer and the picture allocation, and as an empty vector in the HEIF writer.
 */
#include "sample_files.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <libheif/heif.h>
#include <webp/encode.h>

#include "codecs.h"

namespace samples {
namespace {

// Stores a palette index in a packed row, leftmost pixel in the highest bits, and leaves the
// neighbours sharing the byte untouched. At 1 bit, x = 10 lands in byte 1 under mask 0x20. At 4
// bits, even x takes the high half and odd x the low half. Any other depth is treated as one byte
// per pixel.
void set_index(Image& image, int x, int y, unsigned index) {
    std::uint8_t* row = image.row(y);
    switch (image.bits_per_pixel()) {
        case 1:
            row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(0x80 >> (x & 7))) |
                                                    ((index & 1) << (7 - (x & 7))));
            break;
        case 4:
            row[x >> 1] = static_cast<std::uint8_t>(
                x & 1 ? (row[x >> 1] & 0xF0) | (index & 0x0F) : (row[x >> 1] & 0x0F) | (index << 4));
            // The cast to 8 bits drops whatever part of index << 4 lies above the byte, so the
            // high half needs no mask of its own.
            break;
        default: row[x] = static_cast<std::uint8_t>(index);
    }
}

// Turns a failed Image::create into an exception, so the generators can use the picture without
// checking a result each time.
Image make(int width, int height, int bits) {
    auto image = Image::create(width, height, bits);
    if (!image) throw std::runtime_error(image.error().message);
    return std::move(image).value();
}

// Calls colour(x, y) once per pixel, row by row from the top. The row pointer is fetched anew for
// each y, so row padding does not matter here.
template <class F>
Image fill_24(int width, int height, F colour) {
    Image image = make(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const PaletteEntry c = colour(x, y);
            // Pixels are stored blue first, matching the field order that rgb() fills in
            // PaletteEntry.
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
    }
    return image;
}

// Keeps the low 8 bits, so larger values wrap instead of saturating: 300 becomes 44. The picture
// formulas rely on this to stay within a byte.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void put16(Bytes& out, unsigned v) {
    out.push_back(u8(static_cast<int>(v)));
    out.push_back(u8(static_cast<int>(v >> 8)));
}
// Low half first, which together with put16 gives a little-endian 32-bit value.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Reads the whole file, then deletes it. A file that cannot be opened yields an empty vector.
Bytes read_and_remove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The process id separates test processes running at the same time, and the counter separates
// calls within one process. The given name comes last, so its extension survives. No file is
// created here.
std::string unique_path(const std::string& name) {
    static int counter = 0;
    return ::testing::TempDir() + "imagekit_" + std::to_string(getpid()) + "_" +
           std::to_string(++counter) + "_" + name;
}

}  // namespace

// Takes red, green, blue but fills the entry in its own order, blue first. Use this rather than
// brace initialisation where channel order matters.
PaletteEntry rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {blue, green, red, 0};
}

Image photo(int width, int height) {
    // Wrapping keeps neighbours apart: (0,0) is 0,0,101, (1,0) is 37,5,101 and (0,1) is 11,67,101.
    return fill_24(width, height, [](int x, int y) {
        return rgb(u8(x * 37 + y * 11), u8(x * 5 + y * 67), u8(x * y * 3 + 101));
    });
}

Image smooth_photo(int width, int height) {
    // The floor of 1 avoids division by zero for pictures one pixel wide or high.
    const int w = std::max(width - 1, 1), h = std::max(height - 1, 1);
    return fill_24(width, height, [=](int x, int y) {
        // Red grows with x, green with y and blue along the diagonal, up to 255 at the far edge.
        // With width 5, w is 4 and x = 2 gives red 127.
        return rgb(u8(x * 255 / w), u8(y * 255 / h), u8((x + y) * 255 / (w + h)));
    });
}

// Entry i has blue i, green 255 - i and red 7 * i modulo 256, so blue alone keeps all entries
// distinct; entry 40 has red 24. A width of at least 2^bits is enough for the first row to use
// every index.
Image paletted(int width, int height, int bits) {
    Image image = make(width, height, bits);
    const unsigned count = 1u << bits;
    std::vector<PaletteEntry> palette(count);
    for (unsigned i = 0; i < count; ++i)
        palette[i] = {u8(static_cast<int>(i)), u8(255 - static_cast<int>(i)), u8(static_cast<int>(i * 7)), 0};
    (void)image.set_palette(palette);
    // Each row starts three indices further on than the one above, so rows differ as well as
    // columns.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) set_index(image, x, y, static_cast<unsigned>(x + 3 * y) % count);
    return image;
}

Image grey(int width, int height) {
    return fill_24(width, height, [](int x, int y) {
        // Three equal channels mean that writers which take just red for grey layouts lose
        // nothing.
        const std::uint8_t v = u8(x * 7 + y * 13);
        return rgb(v, v, v);
    });
}

Image filled(int width, int height, PaletteEntry colour) {
    return fill_24(width, height, [=](int, int) { return colour; });
}

::testing::AssertionResult same_colours(const Image& expected, const Image& actual) {
    // A tolerance of zero demands equality in red, green and blue; the entry's fourth byte is not
    // compared.
    return close_colours(expected, actual, 0);
}

::testing::AssertionResult close_colours(const Image& expected, const Image& actual, int tolerance) {
    // Checked first, because the loop below uses the expected size to index both pictures.
    if (expected.width() != actual.width() || expected.height() != actual.height())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            // Comparing through colour_at resolves palettes, so two pictures of different depths
            // can match. The first pixel out of tolerance ends the search, and the message names
            // it.
            const PaletteEntry e = expected.colour_at(x, y), a = actual.colour_at(x, y);
            if (std::abs(e.red - a.red) > tolerance || std::abs(e.green - a.green) > tolerance ||
                std::abs(e.blue - a.blue) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << int{a.red} << "," << int{a.green}
                       << "," << int{a.blue} << ", expected " << int{e.red} << "," << int{e.green}
                       << "," << int{e.blue};
        }
    return ::testing::AssertionSuccess();
}

// Sums the absolute channel differences and divides by the number of channels: a single pixel off
// by 10, 20 and 30 gives 20. The loop takes its bounds from the first picture, so the second must
// be at least as large, and a picture without pixels has no meaningful mean.
double mean_difference(const Image& a, const Image& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const PaletteEntry p = a.colour_at(x, y), q = b.colour_at(x, y);
            total += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
        }
    return total / (3.0 * a.width() * a.height());
}

// ---- PNG ----------------------------------------------------------------------------------

Bytes png_file(const Image& picture, const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. The write
    // structures are destroyed and the failure goes on as an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write the PNG sample");
    }
    // Sends libpng's output to the vector instead of a file. The vector travels as the I/O
    // pointer, so it must outlive the write structure.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    const auto width = static_cast<png_uint_32>(picture.width());
    const auto height = static_cast<png_uint_32>(picture.height());
    png_set_IHDR(png, info, width, height, layout.bit_depth, layout.colour_type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // For palette layouts the alpha list holds one value per palette entry and is written as tRNS.
    // Entries beyond the end of a shorter list count as opaque.
    const bool palette = layout.colour_type == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        std::vector<png_color> entries;
        for (const PaletteEntry& e : picture.palette()) entries.push_back({e.red, e.green, e.blue});
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (!layout.alpha.empty())
            png_set_tRNS(png, info, layout.alpha.data(), static_cast<int>(layout.alpha.size()), nullptr);
    }
    // Writes the chunks that precede the image data, so the header, palette and transparency must
    // all be set by now.
    png_write_info(png, info);

    // Samples per pixel; the final 1 covers both grey and palette layouts.
    const int channels = layout.colour_type == PNG_COLOR_TYPE_RGB         ? 3
                         : layout.colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : layout.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                            : 1;
    // Rounds up to whole bytes: 5 grey pixels at 2 bits need 10 bits, hence 2 bytes.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * channels * layout.bit_depth + 7) / 8;
    // The whole picture is held at once because png_write_image goes over the rows several times
    // when interlacing. The zero fill matters too, since samples below 8 bits are merged in with
    // OR.
    std::vector<Bytes> rows(height, Bytes(row_bytes, 0));
    for (png_uint_32 y = 0; y < height; ++y) {
        Bytes& row = rows[y];
        for (png_uint_32 x = 0; x < width; ++x) {
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            const PaletteEntry c = picture.colour_at(ix, iy);
            // With a palette, alpha is indexed by entry rather than by pixel, so it must not be
            // read by position here. Otherwise a missing list means fully opaque.
            const std::uint8_t a = layout.alpha.empty() || palette ? 255 : layout.alpha[y * width + x];
            std::vector<unsigned> samples;
            switch (layout.colour_type) {
                case PNG_COLOR_TYPE_RGB: samples = {c.red, c.green, c.blue}; break;
                case PNG_COLOR_TYPE_RGB_ALPHA: samples = {c.red, c.green, c.blue, a}; break;
                case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {c.red, a}; break;
                case PNG_COLOR_TYPE_GRAY: samples = {c.red}; break;
                default: samples = {picture.index_at(ix, iy)};
            }
            for (std::size_t s = 0; s < samples.size(); ++s) {
                const std::size_t sample = x * static_cast<std::size_t>(channels) + s;
                unsigned v = samples[s];
                if (layout.bit_depth == 16) {
                    // Multiplying by 257 repeats the byte, so 0xAB becomes 0xABAB and 255 reaches
                    // the full 65535. The high byte is stored first, as PNG requires.
                    v *= 257;
                    row[2 * sample] = u8(static_cast<int>(v >> 8));
                    row[2 * sample + 1] = u8(static_cast<int>(v));
                } else if (layout.bit_depth == 8) {
                    row[sample] = u8(static_cast<int>(v));
                } else {
                    // Colour samples are cut to their top bits, so grey 200 at 2 bits becomes 3.
                    // Palette indices are already in range and would be destroyed by the shift.
                    if (!palette) v >>= 8 - layout.bit_depth;
                    const std::size_t bit = sample * static_cast<std::size_t>(layout.bit_depth);
                    // Fills each byte from its high end: at 2 bits, sample 1 starts at bit 2 and
                    // is shifted left by 4.
                    row[bit / 8] |= u8(static_cast<int>(v << (8 - layout.bit_depth - bit % 8)));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- TIFF ---------------------------------------------------------------------------------

Bytes tiff_file(const Image& picture, const TiffLayout& layout) {
    // The file is written under a temporary name and read back once it is complete.
    const std::string path = unique_path("sample.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot create the TIFF sample");
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    const bool rgb_layout = layout.photometric == PHOTOMETRIC_RGB;
    // Alpha adds a fourth sample to RGB only; grey and palette layouts have one sample whatever
    // the alpha list holds.
    const int samples = rgb_layout ? (layout.alpha.empty() ? 3 : 4) : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // Declares the fourth sample as unassociated alpha, meaning that the colours are not
    // multiplied by it.
    if (samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint16_t> map[3];
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        // libtiff reads 2^bits values from each of the three arrays, so they are sized by depth
        // and not by palette length. Entries the palette lacks stay black.
        for (auto& m : map) m.assign(std::size_t{1} << layout.bits, 0);
        for (std::size_t i = 0; i < picture.palette().size(); ++i) {
            // Colour map values are 16 bits wide; 257 stretches 255 to 65535.
            map[0][i] = static_cast<std::uint16_t>(picture.palette()[i].red * 257);
            map[1][i] = static_cast<std::uint16_t>(picture.palette()[i].green * 257);
            map[2][i] = static_cast<std::uint16_t>(picture.palette()[i].blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // TIFF tile sides must be multiples of 16. A picture 20 pixels wide takes two tiles across,
    // the second mostly padding.
    const std::uint32_t tile = 16;
    if (layout.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    } else {
        // Short strips make even small pictures span several: 16 rows split into 7, 7 and 2.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 7);
    }

    // Sample s of pixel (x, y), at the layout's bit depth (8 or 16 bits; palettes 4 or 8).
    auto sample = [&](std::uint32_t x, std::uint32_t y, int s) -> unsigned {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (layout.photometric == PHOTOMETRIC_PALETTE) return picture.index_at(ix, iy);
        const PaletteEntry c = picture.colour_at(ix, iy);
        // Grey layouts ask for sample 0 alone and so get red. Sample 3 is requested only when the
        // alpha list is filled, which must then hold one value per pixel, row by row.
        const unsigned v = s == 0 ? c.red : s == 1 ? c.green : s == 2 ? c.blue : layout.alpha[y * width + x];
        return layout.bits == 16 ? v * 257 : v;
    };
    // Packs samples first to first + n - 1 of count pixels, starting at x0, into out. The caller
    // supplies a zeroed buffer that is large enough, since samples below 8 bits are merged with
    // OR.
    auto pack = [&](Bytes& out, std::uint32_t x0, std::uint32_t y, std::uint32_t count, int first, int n) {
        const std::size_t bits = static_cast<std::size_t>(layout.bits);
        std::size_t bit = 0;
        for (std::uint32_t x = x0; x < x0 + count; ++x)
            for (int s = first; s < first + n; ++s, bit += bits) {
                // Tiles can reach past the right and bottom edges; those positions become zero
                // instead of reading outside the picture.
                const unsigned v = x < width && y < height ? sample(x, y, s) : 0;
                if (bits == 16) {
                    std::memcpy(out.data() + bit / 8, &v, 2);  // native order, as libtiff expects
                } else if (bits == 8) {
                    out[bit / 8] = u8(static_cast<int>(v));
                } else {
                    // At 4 bits, the first pixel of a byte is shifted left by 4 and the second by
                    // 0.
                    out[bit / 8] |= u8(static_cast<int>(v << (8 - bits - bit % 8)));
                }
            }
    };
    // Separate planes take one pass per sample, each packing a single sample. Contiguous data
    // takes one pass with all samples together, so p * per_plane gives the first sample in both
    // cases.
    const int planes = layout.separate_planes ? samples : 1;
    const int per_plane = layout.separate_planes ? 1 : samples;
    for (int p = 0; p < planes; ++p) {
        if (layout.tiled) {
            for (std::uint32_t ty = 0; ty < height; ty += tile)
                for (std::uint32_t tx = 0; tx < width; tx += tile) {
                    // The size follows from the tags set above, and with separate planes it covers
                    // one sample per pixel. A contiguous 8-bit RGB tile is 16 * 16 * 3 = 768
                    // bytes, or 48 per row.
                    Bytes buffer(static_cast<std::size_t>(TIFFTileSize(tif)), 0);
                    const std::size_t row_bytes = buffer.size() / tile;
                    for (std::uint32_t y = 0; y < tile; ++y) {
                        Bytes row(row_bytes, 0);
                        pack(row, tx, ty + y, tile, p * per_plane, per_plane);
                        std::memcpy(buffer.data() + y * row_bytes, row.data(), row_bytes);
                    }
                    TIFFWriteTile(tif, buffer.data(), tx, ty, 0, static_cast<std::uint16_t>(p));
                }
        } else {
            // Rows go out from top to bottom within each plane, the order libtiff needs when
            // strips are compressed.
            for (std::uint32_t y = 0; y < height; ++y) {
                Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tif)), 0);
                pack(row, 0, y, width, p * per_plane, per_plane);
                TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(p));
            }
        }
    }
    // Closing flushes pending data and writes the directory, so the file must not be read before
    // this.
    TIFFClose(tif);
    return read_and_remove(path);
}

// ---- TGA ----------------------------------------------------------------------------------

Bytes tga_file(const Image& picture, const TgaLayout& layout) {
    const int w = picture.width(), h = picture.height();
    // The layout's bits apply to true colour only; colour-mapped and grey pixels take one byte.
    const int pixel_bits = layout.kind == 2 ? layout.bits : 8;
    Bytes out;
    out.push_back(0);                                        // no identification field
    out.push_back(layout.kind == 1 ? 1 : 0);                 // colour map present
    // Run-length variants have the same type number plus 8: true colour 2 becomes 10.
    out.push_back(u8(layout.kind + (layout.run_length ? 8 : 0)));
    put16(out, 0);                                           // first map entry
    put16(out, layout.kind == 1 ? static_cast<unsigned>(picture.palette().size()) : 0);
    out.push_back(layout.kind == 1 ? 24 : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(w));
    put16(out, static_cast<unsigned>(h));
    out.push_back(u8(pixel_bits));
    // Bit 0x20 says that rows start at the top and 0x10 that columns start at the right. They must
    // agree with the pixel order chosen in the loop below. The low bits announce 8 alpha bits for
    // 32-bit pixels.
    out.push_back(u8((pixel_bits == 32 ? 8 : 0) | (layout.top_down ? 0x20 : 0) | (layout.right_to_left ? 0x10 : 0)));
    if (layout.kind == 1)
        for (const PaletteEntry& e : picture.palette()) out.insert(out.end(), {e.blue, e.green, e.red});

    // One small vector per pixel lets the run-length coder compare whole pixels whatever their
    // size.
    std::vector<Bytes> pixels;  // in file order
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Without top_down the file starts with the bottom row: with h = 4, file row 0 is
            // picture row 3.
            const int y = layout.top_down ? r : h - 1 - r;
            const int x = layout.right_to_left ? w - 1 - c : c;
            const PaletteEntry p = picture.colour_at(x, y);
            if (layout.kind == 1) pixels.push_back({picture.index_at(x, y)});
            else if (layout.kind == 3) pixels.push_back({p.red});
            else if (pixel_bits == 16) {
                // Five bits per channel with red on top: 255, 128, 8 gives 31, 16, 1, so 0x7E01,
                // stored as 01 7E.
                const unsigned v = (p.red >> 3u) << 10 | (p.green >> 3u) << 5 | p.blue >> 3u;
                pixels.push_back({u8(static_cast<int>(v)), u8(static_cast<int>(v >> 8))});
            } else if (pixel_bits == 24) pixels.push_back({p.blue, p.green, p.red});
            else pixels.push_back({p.blue, p.green, p.red, 0xFF});
        }
    if (!layout.run_length) {
        for (const Bytes& p : pixels) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Each packet covers 1 to 128 pixels and stores the count less one in its low 7 bits. The
    // pixels form one sequence, so a packet may continue from one row into the next.
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
        if (run > 1) {
            // The top bit marks a repeated pixel: a run of 5 is written as 0x84 followed by that
            // pixel once.
            out.push_back(u8(static_cast<int>(0x80 | (run - 1))));
            out.insert(out.end(), pixels[i].begin(), pixels[i].end());
            i += run;
            continue;
        }
        // Collects literal pixels and stops before one that equals its successor, leaving it to
        // start a run. For A B C C C this gives a literal packet of 2 (0x01), then a run of 3
        // (0x82).
        std::size_t raw = 1;
        while (i + raw < pixels.size() && raw < 128 &&
               !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
            ++raw;
        out.push_back(u8(static_cast<int>(raw - 1)));
        for (std::size_t k = 0; k < raw; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
        i += raw;
    }
    return out;
}

// ---- PCX ----------------------------------------------------------------------------------

Bytes pcx_file(const Image& picture, const PcxLayout& layout) {
    const int w = picture.width(), h = picture.height();
    const std::size_t plane_bytes = (static_cast<std::size_t>(w) * layout.bits + 7) / 8;
    // Rounds each plane's row up to an even length: 17 pixels at 1 bit need 3 bytes and take 4.
    const std::size_t bytes_per_line = plane_bytes + (plane_bytes & 1);
    // The header has a fixed 128 bytes; fields not set below stay zero.
    Bytes out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = u8(layout.bits);
    // The header stores the last column and row rather than the size, so a width of 300 is written
    // as 299, low byte first.
    out[8] = u8(w - 1), out[9] = u8((w - 1) >> 8);
    out[10] = u8(h - 1), out[11] = u8((h - 1) >> 8);
    out[12] = 72, out[14] = 72;
    // The header has room for 16 colours. Larger palettes are cut here, and 8-bit files can carry
    // the full one at the end.
    for (std::size_t i = 0; i < 16 && i < picture.palette().size(); ++i) {
        out[16 + 3 * i] = picture.palette()[i].red;
        out[17 + 3 * i] = picture.palette()[i].green;
        out[18 + 3 * i] = picture.palette()[i].blue;
    }
    out[65] = u8(layout.planes);
    out[66] = u8(static_cast<int>(bytes_per_line)), out[67] = u8(static_cast<int>(bytes_per_line >> 8));
    out[68] = 1;

    for (int y = 0; y < h; ++y) {
        // One scan line holds its planes one after another, plane p starting at p *
        // bytes_per_line.
        Bytes line(bytes_per_line * static_cast<std::size_t>(layout.planes), 0);
        for (int x = 0; x < w; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            if (layout.bits == 8 && layout.planes >= 3) {
                const PaletteEntry c = picture.colour_at(x, y);
                line[ux] = c.red, line[bytes_per_line + ux] = c.green, line[2 * bytes_per_line + ux] = c.blue;
                if (layout.planes == 4) line[3 * bytes_per_line + ux] = 0xFF;
            } else if (layout.bits == 1 && layout.planes > 1) {
                // Bit p of the index goes to plane p: index 5 sets the pixel's bit in planes 0 and
                // 2.
                const unsigned index = picture.index_at(x, y);
                for (int p = 0; p < layout.planes; ++p)
                    line[static_cast<std::size_t>(p) * bytes_per_line + ux / 8] |=
                        u8(static_cast<int>(((index >> p) & 1u) << (7 - ux % 8)));
            }
        }
        // The packed row is copied as it is, so the picture must have the same depth as the
        // layout. Neither branch in the loop above handles a single plane.
        if (layout.planes == 1) std::memcpy(line.data(), picture.row(y), plane_bytes);
        // Coding restarts with each scan line, so a run may cross from one plane to the next but
        // not into the next line. The count shares its byte with the 0xC0 mark, which limits it to
        // 63.
        for (std::size_t i = 0; i < line.size();) {
            std::size_t run = 1;
            while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
            // A lone byte of 0xC0 or above also needs a count, or a reader would take it for one:
            // 0xC5 is written as C1 C5.
            if (run > 1 || line[i] >= 0xC0) out.push_back(u8(static_cast<int>(0xC0 | run)));
            out.push_back(line[i]);
            i += run;
        }
    }
    // The closing palette is a marker byte and exactly 256 entries, 769 bytes in all; a shorter
    // palette is filled up with default entries.
    if (layout.bits == 8 && layout.planes == 1 && layout.end_palette) {
        out.push_back(0x0C);
        for (std::size_t i = 0; i < 256; ++i) {
            const PaletteEntry e = i < picture.palette().size() ? picture.palette()[i] : PaletteEntry{};
            out.insert(out.end(), {e.red, e.green, e.blue});
        }
    }
    return out;
}

// ---- BMP ----------------------------------------------------------------------------------

Bytes bmp_file(const Image& picture, const BmpLayout& layout) {
    const int w = picture.width(), h = picture.height();
    // The 12-byte header has 16-bit dimensions and 3-byte palette entries, where the longer ones
    // have 32-bit dimensions and 4-byte entries.
    const bool core = layout.header_size == 12;
    const bool paletted = layout.bits <= 8;
    const std::size_t palette_entries = paletted ? picture.palette().size() : 0;
    // After a 40-byte header the three masks are a separate 12-byte block; longer headers contain
    // them, so nothing is added.
    const std::size_t masks = layout.compression == 3 && layout.header_size == 40 ? 12 : 0;

    // The pixel data is built first because the header records its size.
    Bytes pixels;
    // Scales each channel to its mask's width and moves it into place. Mask 0x07E0 has 6 bits
    // starting at bit 5, so green 255 becomes 63 << 5 = 0x07E0. Each mask must be non-zero,
    // contiguous and at most 8 bits wide.
    auto pack_masked = [&](PaletteEntry c) {
        std::uint32_t v = 0;
        const std::uint8_t channel[3] = {c.red, c.green, c.blue};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t mask = layout.masks[k];
            const int bits = std::popcount(mask), shift = std::countr_zero(mask);
            v |= (static_cast<std::uint32_t>(channel[k]) >> (8 - bits)) << shift;
        }
        return v;
    };
    for (int i = 0; i < h; ++i) {
        const int y = layout.top_down ? i : h - 1 - i;
        Bytes row;
        if (layout.compression == 1 || layout.compression == 2) {
            // Writes every stretch as a count and value pair, even a single pixel; no literal
            // blocks are produced. The count is one byte, hence the limit of 255.
            for (int x = 0; x < w;) {
                int run = 1;
                while (x + run < w && run < 255 && picture.index_at(x + run, y) == picture.index_at(x, y)) ++run;
                const unsigned index = picture.index_at(x, y);
                row.push_back(u8(run));
                // RLE4 alternates between the two halves of the value byte, so a run of one colour
                // needs the index in both: 5 becomes 0x55.
                row.push_back(u8(static_cast<int>(layout.compression == 1 ? index : index << 4 | index)));
                x += run;
            }
            // The pair 0, 0 ends a row. Compressed rows get no padding, so the code below is
            // skipped.
            row.insert(row.end(), {0, 0});
            pixels.insert(pixels.end(), row.begin(), row.end());
            continue;
        }
        if (paletted) {
            // Takes the packed indices together with the row's padding, so the picture's depth
            // must equal the layout's.
            row.assign(picture.row(y), picture.row(y) + imagekit::row_stride(w, layout.bits));
        } else {
            for (int x = 0; x < w; ++x) {
                const PaletteEntry c = picture.colour_at(x, y);
                // The order of the tests matters: plain 32-bit pixels are picked out before the
                // masked ones, and 16-bit pixels without bit fields fall through to five bits per
                // channel.
                if (layout.bits == 24) row.insert(row.end(), {c.blue, c.green, c.red});
                else if (layout.bits == 32 && layout.compression == 0) row.insert(row.end(), {c.blue, c.green, c.red, 0});
                else if (layout.bits == 32) put32(row, pack_masked(c));
                else if (layout.compression == 3) put16(row, pack_masked(c));
                else put16(row, (c.red >> 3u) << 10 | (c.green >> 3u) << 5 | c.blue >> 3u);
            }
            row.resize(imagekit::row_stride(w, layout.bits), 0);
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    // The pair 0, 1 ends the whole compressed picture.
    if (layout.compression == 1 || layout.compression == 2) pixels.insert(pixels.end(), {0, 1});

    // Position of the first pixel byte. A 40-byte header with 16 colours gives 14 + 40 + 64 = 118.
    // It must match what is written below, because readers jump straight to it.
    const std::size_t offset = 14 + static_cast<std::size_t>(layout.header_size) + masks +
                               palette_entries * (core ? 3 : 4);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(offset + pixels.size()));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, static_cast<std::uint32_t>(layout.header_size));
    if (core) {
        put16(out, static_cast<unsigned>(w));
        put16(out, static_cast<unsigned>(h));
        put16(out, 1);
        put16(out, static_cast<unsigned>(layout.bits));
    } else {
        put32(out, static_cast<std::uint32_t>(w));
        // A negative height marks rows stored from the top; the conversion keeps its two's
        // complement bits, so -2 becomes 0xFFFFFFFE.
        put32(out, static_cast<std::uint32_t>(layout.top_down ? -h : h));
        put16(out, 1);
        put16(out, static_cast<unsigned>(layout.bits));
        put32(out, static_cast<std::uint32_t>(layout.compression));
        put32(out, static_cast<std::uint32_t>(pixels.size()));
        put32(out, 2835);
        put32(out, 2835);
        put32(out, static_cast<std::uint32_t>(palette_entries));
        put32(out, 0);
        // Longer headers have the mask fields at this same position, so they are written there
        // even when the compression does not use them.
        if (layout.header_size > 40 || masks > 0)
            for (std::uint32_t m : layout.masks) put32(out, m);
        // Fills the rest of a longer header with zeros: with 124 bytes, the 66 written so far grow
        // to 138. For a 40-byte header the size is already right.
        out.resize(14 + static_cast<std::size_t>(layout.header_size) + masks, 0);
    }
    for (std::size_t i = 0; i < palette_entries; ++i) {
        const PaletteEntry& e = picture.palette()[i];
        out.insert(out.end(), {e.blue, e.green, e.red});
        if (!core) out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// ---- CMYK JPEG ----------------------------------------------------------------------------

Bytes cmyk_jpeg_file(const Image& picture) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself; ownership passes
    // to this function, which frees it below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Derives its settings from in_color_space, so that field has to be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(4 * static_cast<std::size_t>(picture.width()));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width(); ++x) {
            // Inverted ink amounts, no black ink: the stored values equal red, green, blue.
            const PaletteEntry c = picture.colour_at(x, y);
            const std::size_t at = 4 * static_cast<std::size_t>(x);
            row[at] = c.red, row[at + 1] = c.green, row[at + 2] = c.blue, row[at + 3] = 255;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Finishing flushes the last data and settles buffer and size, so the copy comes after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---- files --------------------------------------------------------------------------------

TempFile::TempFile(const std::string& name) : path_(unique_path(name)) {}
// The result is ignored, so a test that never created the file, or already deleted it, causes no
// trouble.
TempFile::~TempFile() { std::remove(path_.c_str()); }

// Replaces any previous content of the file. Binary mode keeps the bytes unchanged.
void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace samples

namespace samples {

namespace {
// Packs the pixels at 3 bytes each with no padding between rows, so callers can use width * 3 as
// the stride.
Bytes packed_rgb(const Image& picture, bool bgr) {
    Bytes out;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const PaletteEntry c = picture.colour_at(x, y);
            if (bgr) out.insert(out.end(), {c.blue, c.green, c.red});
            else out.insert(out.end(), {c.red, c.green, c.blue});
        }
    return out;
}
}  // namespace

Bytes webp_file(const Image& picture, bool lossless) {
    const Bytes pixels = packed_rgb(picture, true);
    std::uint8_t* out = nullptr;
    const int stride = picture.width() * 3;
    const std::size_t size = lossless ? WebPEncodeLosslessBGR(pixels.data(), picture.width(), picture.height(), stride, &out)
                                      : WebPEncodeBGR(pixels.data(), picture.width(), picture.height(), stride, 90, &out);
    // A failed encoding reports size 0, which makes the result empty.
    Bytes file(out, out + size);
    // The buffer was allocated by libwebp and has to be released with its own function, after the
    // copy.
    WebPFree(out);
    return file;
}

namespace {
// Declared ahead so that the two public functions below can share one implementation.
Bytes encode_heif(const Image& picture, bool display_p3);
}  // namespace

Bytes heif_file(const Image& picture) { return encode_heif(picture, false); }
Bytes heif_file_display_p3(const Image& picture) { return encode_heif(picture, true); }

namespace {
Bytes encode_heif(const Image& picture, bool display_p3) {
    // An empty result tells the caller that no HEVC encoder is available. A failed encoding also
    // ends up empty, since the file is filled only after success.
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return {};
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    Bytes file;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_image* image = nullptr;
        heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
        int stride = 0;
        // libheif chooses the stride, which may exceed width * 3, so the rows are copied one at a
        // time.
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const Bytes pixels = packed_rgb(picture, false);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(plane + static_cast<std::size_t>(y) * stride, pixels.data() + static_cast<std::size_t>(y) * picture.width() * 3,
                        static_cast<std::size_t>(picture.width()) * 3);
        heif_encoding_options* options = heif_encoding_options_alloc();
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        // The profile is attached twice: to the image, to describe the pixels handed in, and to
        // the options, to select what the file declares. Without display_p3 neither is set and the
        // library defaults apply.
        if (display_p3) {
            heif_nclx_color_profile_set_color_primaries(nclx, 12);  // SMPTE EG 432-1 (Display P3)
            heif_nclx_color_profile_set_transfer_characteristics(nclx, 13);  // sRGB
            heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
            nclx->full_range_flag = 1;
            // The options hold just a pointer, so the profile must stay alive until encoding is
            // done.
            options->output_nclx_profile = nclx;
            // Turns off the workaround that would leave the nclx profile out of the file.
            options->macOS_compatibility_workaround_no_nclx_profile = 0;
            heif_image_set_nclx_color_profile(image, nclx);
        }
        const bool encoded = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok;
        heif_encoding_options_free(options);
        heif_nclx_color_profile_free(nclx);
        if (encoded) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            // A lambda without captures converts to the plain function pointer the C interface
            // wants; the output vector arrives through the user pointer instead.
            writer.write = [](heif_context*, const void* data, size_t size, void* user) {
                auto* bytes = static_cast<Bytes*>(user);
                bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                              static_cast<const std::uint8_t*>(data) + size);
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(context, &writer, &file);
        }
        // Reached whether or not encoding succeeded, so both objects are released either way; the
        // context goes last.
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return file;
}
}  // namespace

// Builds a minimal TIFF block with one directory entry and inserts it as an EXIF segment into an
// ordinary JPEG. The pixels are not turned; the orientation is merely recorded.
Bytes jpeg_with_orientation(const Image& picture, int orientation, bool big_endian) {
    // Byte order mark, the number 42 and the offset 8, which places the directory right after this
    // header.
    Bytes tiff = big_endian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](int v) {
        if (big_endian) tiff.push_back(static_cast<std::uint8_t>(v >> 8)), tiff.push_back(static_cast<std::uint8_t>(v));
        else tiff.push_back(static_cast<std::uint8_t>(v)), tiff.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(1);               // one entry
    u16(0x0112), u16(3);  // orientation, SHORT
    // The entry's value count, 1, as 32 bits in the chosen byte order.
    if (big_endian) tiff.insert(tiff.end(), {0, 0, 0, 1});
    else tiff.insert(tiff.end(), {1, 0, 0, 0});
    // A SHORT occupies the first two bytes of the 4-byte value field in either byte order, so the
    // padding follows it.
    u16(orientation), u16(0);
    tiff.insert(tiff.end(), {0, 0, 0, 0});  // no next directory
    Bytes segment = {0xFF, 0xE1};
    // Counts the two length bytes and the six of the Exif prefix, but not the marker: 26 + 8 = 34.
    // JPEG stores it high byte first, whatever order the TIFF block uses.
    const std::size_t length = tiff.size() + 8;
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    Bytes jpeg = *imagekit::encode_jpeg(picture);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());  // after SOI
    return jpeg;
}

}  // namespace samples
