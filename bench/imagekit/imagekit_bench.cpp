// Measures how long the image kit takes to turn a phone photo (12 or 108 megapixels) into the
// handheld bitmap, and how much memory it needs, next to ImageMagick doing the same conversion
// (fit into 160 x 160, 256 colours, Floyd-Steinberg dither).
//
//   imagekit_bench generate FILE.jpg [W H]    draws the test photo (default 4000 x 3000)
//   imagekit_bench convert FILE.jpg OUT.bmp   one conversion (what each measured run does)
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
#include "transform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A photo-like picture: soft light, a few smooth shapes and fine sensor-like noise, so the
// JPEG has the size and detail of a real one.
int generate(const char* path, int width = kPhotoWidth, int height = kPhotoHeight) {
    auto picture = imagekit::Image::create(width, height, 24);
    if (!picture) return 1;
    std::uint32_t noise = 2463534242u;
    const double detail = 4000.0 / width;  // the same picture at any size
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = picture->row(y);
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
    }
    const imagekit::Status saved = imagekit::save_jpeg(*picture, path, 92);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
        return 1;
    }
    return 0;
}

int convert(const char* in, const char* out) {
    auto picture = imagekit::load(in);
    if (!picture) {
        std::fprintf(stderr, "%s\n", picture.error().message.c_str());
        return 1;
    }
    auto bitmap = imagekit::make_handheld_bitmap(*picture, out);
    if (!bitmap) {
        std::fprintf(stderr, "%s\n", bitmap.error().message.c_str());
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

// The kit's own steps, in this process: decoding, the handheld bitmap, and (not part of the
// comparison) saving the full-size JPEG that is kept with the photo.
void phases(const std::string& in, const std::string& scratch, int runs) {
    std::vector<double> load_ms, bitmap_ms, jpeg_ms;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point t = Clock::now();
        auto picture = imagekit::load(in);
        load_ms.push_back(milliseconds_since(t));
        t = Clock::now();
        auto bitmap = imagekit::make_handheld_bitmap(*picture, scratch);
        bitmap_ms.push_back(milliseconds_since(t));
        t = Clock::now();
        auto jpeg = imagekit::encode_jpeg(*picture);
        jpeg_ms.push_back(milliseconds_since(t));
        if (!bitmap || !jpeg) std::exit(1);
    }
    std::printf("  kit phases (median): decode %.1f ms, handheld bitmap %.1f ms; "
                "saving the full-size JPEG would add %.1f ms\n",
                median(load_ms), median(bitmap_ms), median(jpeg_ms));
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
int table(const char* in, int runs) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dir = std::filesystem::temp_directory_path().string();
    const bool heif_file = is_heif(in);
    const std::string ours_out = dir + "/imagekit_bench_kit.bmp";
    const Summary ours = repeat({self, "convert", in, ours_out}, runs);
    std::filesystem::remove(ours_out);
    std::vector<std::pair<std::string, Summary>> theirs;
    if (heif_file) {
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
    if (!heif_file) {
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
        const auto picture = imagekit::load(in);
        if (!picture) {
            std::fprintf(stderr, "%s: %s\n", in, picture.error().message.c_str());
            return 1;
        }
        megapixels = picture->width() * static_cast<double>(picture->height()) / 1e6;
    }
    const std::string what = std::to_string(static_cast<int>(std::lround(megapixels))) + "-megapixel " +
                             (heif_file ? "HEIC" : "JPEG") + " to the handheld bitmap";
    for (const auto& [tool, summary] : theirs) row(what, ours, tool, summary);
    return 0;
}

// What decoding a HEIF picture in a child process (the default, bounded in time) costs
// next to decoding it in this process.
int heif(const char* in, int runs) {
    auto file = imagekit::read_file(in);
    if (!file) return 1;
    std::vector<double> here_ms, child_ms;
    for (int i = 0; i < runs; ++i) {
        imagekit::DecodeOptions here;
        here.time_limit_ms = 0;
        Clock::time_point t = Clock::now();
        auto a = imagekit::decode(*file, imagekit::Format::Heif, here);
        here_ms.push_back(milliseconds_since(t));
        t = Clock::now();
        auto b = imagekit::decode(*file, imagekit::Format::Heif);
        child_ms.push_back(milliseconds_since(t));
        if (!a || !b) {
            std::fprintf(stderr, "%s\n", (!a ? a.error() : b.error()).message.c_str());
            return 1;
        }
    }
    const auto size = imagekit::decode(*file, imagekit::Format::Heif);
    std::printf("HEIF %d x %d, %d runs, median decode: in this process %.1f ms, in a child process %.1f ms\n",
                size->width(), size->height(), runs, median(here_ms), median(child_ms));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 3) return generate(argv[2]);
    if (mode == "generate" && argc == 5) return generate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (mode == "heif" && (argc == 3 || argc == 4)) return heif(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    if (mode == "table" && (argc == 3 || argc == 4)) return table(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    if (mode == "compare" && (argc == 3 || argc == 4)) return compare(argv[2], argc == 4 ? std::atoi(argv[3]) : 7);
    std::fprintf(stderr,
                 "usage: %s generate FILE.jpg [W H] | convert FILE.jpg OUT.bmp | compare FILE.jpg [RUNS] | "
                 "heif FILE.heic [RUNS] | table FILE [RUNS]\n",
                 argv[0]);
    return 2;
}
