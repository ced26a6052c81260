// HEIF and HEIC photos through libheif: the primary image, with the transformations the file
// carries (rotation, mirroring, cropping) applied. This is the decoding itself and the main
// function of the helper program that runs it for the kit (heif.cpp starts it).
#include "heif_helper.h"
#include "transform.h"

#include <libheif/heif.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace imagekit::detail {
namespace {

// These deleters let unique_ptr own libheif's C objects, so an early return from decode_heif_here
// releases what it holds. Locals go in reverse order of declaration: the image before the handle,
// the context last.
struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Writes in the order read_answer in heif.cpp reads: Told, the Answer header, then the bytes the
// header announces. If decoding failed before the size was sent, a 0 x 0 size goes first, or the
// kit would take the start of the header for the size. After a failed write nothing more is sent.
bool answer(int fd, bool size_told, const Result<HeifDecoded>& result) {
    Answer answer{};
    const Told unknown{0, 0};
    bool ok = size_told || write_all(fd, &unknown, sizeof unknown);
    if (result) {
        const auto pixels = result->picture.pixels();
        const std::vector<std::uint8_t>& jpeg = result->jpeg;
        answer = {1, result->picture.width(), result->picture.height(), 0, pixels.size(), jpeg.size()};
        ok = ok && write_all(fd, &answer, sizeof answer) && write_all(fd, pixels.data(), pixels.size()) &&
             write_all(fd, jpeg.data(), jpeg.size());
    } else {
        const std::string& message = result.error().message;
        answer = {0, 0, 0, static_cast<std::int32_t>(result.error().code), message.size(), 0};
        ok = ok && write_all(fd, &answer, sizeof answer) && write_all(fd, message.data(), message.size());
    }
    return ok;
}

}  // namespace

// Opens the data, checks the size, reports it through on_size, decodes to interleaved RGB or RGBA,
// copies that into a 24-bit Image and last converts the colours in place.
Result<Image> decode_heif_here(std::span<const std::uint8_t> data, const DecodeOptions& options,
                               const std::function<void(int, int)>& on_size) {
    // This also catches empty data, for which the helper passes a null pointer.
    if (data.size() < 12) return corrupt(kHeifName, "file is too short");
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return Error{ErrorCode::TooLarge, "HEIF: out of memory"};
    // Sides beyond the pixel limit are refused by the library before it allocates.
    const auto side_limit = static_cast<int>(std::min<std::int64_t>(options.max_pixels, 1 << 30));
    // A side longer than max_pixels exceeds the limit whatever the other side is, so the pixel
    // count can serve as a side limit; capping it at 1 << 30 keeps it within int.
    heif_context_set_maximum_image_size_limit(context.get(), side_limit);
    // The context refers to the caller's bytes instead of copying them, so data must stay valid
    // until the context is freed at return.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
    if (error.code != heif_error_Ok) return corrupt(kHeifName, error.message ? error.message : "unreadable");
    heif_image_handle* raw_handle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw_handle);
    // Owned before the error is looked at, so a handle is released on the failure path too.
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);
    if (error.code != heif_error_Ok || !handle) return corrupt(kHeifName, "no primary image");
    if (auto size_error = check_size(kHeifName, heif_image_handle_get_width(handle.get()),
                                     heif_image_handle_get_height(handle.get()), options))
        return *size_error;
    // In the helper this call sends the size, limits the memory and may wait for a reply, so it
    // has to come before heif_decode_image.
    if (on_size) on_size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    std::unique_ptr<heif_decoding_options, OptionsFree> decoding(heif_decoding_options_alloc());
    heif_image* raw_image = nullptr;
    error = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding.get());
    std::unique_ptr<heif_image, ImageFree> decoded(raw_image);
    if (error.code != heif_error_Ok || !decoded) {
        if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
            return unsupported(kHeifName, error.message ? error.message : "unsupported");
        return corrupt(kHeifName, error.message ? error.message : "cannot decode");
    }
    // The copy below goes by the decoded image's own sides, not the handle's, so these are checked
    // again before memory is allocated for them.
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (auto size_error = check_size(kHeifName, width, height, options)) return *size_error;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    // Rows may be longer than their pixels, but a shorter one would make the loop read past its
    // end: 100 pixels with alpha need at least 400 bytes.
    if (!plane || stride < width * channels) return corrupt(kHeifName, "unexpected pixel layout");

    auto result = Image::create(width, height, 24, options.max_pixels);
    if (!result) return result;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* out = result->row(y);
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            if (alpha) {
                // The 24-bit result has no alpha, so it is worked into the colours here.
                out[0] = over_white(in[2], in[3]), out[1] = over_white(in[1], in[3]), out[2] = over_white(in[0], in[3]);
            } else {
                // Image stores blue first: R, G, B of 10, 20, 30 is written as 30, 20, 10.
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            }
        }
    }
    if (options.convert_to_srgb) {
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle.get());
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
            // A profile that is empty, over 64 MiB or unreadable is no error: the pixels keep
            // their values.
            if (size > 0 && size <= (std::size_t{64} << 20)) {
                std::vector<std::uint8_t> icc(size);
                if (heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
                    convert_profile_to_srgb(*result, icc);
            }
        } else if (type == heif_color_profile_type_nclx) {
            // Wide-gamut primaries described by code points (Display P3 and others) with the
            // sRGB or BT.709 transfer; other transfers (PQ, HLG) are left as they are.
            heif_color_profile_nclx* nclx = nullptr;
            // On success libheif allocates the profile and the caller must free it, which happens
            // at the end of this block.
            if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
                const auto transfer = nclx->transfer_characteristics;
                const bool srgb_like = transfer == heif_transfer_characteristic_IEC_61966_2_1 ||
                                       transfer == heif_transfer_characteristic_ITU_R_BT_709_5 ||
                                       transfer == heif_transfer_characteristic_ITU_R_BT_601_6 ||
                                       transfer == heif_transfer_characteristic_unspecified;
                // BT.709 primaries are those of sRGB, so there is nothing to convert; unspecified
                // ones are left alone as well. Display P3 with the sRGB transfer passes both tests
                // and is converted.
                if (srgb_like && nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 &&
                    nclx->color_primaries != heif_color_primaries_unspecified)
                    convert_primaries_to_srgb(*result, {nclx->color_primary_red_x, nclx->color_primary_red_y,
                                                        nclx->color_primary_green_x, nclx->color_primary_green_y,
                                                        nclx->color_primary_blue_x, nclx->color_primary_blue_y,
                                                        nclx->color_primary_white_x, nclx->color_primary_white_y});
                heif_nclx_color_profile_free(nclx);
            }
        }
    }
    return result;
}

