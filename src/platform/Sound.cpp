/*
 * Turns lists of tones into 16-bit mono samples and plays them in the background. PlayTones counts
 * the tones and gives a copy to a detached thread, which waits for g_device, renders the samples
 * and tries PulseAudio, then ALSA if no PulseAudio stream could be opened. The caller returns at
 * once and learns nothing of the outcome.
 */
#include "Sound.h"

#include <alsa/asoundlib.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "LoadedLibrary.h"

namespace vexlo::platform {

namespace {
constexpr int kRate = 44100;
std::atomic<long> g_played{0};
std::atomic<bool> g_output{true};
std::mutex g_device;  // one signal at a time

std::vector<std::int16_t> Samples(const std::vector<Tone>& tones) {
    std::vector<std::int16_t> pcm;
    for (const Tone& t : tones) {
        const int n = kRate * t.milliseconds / 1000;
        // 44100 / 500 makes 88 samples, but at most half the tone, so the two edges cannot
        // overlap. With a fade of 0 neither condition below holds, so there is no division by
        // zero.
        const int fade = std::min(n / 2, kRate / 500);  // 2 ms edges, no clicks
        for (int i = 0; i < n; ++i) {
            double amp = 0.35;
            if (i < fade) amp *= static_cast<double>(i) / fade;
            if (n - i < fade) amp *= static_cast<double>(n - i) / fade;
            pcm.push_back(static_cast<std::int16_t>(amp * 32767 * std::sin(2 * M_PI * t.hertz * i / kRate)));
        }
    }
    return pcm;
}

// PulseAudio's simple interface, loaded the first time a signal plays: it brings libpulse,
// libsndfile and its codecs, a dozen libraries the start would otherwise load. Null when it is
// not there (the signal then goes to ALSA).
struct PulseSimple {
    decltype(&pa_simple_new) open;
    decltype(&pa_simple_write) write;
    decltype(&pa_simple_drain) drain;
    decltype(&pa_simple_free) free;
};

const PulseSimple* Pulse() {
    // A local static is initialised once even when threads race for it. A failed load is
    // remembered too, so the library is not searched for again at every signal.
    static const std::optional<PulseSimple> pulse = []() -> std::optional<PulseSimple> {
        static const LoadedLibrary library("libpulse-simple.so.0");
        const PulseSimple functions{VEXLO_LOADED_FUNCTION(library, pa_simple_new),
                                    VEXLO_LOADED_FUNCTION(library, pa_simple_write),
                                    VEXLO_LOADED_FUNCTION(library, pa_simple_drain),
                                    VEXLO_LOADED_FUNCTION(library, pa_simple_free)};
        // One missing function discards the set, so PlayPulse needs a single null test before
        // calling any of them.
        if (!functions.open || !functions.write || !functions.drain || !functions.free) return std::nullopt;
        return functions;
    }();
    return pulse ? &*pulse : nullptr;
}

bool PlayPulse(const std::vector<std::int16_t>& pcm) {
    const PulseSimple* pulse = Pulse();
    if (!pulse) return false;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    int error = 0;
    pa_simple* s = pulse->open(nullptr, "Vexlo", PA_STREAM_PLAYBACK, nullptr, "Meal alarm", &spec, nullptr, nullptr,
                               &error);
    if (!s) return false;
    pulse->write(s, pcm.data(), pcm.size() * sizeof(std::int16_t), &error);
    // Waits until everything written has been heard; freeing the stream sooner would cut off the
    // end.
    pulse->drain(s, &error);
    pulse->free(s);
    return true;
}

bool PlayAlsa(const std::vector<std::int16_t>& pcm) {
    snd_pcm_t* handle = nullptr;
    // Opened non-blocking so that a busy device fails at once instead of making the thread wait.
    // The next line turns blocking on again, as the write loop relies on it.
    if (snd_pcm_open(&handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_nonblock(handle, 0);
    if (snd_pcm_set_params(handle, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, 500000) < 0) {
        snd_pcm_close(handle);
        return false;
    }
    snd_pcm_sframes_t left = static_cast<snd_pcm_sframes_t>(pcm.size());
    const std::int16_t* p = pcm.data();
    while (left > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(handle, p, static_cast<snd_pcm_uframes_t>(left));
        if (n < 0) {
            // Recovery handles an underrun or a suspend, after which the same samples are offered
            // again. Any other error ends the signal early.
            if (snd_pcm_recover(handle, static_cast<int>(n), 1) < 0) break;
            continue;
        }
        // A write may take fewer frames than offered. With one channel a frame is one sample, so
        // both counters move by n.
        p += n;
        left -= n;
    }
    snd_pcm_drain(handle);
    snd_pcm_close(handle);
    return true;
}
}  // namespace

void PlayTones(const std::vector<Tone>& tones) {
    // Counted before the output switch is read, so TonesPlayed rises even while the sound is off.
    g_played += static_cast<long>(tones.size());
    if (!g_output || tones.empty()) return;
    std::thread([tones] {
        // Held until playback ends, so signals started close together follow one another instead
        // of mixing.
        std::lock_guard lock(g_device);
        const auto pcm = Samples(tones);
        if (!PlayPulse(pcm)) PlayAlsa(pcm);
    }).detach();
}

long TonesPlayed() { return g_played; }
void SetSoundOutput(bool on) { g_output = on; }

std::vector<Tone> AlarmSignal() {
    std::vector<Tone> tones;
    // Even steps give 900 Hz and odd ones 600 Hz, 100 ms each, so the signal lasts two seconds.
    for (int i = 0; i < 20; ++i) tones.push_back({i % 2 == 0 ? 900 : 600, 100});
    return tones;
}

}  // namespace vexlo::platform
