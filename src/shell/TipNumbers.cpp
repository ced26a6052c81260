#include "TipDialog.h"

namespace vexlo::shell {

namespace {
// A well-mixed number from the seed, so that neighbouring seconds choose
// unrelated tips.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

int FirstTipNumber(std::int64_t count, std::uint64_t seed) {
    if (count <= 0) return 0;
    const int r = static_cast<int>(Mix(seed) % static_cast<std::uint64_t>(count));
    return r == 0 ? 1 : r;
}

int NextTipNumber(int current, std::int64_t count) {
    if (count <= 0) return 0;
    return current >= count ? 1 : current + 1;
}

}  // namespace vexlo::shell
