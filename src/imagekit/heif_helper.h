// Internal to the image kit: what the HEIF helper program and the kit that starts it share
// (heif.cpp, heif_here.cpp).
#pragma once

#include "codec_detail.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace imagekit::detail {

inline constexpr const char* kHeifName = "HEIF";
// The helper's descriptors: the socket to the kit, and the sealed in-memory file of the data.
inline constexpr int kHelperSocket = 3, kHelperData = 4;

// The child first tells the picture's size (0 x 0 when it fails before knowing it), which
// sets the time the decoding may take.
struct Told {
    std::int32_t width, height;
};

// Then the child's answer: a header, then the pixels of a picture (every byte of
// Image::pixels()) and its JPEG, or the error's message.
struct Answer {
    std::uint32_t ok;
    std::int32_t width, height;  // ok: the picture's size
    std::int32_t code;           // not ok: the ErrorCode
    std::uint64_t size;          // bytes that follow: the pixels or the message
    std::uint64_t jpeg_size;     // then the JPEG's bytes
};

// Sends on the socket to the helper; a helper that has gone raises no SIGPIPE.
bool write_all(int fd, const void* data, std::size_t size);

enum class Read { Done, Ended, TimedOut, Failed };
// Reads exactly `size` bytes before `deadline` (CLOCK_MONOTONIC milliseconds, from now_ms).
Read read_until(int fd, void* data, std::size_t size, std::int64_t deadline);
std::int64_t now_ms();

// The decoded picture made what the caller asked for: reduced to what it wants (the block
// averaging of resample_reduce, so the caller's resample_reduce gives the full picture's
// pixels) and, for a store, the full-size JPEG as encode_jpeg makes it.
Result<HeifDecoded> finish_heif(Result<Image> full, std::optional<imagekit::Size> wanted, bool with_jpeg);

// Decodes with libheif in this process; `on_size` hears the picture's size once it is known
// and accepted, before the decoding. It is in heif_here.cpp (the object library
// vexlo_imagekit_heif), linked only into the programs that decode HEIF themselves: the
// helper, and the kit's tests, benchmark and fuzz targets, which also decode in their own
// process when the time limit is 0. The program does not link it, so libheif and its codecs
// are not loaded at its start; there the symbol is null and every HEIF picture is decoded by
// the helper.
[[gnu::weak]] Result<Image> decode_heif_here(std::span<const std::uint8_t> data, const DecodeOptions& options,
                                             const std::function<void(int, int)>& on_size);

}  // namespace imagekit::detail
