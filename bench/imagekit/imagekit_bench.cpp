// Measures how long the image kit takes to turn a phone photo (12 or 108 megapixels) into the
// handheld bitmap, and how much memory it needs, next to ImageMagick doing the same conversion
// (fit into 160 x 160, 256 colours, Floyd-Steinberg dither).
//
//   imagekit_bench generate FILE.jpg [W H [ORIENTATION]]
//                                             draws the test photo (default 4000 x 3000), row
//                                             by row, with an EXIF orientation when given
//   imagekit_bench convert FILE OUT.bmp       one conversion to the handheld bitmap (what each
//                                             measured run does): the photo decoded at the
//                                             reduced size the bitmap needs
//   imagekit_bench store FILE OUT.jpg BMP     what storing a chosen photo does: the photo made
//                                             ready (the JPEG kept as written, or decoded and
//                                             saved), the handheld bitmap, the JPEG written
//   imagekit_bench stores FILE RUNS           `store` RUNS times as separate processes: median
//                                             time and peak memory
//   imagekit_bench compare FILE.jpg RUNS      runs both converters RUNS times as separate
//                                             processes and prints medians, peak memory and
//                                             the ratio, then the kit's own phases
//   imagekit_bench heif FILE.heic RUNS        HEIF decoding in this process and in the
//                                             child process of a decode with a time limit
//   imagekit_bench table FILE RUNS            the kit beside libvips' vipsthumbnail (256-colour
//                                             palette), ImageMagick with a size hint and, for a
//                                             HEIF file, libheif's heif-convert, as table rows
#include "codecs.h"
#include "handheld_bitmap.h"
#include "photo.h"
#include "transform.h"

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr const char* kImageMagick = "/usr/bin/convert";

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An EXIF segment holding only an orientation (little-endian), as jpeg_write_marker takes it.
std::vector<std::uint8_t> exif_orientation_segment(int orientation) {
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
            static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
}

// A photo-like picture: soft light, a few smooth shapes and fine sensor-like noise, so the
// JPEG has the size and detail of a real one. Written row by row (quality 92, 4:2:0), so that
// a 200-megapixel photo needs no 600 MiB picture to be drawn.
int generate(const char* path, int width = kPhotoWidth, int height = kPhotoHeight, int orientation = 1) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 1;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 1) {
        const auto exif = exif_orientation_segment(orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t noise = 2463534242u;
    const double detail = 4000.0 / width;  // the same picture at any size
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = row.data();
        for (int x = 0; x < width; ++x, out += 3) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double r = 120 + 90 * u, g = 100 + 80 * v, b = 150 - 60 * u * v;
            const double d1 = std::hypot(u - 0.35, v - 0.45), d2 = std::hypot(u - 0.7, v - 0.6);
            if (d1 < 0.22) r += 70 * (1 - d1 / 0.22), g -= 30, b -= 40;
            if (d2 < 0.15) r -= 50, g += 60 * (1 - d2 / 0.15), b += 20;
            const double stripes = 12 * std::sin(detail * (x * 0.05 + y * 0.013)) * std::sin(detail * y * 0.021);
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            const double grain = static_cast<int>(noise % 17) - 8;
            out[0] = static_cast<std::uint8_t>(std::clamp(b + stripes + grain, 0.0, 255.0));
            out[1] = static_cast<std::uint8_t>(std::clamp(g + stripes + grain, 0.0, 255.0));
            out[2] = static_cast<std::uint8_t>(std::clamp(r + stripes + grain, 0.0, 255.0));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 ? 0 : 1;
}

// Decoding options that ask for no more than the handheld bitmap needs; `size` hears the
// photo's full upright size.
imagekit::DecodeOptions for_the_bitmap(imagekit::Size& size) {
    imagekit::DecodeOptions options;
    options.wanted_size = [&size](int width, int height) {
        size = {width, height};
        const auto wanted = imagekit::handheld_bitmap_size(width, height);
        return wanted ? *wanted : imagekit::fit_to_handheld_screen(width, height);
    };
    return options;
}

int convert(const char* in, const char* out) {
    imagekit::Size size{};
    auto picture = imagekit::load(in, for_the_bitmap(size));
    if (!picture) {
        std::fprintf(stderr, "%s\n", picture.error().message.c_str());
        return 1;
    }
    if (size.width == 0) size = {picture->width(), picture->height()};
    auto bitmap = imagekit::make_handheld_bitmap(*picture, size, out);
    if (!bitmap) {
        std::fprintf(stderr, "%s\n", bitmap.error().message.c_str());
        return 1;
    }
    return 0;
}

int store(const char* in, const char* out_jpeg, const char* out_bmp) {
    auto photo = imagekit::load_photo(in);
    if (!photo) {
        std::fprintf(stderr, "%s\n", photo.error().message.c_str());
        return 1;
    }
    auto bitmap = imagekit::make_handheld_bitmap(photo->picture, photo->size, out_bmp);
    if (!bitmap) {
        std::fprintf(stderr, "%s\n", bitmap.error().message.c_str());
        return 1;
    }
    const imagekit::Status written = imagekit::write_file(out_jpeg, photo->jpeg);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}

struct Run {
    double milliseconds;
    long peak_kib;
};

// Starts a program, waits for it and reads its wall time and peak resident memory.
Run measure(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // What a tool tells about its work is not part of the table.
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDOUT_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double elapsed = milliseconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {elapsed, usage.ru_maxrss};
}

struct Summary {
    double median_ms;
    double peak_mib;
};

Summary repeat(const std::vector<std::string>& argv, int runs) {
    measure(argv);  // warms the file cache and the shared libraries
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = measure(argv);
        times.push_back(r.milliseconds);
        peak = std::max(peak, r.peak_kib);
    }
    return {median(times), static_cast<double>(peak) / 1024.0};
}

