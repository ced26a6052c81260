#pragma once
// Tones, as a beep would sound them: generated sine tones played one after the
// other on a worker thread (through PulseAudio, else ALSA), so the program
// never waits for them. Without a sound device they are silent.
#include <vector>

namespace vexlo::platform {

struct Tone {
    int hertz = 0;
    int milliseconds = 0;
};

void PlayTones(const std::vector<Tone>& tones);
// How many tones the program has asked for since it started (tests).
long TonesPlayed();
// Switches the device output off (tests count tones without playing them).
void SetSoundOutput(bool on);

// The signal of a meal alarm: 20 tones of 100 ms, 900 Hz and 600 Hz in turn,
// starting with 900 Hz.
std::vector<Tone> AlarmSignal();

}  // namespace vexlo::platform
