/*
 * Connects picture files on disk with the per-format decoders and encoders, which do all the pixel
 * work. Loading settles on a Format, reads the whole file into memory and hands the bytes to one
 * decoder; saving encodes completely in memory before anything is written. Each step returns its
 * failure as an Error inside a Result or Status, and the callers here pass it on unchanged.
 */
#include "codec_detail.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/AtomicFile.h"

namespace imagekit {

std::optional<Format> format_from_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // A name such as ".bmp" counts as a stem without an extension, so it ends here; "photo."
    // yields just the dot, becomes empty below and matches nothing.
    if (ext.empty()) return std::nullopt;
    ext.erase(0, 1);  // the dot
    // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == "BMP") return Format::Bmp;
    if (ext == "JPG" || ext == "JPEG" || ext == "JPE" || ext == "JFIF") return Format::Jpeg;
    if (ext == "PNG") return Format::Png;
    if (ext == "TIF" || ext == "TIFF") return Format::Tiff;
    if (ext == "TGA") return Format::Tga;
    if (ext == "PCX") return Format::Pcx;
    if (ext == "HEIC" || ext == "HEIF") return Format::Heif;
    if (ext == "WEBP") return Format::Webp;
    return std::nullopt;
}

Result<Image> decode(std::span<const std::uint8_t> data, Format format,
                     const DecodeOptions& options) {
    switch (format) {
        case Format::Bmp: return detail::decode_bmp(data, options);
        case Format::Jpeg: return detail::decode_jpeg(data, options);
        case Format::Png: return detail::decode_png(data, options);
        case Format::Tiff: return detail::decode_tiff(data, options);
        case Format::Tga: return detail::decode_tga(data, options);
        case Format::Pcx: return detail::decode_pcx(data, options);
        case Format::Heif: return detail::decode_heif(data, options);
        case Format::Webp: return detail::decode_webp(data, options);
    }
    // Reached only when the Format holds a value outside its enumerators, such as a cast integer.
    return Error{ErrorCode::InvalidArgument, "unknown format"};
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Error{ErrorCode::OpenFailed, "cannot open " + path.string()};
    // Checked before the buffer is allocated; exactly 1073741824 bytes still pass.
    if (size > kMaxFileBytes) return Error{ErrorCode::TooLarge, "file is too large: " + path.string()};

    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{ErrorCode::OpenFailed, "cannot open " + path.string()};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A file that shrank since it was measured fails here, while bytes appended since are left
    // out. An empty file succeeds with an empty vector.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Error{ErrorCode::OpenFailed, "cannot read " + path.string()};
    return bytes;
}

Result<Image> load(const std::filesystem::path& path, Format format, const DecodeOptions& options) {
    auto bytes = read_file(path);
    if (!bytes) return bytes.error();
    return decode(*bytes, format, options);
}

Result<Image> load(const std::filesystem::path& path, const DecodeOptions& options) {
    // The name is judged before the disk is touched, so an unsupported extension is reported even
    // when the file does not exist.
    const std::optional<Format> format = format_from_extension(path);
    if (!format)
        return Error{ErrorCode::UnsupportedFormat, "unsupported extension: " + path.string()};
    return load(path, *format, options);
}

Status write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // Written beside the file and renamed into place: the previous file stays
    // whole until the new one is.
    std::string error;
    if (!vexlo::platform::WriteFileAtomically(path, bytes, &error)) return Error{ErrorCode::WriteFailed, error};
    return {};
}

Status save_jpeg(const Image& image, const std::filesystem::path& path, int quality) {
    auto bytes = encode_jpeg(image, quality);
    // Returning here leaves an existing file at the path as it was.
    if (!bytes) return bytes.error();
    return write_file(path, *bytes);
}

Status save_bmp(const Image& image, const std::filesystem::path& path) {
    auto bytes = encode_bmp(image);
    if (!bytes) return bytes.error();
    return write_file(path, *bytes);
}

}  // namespace imagekit