// The kit's own steps, in this process: decoding at the size the bitmap needs, the handheld
// bitmap, and (not part of the comparison) making the photo ready to be stored (the JPEG
// kept as written, or saved at full size, with its own decoding).
void phases(const std::string& in, const std::string& scratch, int runs) {
    std::vector<double> load_ms, bitmap_ms, store_ms;
    for (int i = 0; i < runs; ++i) {
        imagekit::Size size{};
        Clock::time_point t = Clock::now();
        auto picture = imagekit::load(in, for_the_bitmap(size));
        load_ms.push_back(milliseconds_since(t));
        if (!picture) std::exit(1);
        t = Clock::now();
        auto bitmap = imagekit::make_handheld_bitmap(*picture, size, scratch);
        bitmap_ms.push_back(milliseconds_since(t));
        t = Clock::now();
        auto photo = imagekit::load_photo(in);
        store_ms.push_back(milliseconds_since(t));
        if (!bitmap || !photo) std::exit(1);
    }
    std::printf("  kit phases (median): reduced decode %.1f ms, handheld bitmap %.1f ms; "
                "making the photo ready to store (its own decode, the JPEG kept) %.1f ms\n",
                median(load_ms), median(bitmap_ms), median(store_ms));
}

int compare(const char* in, int runs) {
    if (!std::filesystem::exists(kImageMagick)) {
        std::fprintf(stderr, "%s is missing: install ImageMagick\n", kImageMagick);
        return 1;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string ours_out = dir + "/imagekit_bench_kit.bmp";
    const std::string theirs_out = dir + "/imagekit_bench_im.bmp";

    const Summary ours = repeat({self, "convert", in, ours_out}, runs);
    const Summary theirs = repeat({kImageMagick, in, "-resize", "160x160", "-dither", "FloydSteinberg",
                                   "-colors", "256", "-type", "Palette", "BMP3:" + theirs_out},
                                  runs);
    const auto size = imagekit::load(in);
    const double megapixels = size ? size->width() * static_cast<double>(size->height()) / 1e6 : 0.0;
    std::printf("%.0f-megapixel JPEG to the 160 x 160, 256-colour handheld bitmap, %d runs each:\n", megapixels, runs);
    std::printf("  image kit    median %8.1f ms   peak memory %7.1f MiB\n", ours.median_ms, ours.peak_mib);
    std::printf("  ImageMagick  median %8.1f ms   peak memory %7.1f MiB\n", theirs.median_ms, theirs.peak_mib);
    std::printf("  ImageMagick time / kit time = %.2f (above 1: the kit is faster)\n",
                theirs.median_ms / ours.median_ms);
    phases(in, ours_out, runs);
    std::filesystem::remove(ours_out);
    std::filesystem::remove(theirs_out);
    return 0;
}

bool is_heif(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".heic" || ext == ".HEIC" || ext == ".heif" || ext == ".HEIF";
}

void row(const std::string& what, const Summary& ours, const std::string& tool, const Summary& theirs) {
    std::printf("| %s | %.0f ms, %.0f MiB | %s: %.0f ms, %.0f MiB | %.2fx time, %.2fx memory |\n", what.c_str(),
                ours.median_ms, ours.peak_mib, tool.c_str(), theirs.median_ms, theirs.peak_mib,
                ours.median_ms / theirs.median_ms, ours.peak_mib / theirs.peak_mib);
}

// The kit turning the photo into the handheld bitmap, beside the tools a person would use
// for the same: each a separate process, RUNS times after one uncounted run, medians of the
// wall time and the highest peak resident memory (the kit's HEIF decoding child included).
// For a HEIF file also the kit's store (the bitmap and the full-size JPEG) beside
// heif-convert, which decodes the photo and saves it as a full-size JPEG. ImageMagick's row
// only when it is installed as /usr/bin/convert.
int table(const char* in, int runs) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dir = std::filesystem::temp_directory_path().string();
    const bool heif_file = is_heif(in);
    const std::string ours_out = dir + "/imagekit_bench_kit.bmp";
    const Summary ours = repeat({self, "convert", in, ours_out}, runs);
    std::filesystem::remove(ours_out);
    std::vector<std::pair<std::string, Summary>> theirs;
    std::optional<Summary> stored;
    if (heif_file) {
        const std::string jpeg_out = dir + "/imagekit_bench_kit.jpg";
        stored = repeat({self, "store", in, jpeg_out, ours_out}, runs);
        std::filesystem::remove(jpeg_out);
        std::filesystem::remove(ours_out);
        const std::string out = dir + "/imagekit_bench_heif.jpg";
        theirs.emplace_back("libheif heif-convert (to a full-size JPEG)",
                            repeat({"/usr/bin/heif-convert", in, out}, runs));
        std::filesystem::remove(out);
    }
    const std::string vips_out = dir + "/imagekit_bench_vips.png";
    theirs.emplace_back("libvips vipsthumbnail, 256-colour palette",
                        repeat({"/usr/bin/vipsthumbnail", in, "-s", "160x160", "-o", vips_out + "[palette,bitdepth=8]"},
                               runs));
    std::filesystem::remove(vips_out);
    if (!heif_file && std::filesystem::exists(kImageMagick)) {
        const std::string im_out = dir + "/imagekit_bench_im.bmp";
        theirs.emplace_back("ImageMagick convert with a size hint",
                            repeat({kImageMagick, "-define", "jpeg:size=320x320", in, "-resize", "160x160", "-dither",
                                    "FloydSteinberg", "-colors", "256", "-type", "Palette", "BMP3:" + im_out},
                                   runs));
        std::filesystem::remove(im_out);
    }
    // The size only now: a process started while this one held the decoded photo would
    // count that memory as its own (a forked child starts with its parent's pages).
    double megapixels = 0;
    {
        imagekit::Size size{};
        const auto picture = imagekit::load(in, for_the_bitmap(size));
        if (!picture) {
            std::fprintf(stderr, "%s: %s\n", in, picture.error().message.c_str());
            return 1;
        }
        megapixels = size.width * static_cast<double>(size.height) / 1e6;
    }
    const std::string photo = std::to_string(static_cast<int>(std::lround(megapixels))) + "-megapixel " +
                              (heif_file ? "HEIC" : "JPEG");
    for (const auto& [tool, summary] : theirs) {
        if (stored && tool.starts_with("libheif")) row(photo + " stored (bitmap and full-size JPEG)", *stored, tool, summary);
        row(photo + " to the handheld bitmap", ours, tool, summary);
    }
    return 0;
}

