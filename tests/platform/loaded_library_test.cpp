// Libraries loaded by name when first needed: a present one gives its functions, typed as its
// header declares them; a missing library or function gives none, so the caller can fall back.
#include "platform/LoadedLibrary.h"
#include "platform/Sound.h"

#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <zlib.h>

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace {

using vexlo::platform::LoadedLibrary;

TEST(LoadedLibrary, APresentLibraryGivesItsFunctionsAndAMissingOneNone) {
    const LoadedLibrary zlib("libz.so.1");
    ASSERT_TRUE(zlib.Loaded());
    auto* version = VEXLO_LOADED_FUNCTION(zlib, zlibVersion);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), ZLIB_VERSION);  // the function called is the library's own
    EXPECT_EQ(zlib.Function<void()>("no_such_function_in_zlib"), nullptr);

    const LoadedLibrary missing("libvexlo-no-such-library.so.7");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Function<void()>("zlibVersion"), nullptr);
}

TEST(LoadedLibrary, TheAlarmsSoundLoadsPulseAudioOnlyWhenItPlays) {
    // The program links the sound without PulseAudio: the library comes into the process with
    // the first signal played (here through no sound server: silent, as without a device).
    EXPECT_EQ(dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
    vexlo::platform::SetSoundOutput(true);
    vexlo::platform::PlayTones({{900, 10}});
    void* loaded = nullptr;
    for (int i = 0; i < 500 && !loaded; ++i) {
        loaded = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(loaded, nullptr) << "the package depends on libpulse0";
    const LoadedLibrary pulse("libpulse-simple.so.0");
    EXPECT_NE(VEXLO_LOADED_FUNCTION(pulse, pa_simple_new), nullptr);
}

}  // namespace
