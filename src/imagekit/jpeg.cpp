// JPEG through libjpeg. Errors inside the library end in a longjmp back to the calling
// function; every C++ object those functions own is constructed before setjmp, so the jump
// skips no destructor.
#include "codec_detail.h"
#include "transform.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace imagekit::detail {
namespace {

// Decodes JPEG bytes into an Image and encodes an Image back to JPEG bytes, one row at a time.
// Both directions share ErrorManager, which stands in for libjpeg's own error object and carries
// the jump target and message from the library's callbacks to the function that called setjmp.
// Decoding reads the header first, takes orientation and colour profile from the saved markers,
// checks the size, picks a scale, and then reads rows. Colour conversion and turning follow once
// the library has been released. Encoding feeds rows from the picture directly or through a buffer
// that expands palette colours.
constexpr const char* kName = "JPEG";

// A progressive file may hold any number of scans; more than this is taken as hostile.
constexpr int kMaxScans = 1000;

// The base member must stay first: libjpeg hands callbacks a pointer to it, and they cast that
// pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool data_ended_early;
};

// libjpeg requires that this handler does not return. The text is formatted before the jump
// because the function jumped to reads it from the manager afterwards.
[[noreturn]] void on_error(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings are not shown; running out of data is remembered, since libjpeg pads a
// truncated picture with grey and carries on.
void on_message(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->data_ended_early = true;
}

// Called by libjpeg as it works through the data. Each scan of a progressive file can revisit the
// whole picture, so the work grows with the scan count and not just with the size; scan 1001 ends
// the decode.
void on_progress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        auto* manager = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(manager->message, sizeof manager->message, "too many scans");
        std::longjmp(manager->jump, 1);
    }
}

// jpeg_std_error fills in every handler, so the two replacements must be set after it.
void install(ErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = on_error;
    manager.base.emit_message = on_message;
    manager.message[0] = '\0';
    manager.data_ended_early = false;
}

// Adobe CMYK as stored by most programs (inverted), to blue, green, red.
void cmyk_row_to_bgr(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        // Without inversion a sample counts ink, so 0 means none. Flipping brings it to the stored
        // form, where 255 means no ink and the products below apply.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Adding 127 rounds to nearest: y = 150 and k = 100 give 15127 / 255 = 59, where plain
        // division would give 58.
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// The smallest of the free DCT scalings (1/8, 1/4, 1/2) that keeps the upright picture at
// least at the wanted size; full size when none does.
void choose_scale(jpeg_decompress_struct& info, const std::function<Size(int, int)>& wanted_size, int orientation) {
    const bool turned = orientation >= 5;  // the upright picture's sides are swapped
    const int width = static_cast<int>(info.image_width), height = static_cast<int>(info.image_height);
    // The callback thinks in upright sides, while libjpeg scales stored ones. A stored 4000 x 3000
    // picture with orientation 6 is asked about as 3000 x 4000, and an answer of 240 x 320 is
    // swapped back to 320 x 240.
    Size wanted = turned ? wanted_size(height, width) : wanted_size(width, height);
    if (turned) std::swap(wanted.width, wanted.height);
    // Smallest scale first, so the first fit wins. For 1000 x 750 and a wanted 320 x 240, 1/8
    // gives 125 x 94 and 1/4 gives 250 x 188, both too small; 1/2 gives 500 x 375 and is taken.
    for (const unsigned denominator : {8u, 4u, 2u}) {
        info.scale_num = 1;
        info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&info);
        if (static_cast<int>(info.output_width) >= wanted.width && static_cast<int>(info.output_height) >= wanted.height)
            return;
    }
    // The loop leaves the denominator at 2, so full size has to be set again.
    info.scale_num = 1;
    info.scale_denom = 1;
}

}  // namespace

