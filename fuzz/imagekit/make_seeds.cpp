// Writes a few small, valid files of each format into DIR/<format>/ as the fuzzers' starting
// corpus, using the same sample writers as the tests.
#include "codecs.h"
#include "sample_files.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Puts one sample into the folder of its format, which is created on first use; create_directories
// accepts a folder that is already there.
void seed(const std::filesystem::path& dir, const std::string& format, const std::string& name,
          const samples::Bytes& bytes) {
    std::filesystem::create_directories(dir / format);
    samples::write_bytes((dir / format / name).string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes exactly one argument, the corpus folder; otherwise it prints the usage and returns 2
    // before writing anything.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // The sizes are small and odd so that rows don't end on even boundaries: 13 pixels of 24 bits
    // are 39 bytes, which BMP pads to 40; 11 pixels of 1 bit leave 5 spare bits in the second
    // byte, and 11 of 4 bits leave half a byte.
    const imagekit::Image photo = samples::photo(13, 7);
    const imagekit::Image smooth = samples::smooth_photo(24, 16);
    const imagekit::Image grey = samples::grey(9, 5);
    const imagekit::Image indexed1 = samples::paletted(11, 3, 1);
    const imagekit::Image indexed4 = samples::paletted(11, 5, 4);
    const imagekit::Image indexed8 = samples::paletted(11, 5, 8);

    seed(dir, "bmp", "rgb24.bmp", *imagekit::encode_bmp(photo));
    seed(dir, "bmp", "index1.bmp", *imagekit::encode_bmp(indexed1));
    seed(dir, "bmp", "index4.bmp", *imagekit::encode_bmp(indexed4));
    seed(dir, "bmp", "core8.bmp", samples::bmp_file(indexed8, {12, 8}));
    // The two run-length files need matching depth and compression: 8 bits with method 1, 4 bits
    // with method 2.
    seed(dir, "bmp", "rle8.bmp", samples::bmp_file(indexed8, {40, 8, 1}));
    seed(dir, "bmp", "rle4.bmp", samples::bmp_file(indexed4, {40, 4, 2}));
    // The masks split 16 bits into 5 red, 6 green and 5 blue. The 32-bit file below uses three
    // masks of 8 bits, which leave the top byte uncovered.
    seed(dir, "bmp", "fields16.bmp", samples::bmp_file(photo, {40, 16, 3, false, {0xF800, 0x07E0, 0x001F}}));
    seed(dir, "bmp", "v5_32.bmp", samples::bmp_file(photo, {124, 32, 3, true, {0xFF0000, 0xFF00, 0xFF}}));

    seed(dir, "jpeg", "colour.jpg", *imagekit::encode_jpeg(smooth));
    seed(dir, "jpeg", "cmyk.jpg", samples::cmyk_jpeg_file(smooth));
    // The grey picture comes from a detour: the indexed sample is written as PCX, decoded again
    // and then encoded as JPEG.
    seed(dir, "jpeg", "grey.jpg", *imagekit::encode_jpeg(*imagekit::decode(samples::pcx_file(indexed8, {8, 1, false}), imagekit::Format::Pcx)));

    seed(dir, "png", "rgb.png", samples::png_file(photo, {PNG_COLOR_TYPE_RGB, 8}));
    seed(dir, "png", "rgb16_interlaced.png", samples::png_file(photo, {PNG_COLOR_TYPE_RGB, 16, true}));
    // The list holds alpha values for the first palette entries: entry 0 is fully transparent and
    // entry 1 half; PNG treats entries past the list as opaque.
    seed(dir, "png", "palette4.png", samples::png_file(indexed4, {PNG_COLOR_TYPE_PALETTE, 4, false, {0, 128}}));
    seed(dir, "png", "grey1.png", samples::png_file(grey, {PNG_COLOR_TYPE_GRAY, 1}));
    // Here the list holds one alpha per pixel: 33 is 11 x 3, the size of indexed1, and must change
    // with it.
    seed(dir, "png", "rgba.png", samples::png_file(indexed1, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, std::vector<std::uint8_t>(33, 99)}));

    seed(dir, "tiff", "rgb.tif", samples::tiff_file(photo, {PHOTOMETRIC_RGB}));
    seed(dir, "tiff", "lzw.tif", samples::tiff_file(photo, {PHOTOMETRIC_RGB, 8, COMPRESSION_LZW}));
    seed(dir, "tiff", "tiled_deflate.tif", samples::tiff_file(photo, {PHOTOMETRIC_RGB, 8, COMPRESSION_ADOBE_DEFLATE, false, true}));
    seed(dir, "tiff", "planes16.tif", samples::tiff_file(photo, {PHOTOMETRIC_RGB, 16, COMPRESSION_PACKBITS, true}));
    seed(dir, "tiff", "palette4.tif", samples::tiff_file(indexed4, {PHOTOMETRIC_PALETTE, 4}));
    seed(dir, "tiff", "grey.tif", samples::tiff_file(grey, {PHOTOMETRIC_MINISBLACK}));

    seed(dir, "tga", "rgb24.tga", samples::tga_file(photo, {2, 24}));
    // Types 1, 2 and 3 are TGA's uncompressed numbers; run-length coding is asked for by the
    // separate flag.
    seed(dir, "tga", "rle32.tga", samples::tga_file(photo, {2, 32, true, true, true}));
    seed(dir, "tga", "rle16.tga", samples::tga_file(photo, {2, 16, true}));
    seed(dir, "tga", "mapped.tga", samples::tga_file(indexed8, {1, 8, true}));
    seed(dir, "tga", "grey.tga", samples::tga_file(grey, {3}));

    seed(dir, "pcx", "index8.pcx", samples::pcx_file(indexed8, {8, 1}));
    seed(dir, "pcx", "rgb.pcx", samples::pcx_file(photo, {8, 3}));
    // Four bits per pixel in two layouts: four planes of 1 bit here, one plane of 4 bits in the
    // next file.
    seed(dir, "pcx", "planes4.pcx", samples::pcx_file(indexed4, {1, 4}));
    seed(dir, "pcx", "packed4.pcx", samples::pcx_file(indexed4, {4, 1}));
    seed(dir, "pcx", "mono.pcx", samples::pcx_file(indexed1, {1, 1}));

    // Orientations 6 and 5 both swap the sides, so the 24 x 16 picture is shown as 16 x 24.
    seed(dir, "jpeg", "exif_turned.jpg", samples::jpeg_with_orientation(smooth, 6, false));
    seed(dir, "jpeg", "exif_mirrored_be.jpg", samples::jpeg_with_orientation(smooth, 5, true));

    seed(dir, "webp", "lossless.webp", samples::webp_file(photo, true));
    seed(dir, "webp", "lossy.webp", samples::webp_file(smooth, false));
    // An empty result means no HEIF sample could be made; the folder is then not created and the
    // run still succeeds.
    if (const auto heif = samples::heif_file(smooth); !heif.empty()) seed(dir, "heif", "photo.heic", heif);
    return 0;
}