// The helper's address space once the picture's size is known: what it has mapped (its
// libraries, the data, the threads' arenas), room for every copy a decode makes (libheif's
// planes and interleaved picture, the kit's picture, the JPEG; at most 16 bytes a pixel) and
// a margin of 2 GiB (libde265 sizes its frames from the HEVC stream, which may describe a
// larger picture than the file). A file whose inner structures ask for far more (an overlay
// canvas thousands of pixels wider than the picture) makes the allocation fail instead of
// taking the machine's memory.
void limit_memory(int width, int height) {
    // The first field of statm is the total mapped size in pages. It stays 0 when it cannot be
    // read, and the limit then covers just the picture and the margin.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const auto mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // RLIMIT_AS counts what is already mapped, hence the first term. A 4000 x 3000 picture adds
    // 192,000,000 bytes to that and to the margin of 2,147,483,648.
    const rlim_t bytes = mapped + static_cast<rlim_t>(width) * static_cast<rlim_t>(height) * 16 + (rlim_t{2048} << 20);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

// Returns 2 for bad arguments or a bad data descriptor, and 1 when mapping the data or writing the
// answer fails. It returns 0 once an answer is fully sent, even one that carries a decoding error;
// the kit accepts a picture only with status 0.
int serve_heif_decoder(int argc, char** argv) {
    DecodeOptions options;
    options.time_limit_ms = 0;
    bool reduce = false, with_jpeg = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Without a value after it the option falls through to the final return 2. Text that is
        // not a number becomes 0, which the check after the loop refuses.
        if (arg == "--max-pixels" && i + 1 < argc) options.max_pixels = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--keep-colours") options.convert_to_srgb = false;
        else if (arg == "--reduce") reduce = true;
        else if (arg == "--jpeg") with_jpeg = true;
        else return 2;
    }
    struct stat st{};
    if (options.max_pixels <= 0 || fstat(kHelperData, &st) != 0 || st.st_size < 0) return 2;
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of 0, so empty data keeps a null pointer and is reported by
    // decode_heif_here as too short. The mapping lasts until the process ends.
    void* mapped = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kHelperData, 0) : nullptr;
    if (size > 0 && mapped == MAP_FAILED) return 1;
    const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(mapped), size);
    bool size_told = false;
    std::optional<imagekit::Size> wanted;
    auto full = decode_heif_here(data, options, [&](int width, int height) {
        const Told told{width, height};
        size_told = write_all(kHelperSocket, &told, sizeof told);
        // With the socket gone nobody can receive an answer, so the process ends without decoding.
        if (!size_told) _exit(1);
        limit_memory(width, height);
        // The kit replies only when it passed --reduce; waiting without it would hold up the
        // decoding for nothing.
        if (!reduce) return;
        Told reply{};
        if (read_until(kHelperSocket, &reply, sizeof reply, now_ms() + 60000) != Read::Done) _exit(1);
        // A reply without positive sides leaves wanted empty, and finish_heif then returns the
        // picture at full size.
        if (reply.width > 0 && reply.height > 0) wanted = imagekit::Size{reply.width, reply.height};
    });
    // finish_heif passes a decoding error through unchanged, so failures and pictures take the
    // same way out.
    const bool ok = answer(kHelperSocket, size_told, finish_heif(std::move(full), wanted, with_jpeg));
    return ok ? 0 : 1;
}

}  // namespace imagekit::detail