Result<Image> decode_jpeg(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    Result<Image> result = Error{ErrorCode::Corrupt, ""};
    std::vector<JSAMPLE> scratch;  // one row for CMYK pictures
    std::vector<std::uint8_t> icc;
    volatile int orientation = 1;  // set between setjmp and a possible longjmp

    info.err = &errors.base;
    install(errors);
    // Must come before jpeg_create_decompress, which can already report an error. Control returns
    // here with a nonzero value from on_error or on_progress.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return corrupt(kName, errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_progress;
    // Set after jpeg_create_decompress, which clears the structure except for a few fields such as
    // err.
    info.progress = &progress;
    if (data.empty()) {
        jpeg_destroy_decompress(&info);
        return corrupt(kName, "file is empty");
    }
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    // Markers are discarded unless saving is requested before the header is read. APP1 carries
    // EXIF and APP2 the ICC profile; 0xFFFF keeps segments at full length.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (auto o = exif_orientation({m->data, m->data_length})) {
            orientation = *o;
            break;
        }
    }
    if (options.convert_to_srgb) {
        JOCTET* profile = nullptr;
        unsigned int profile_length = 0;
        // The library joins the profile's APP2 pieces in a malloc'd block that the caller must
        // free, hence the copy into icc.
        if (jpeg_read_icc_profile(&info, &profile, &profile_length) && profile) icc.assign(profile, profile + profile_length);
        std::free(profile);
    }

    // Tests the full size from the header, so a picture over the limit is refused even if scaling
    // would shrink it.
    if (auto error = check_size(kName, info.image_width, info.image_height, options); error) {
        jpeg_destroy_decompress(&info);
        return *error;
    }
    // Bounds the coefficient buffers of progressive files, which libjpeg sizes from the header.
    info.mem->max_memory_to_use = static_cast<long>(options.max_pixels) * 6 + (16L << 20);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not into RGB, so those pictures take the extra step through
    // scratch.
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // When the turn is not applied, orientation 1 is passed so that the callback sees the stored
    // sides.
    if (options.wanted_size) choose_scale(info, options.wanted_size, options.apply_orientation ? orientation : 1);
    jpeg_start_decompress(&info);

    result = Image::create(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                           grey ? 8 : 24, options.max_pixels);
    if (!result) {
        jpeg_destroy_decompress(&info);
        return result;
    }
    Image& image = *result;
    if (grey) (void)image.set_palette(grey_palette());
    if (cmyk) scratch.resize(static_cast<std::size_t>(info.output_width) * 4);

    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<int>(info.output_scanline);
        JSAMPROW row = cmyk ? scratch.data() : image.row(y);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return corrupt(kName, "data ends early");
        }
        if (cmyk) cmyk_row_to_bgr(scratch.data(), image.row(y), info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Checked after jpeg_finish_decompress, which reads on to the end marker and can itself set
    // the flag.
    if (errors.data_ended_early) return corrupt(kName, "data ends early");
    if (!icc.empty()) convert_profile_to_srgb(*result, icc);
    if (options.apply_orientation && orientation != 1) return apply_exif_orientation(*result, orientation);
    return result;
}

}  // namespace imagekit::detail

namespace imagekit {

Result<std::vector<std::uint8_t>> encode_jpeg(const Image& image, int quality) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture to save"};
    if (quality < 1 || quality > 100)
        return Error{ErrorCode::InvalidArgument, "JPEG quality must be 1 to 100"};

    // One-component output needs a palette where index i is exactly grey i, since the indices are
    // then written as samples. A single differing entry, or fewer than 256, leads to three
    // components.
    bool grey = image.bits_per_pixel() == 8 && image.palette().size() == 256;
    for (std::size_t i = 0; grey && i < image.palette().size(); ++i) {
        const PaletteEntry& e = image.palette()[i];
        grey = e.red == i && e.green == i && e.blue == i;
    }

    jpeg_compress_struct info{};
    detail::ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row(grey ? 0 : 3 * static_cast<std::size_t>(image.width()));
    Result<std::vector<std::uint8_t>> result = std::vector<std::uint8_t>{};

    info.err = &errors.base;
    detail::install(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return Error{ErrorCode::WriteFailed, std::string("JPEG: ") + errors.message};
    }
    jpeg_create_compress(&info);
    // Starting from a null buffer, the library allocates and enlarges the output itself; this
    // function owns it and frees it on both exits.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Reads in_color_space to choose the file's colour space, so it follows the input fields; it
    // also resets the tables, so quality comes after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int>(info.next_scanline);
        // The library's interface takes non-const rows but only reads them when compressing.
        JSAMPROW source = const_cast<JSAMPROW>(image.row(y));
        if (!grey && image.bits_per_pixel() != 24) {
            for (int x = 0; x < image.width(); ++x) {
                const PaletteEntry c = image.colour_at(x, y);
                row[3 * static_cast<std::size_t>(x)] = c.blue;
                row[3 * static_cast<std::size_t>(x) + 1] = c.green;
                row[3 * static_cast<std::size_t>(x) + 2] = c.red;
            }
            source = row.data();
        }
        jpeg_write_scanlines(&info, &source, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only once jpeg_finish_compress has flushed the output.
    result.value().assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

}  // namespace imagekit