// Storing a photo RUNS times, each in its own process: median time and peak memory.
int stores(const char* in, int runs) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string jpeg_out = dir + "/imagekit_bench_store.jpg", bmp_out = dir + "/imagekit_bench_store.bmp";
    const Summary s = repeat({self, "store", in, jpeg_out, bmp_out}, runs);
    std::error_code ec;
    const auto in_size = std::filesystem::file_size(in, ec), out_size = std::filesystem::file_size(jpeg_out, ec);
    std::printf("store %s (%.1f MiB file; kept JPEG %.1f MiB), %d runs: median %.0f ms, peak memory %.1f MiB\n", in,
                static_cast<double>(in_size) / 1048576.0, static_cast<double>(out_size) / 1048576.0, runs, s.median_ms,
                s.peak_mib);
    std::filesystem::remove(jpeg_out);
    std::filesystem::remove(bmp_out);
    return 0;
}

// What decoding a HEIF picture in a child process (the default, bounded in time) costs
// next to decoding it in this process.
int heif(const char* in, int runs) {
    auto file = imagekit::read_file(in);
    if (!file) return 1;
    // The whole picture decoded, and the photo made ready to store (block average and JPEG made
    // where it is decoded), each in this process and through the child process.
    std::vector<double> ms[4];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 4; ++k) {
            imagekit::DecodeOptions options;
            if (k % 2 == 0) options.time_limit_ms = 0;
            const Clock::time_point t = Clock::now();
            const bool ok = k < 2 ? static_cast<bool>(imagekit::decode(*file, imagekit::Format::Heif, options))
                                  : static_cast<bool>(imagekit::prepare_photo(*file, imagekit::Format::Heif, options));
            ms[k].push_back(milliseconds_since(t));
            if (!ok) {
                std::fprintf(stderr, "%s: cannot decode\n", in);
                return 1;
            }
        }
    }
    const auto size = imagekit::decode(*file, imagekit::Format::Heif);
    std::printf("HEIF %d x %d, %d runs, medians: whole picture in this process %.1f ms, through the child %.1f ms; "
                "made ready to store in this process %.1f ms, through the child %.1f ms\n",
                size->width(), size->height(), runs, median(ms[0]), median(ms[1]), median(ms[2]), median(ms[3]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 3) return generate(argv[2]);
    if (mode == "generate" && argc == 5) return generate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "generate" && argc == 6)
        return generate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (mode == "store" && argc == 5) return store(argv[2], argv[3], argv[4]);
    if (mode == "stores" && (argc == 3 || argc == 4)) return stores(argv[2], argc == 4 ? std::atoi(argv[3]) : 3);
    if (mode == "heif" && (argc == 3 || argc == 4)) return heif(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    if (mode == "table" && (argc == 3 || argc == 4)) return table(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    if (mode == "compare" && (argc == 3 || argc == 4)) return compare(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    std::fprintf(stderr,
                 "usage: %s generate FILE.jpg [W H [ORIENTATION]] | convert FILE OUT.bmp | store FILE OUT.jpg OUT.bmp | "
                 "stores FILE [RUNS] | compare FILE.jpg [RUNS] | heif FILE.heic [RUNS] | table FILE [RUNS]\n",
                 argv[0]);
    return 2;
}
