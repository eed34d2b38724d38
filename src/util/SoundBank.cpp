/*
 * Builds clips as sample arrays by adding decaying tones and filtered noise into one growing
 * buffer. synthesize() picks a recipe by clip name: first the video loop, then the named sounds,
 * then names ending in digits, and last a chime pitched from a hash. Overlapping layers are summed
 * with no limiter, so each recipe's volumes have to allow for the layers that sound together.
 */
#include "util/SoundBank.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Synth {
    int rate;
    std::vector<float> out;

    std::size_t at(double seconds) const { return static_cast<std::size_t>(seconds * rate); }
    // Only ever grows the buffer, filling with silence, so layers already mixed in are kept.
    void ensure(double seconds) {
        if (out.size() < at(seconds)) out.resize(at(seconds), 0.0f);
    }
    // A tone with a fast attack and an exponential decay; harmonics give it a bell or a buzz.
    void tone(double start, double length, double freq, double volume, double decay = 6, double harmonics = 0.3,
              double glideTo = 0) {
        ensure(start + length);
        const std::size_t s = at(start), n = at(length);
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The pitch moves linearly: a glide from 500 to 1400 Hz is at 950 Hz halfway through.
            const double f = glideTo > 0 ? freq + (glideTo - freq) * (t / length) : freq;
            // Phase is accumulated sample by sample, so the wave stays continuous while the
            // frequency glides.
            phase += 2 * kPi * f / rate;
            // The level rises over 4 ms to avoid a click at the start. With decay 6, about 5% is
            // left after half a second.
            const double env = std::min(1.0, t / 0.004) * std::exp(-decay * t);
            const double v = std::sin(phase) + harmonics * std::sin(2 * phase) + harmonics * 0.5 * std::sin(3 * phase);
            // The divisor is the sum of the three partials' amplitudes, 1 + h + h/2, so one tone
            // cannot exceed its volume. Adding to the buffer rather than assigning is what mixes
            // the layers.
            out[s + i] += static_cast<float>(volume * env * v / (1 + 1.5 * harmonics));
        }
    }
    void noise(double start, double length, double volume, double decay, unsigned seed, double lowpass = 0.5) {
        ensure(start + length);
        const std::size_t s = at(start), n = at(length);
        // The + 1 keeps a seed of 0 from giving a zero state, which the xorshift steps below could
        // never leave. The same seed gives the same noise on each run.
        unsigned x = seed * 2654435761u + 1;
        double y = 0;
        for (std::size_t i = 0; i < n; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const double white = (x / 4294967295.0) * 2 - 1;
            // A one-pole low-pass filter: a coefficient near 1 follows the white noise and sounds
            // bright, while 0.05 leaves a quiet rumble.
            y += lowpass * (white - y);
            const double t = static_cast<double>(i) / rate;
            out[s + i] += static_cast<float>(volume * y * std::min(1.0, t / 0.002) * std::exp(-decay * t));
        }
    }
};

// Equal temperament: 0 is 440 Hz, 12 is 880 Hz and 3 is C5, about 523 Hz.
double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A major pentatonic climb: every step sounds good after the last.
double scaleStep(int step) {
    // Step 7 is octave 1, degree 2, so 3 + 4 + 12 = 19 semitones above A4, about 1319 Hz. The step
    // must not be negative, or the table index would be too.
    static const int kSteps[] = {0, 2, 4, 7, 9};
    const int octave = step / 5, degree = step % 5;
    return noteHz(3 + kSteps[degree] + 12 * octave);  // from C5
}

}  // namespace

std::vector<std::string> SoundBank::clipNames() {
    std::vector<std::string> names;
    // The order matters, because SoundManager::playSound() uses the enum value as an index into
    // this list.
    for (int i = 0; i < SoundManager::kSoundCount; ++i) names.emplace_back(toString(static_cast<SoundManager::Sound>(i)));
    return names;
}

std::vector<float> SoundBank::synthesize(const std::string& name, int rate) {
    Synth s{rate, {}};
    using S = SoundManager::Sound;
    // Recipes are matched through toString(), so a name that differs from it falls through to the
    // digit or hash branches.
    auto is = [&](S sound) { return name == toString(sound); };
    if (name == kVideoLoopClip) {
        // Eight soft plucks over a two-chord pad; every note has died away by the loop's end, so a
        // replay joins without a click.
        const int chord[2][3] = {{0, 4, 7}, {-3, 0, 4}};
        const double beat = kVideoLoopSeconds / 8;
        for (int i = 0; i < 8; ++i) {
            const int* notes = chord[i / 4];
            // Beats are 0.4 s apart and plucks last 0.64 s, so neighbours overlap. The first four
            // use the first chord, and odd beats sound an octave higher.
            s.tone(beat * i, beat * 1.6, noteHz(3 + notes[i % 3] + (i % 2) * 12), 0.18, 7, 0.3);
        }
        for (int half = 0; half < 2; ++half) {
            for (int k = 0; k < 3; ++k)
                s.tone(half * kVideoLoopSeconds / 2, kVideoLoopSeconds / 2 - 0.02, noteHz(-9 + chord[half][k]), 0.07,
                       2.5, 0.2);
        }
        // The last pluck starts at 2.8 s and would run to 3.44 s; cutting the buffer at 3.2 s
        // keeps the loop on the beat.
        s.out.resize(s.at(kVideoLoopSeconds), 0.0f);
    } else if (is(S::CLICK)) {
        s.noise(0, 0.03, 0.5, 140, 7, 0.9);
        s.tone(0, 0.05, 1800, 0.25, 90, 0);
    } else if (is(S::POP)) {
        s.tone(0, 0.12, 500, 0.6, 30, 0.1, 1400);
    } else if (is(S::PLAY)) {
        s.tone(0, 0.18, 392, 0.45, 12, 0.4);
        s.tone(0.07, 0.25, 587, 0.45, 10, 0.4);
    } else if (is(S::RIGHT) || is(S::CLASSIC_RIGHT)) {
        s.tone(0, 0.25, 784, 0.45, 9, 0.5);
        s.tone(0.08, 0.35, 1175, 0.4, 8, 0.5);
    } else if (is(S::WRONG) || is(S::CLASSIC_WRONG)) {
        s.tone(0, 0.35, 220, 0.5, 6, 0.8, 150);
    } else if (is(S::TREE_WRONG)) {
        // A dry branch snapping and a low creak, so the grove's bad spin is not the table's buzz.
        s.noise(0, 0.08, 0.7, 45, 17, 0.7);
        s.tone(0.05, 0.7, 140, 0.45, 3.5, 1.2, 70);
        s.noise(0.12, 0.5, 0.25, 6, 23, 0.12);
    } else if (is(S::REDBALL)) {
        // Takes scale steps 5, 7, 9 and 11, starting an octave above C5.
        for (int i = 0; i < 4; ++i) s.tone(0.06 * i, 0.3, scaleStep(5 + 2 * i), 0.35, 10, 0.6);
    } else if (is(S::ACHIEVEMENT) || is(S::CHEST)) {
        const int notes[] = {0, 4, 7, 12};
        for (int i = 0; i < 4; ++i) s.tone(0.09 * i, 0.6, noteHz(3 + notes[i]), 0.35, 4, 0.5);
    } else if (is(S::LEVEL_UP)) {
        const int notes[] = {0, 4, 7, 12, 16};
        for (int i = 0; i < 5; ++i) s.tone(0.1 * i, 0.5, noteHz(-9 + notes[i] + 12), 0.35, 4, 0.4);
        s.tone(0.5, 0.9, noteHz(3 + 12 + 7), 0.3, 2.5, 0.4);
    } else if (is(S::BIG_WIN)) {
        // Fanfare: a rising arpeggio, then a held major chord with a shimmer of noise.
        const int run[] = {0, 4, 7, 12, 7, 12, 16};
        for (int i = 0; i < 7; ++i) s.tone(0.11 * i, 0.3, noteHz(-9 + run[i]), 0.35, 6, 0.7);
        // The chord enters at 0.8 s, while the run's last note, begun at 0.66 s, is still
        // sounding.
        for (int n : {0, 4, 7, 12}) s.tone(0.8, 1.4, noteHz(-9 + 12 + n), 0.22, 1.8, 0.6);
        s.noise(0.8, 1.0, 0.08, 3, 11, 0.3);
    } else if (is(S::COLLECT_COINS)) {
        for (int i = 0; i < 8; ++i) s.tone(0.05 * i, 0.18, 2000 + 150 * (i % 3), 0.22, 25, 0.2);
    } else if (is(S::WOOSH)) {
        s.noise(0, 0.45, 0.5, 4, 3, 0.08);
    } else if (is(S::SCROLL)) {
        // A wheel at full speed ticks 50 times a second; each tick ends before the next.
        s.noise(0, 0.016, 0.35, 200, 5, 0.95);
    } else if (is(S::SPACE_EXPLODE)) {
        s.noise(0, 0.8, 0.8, 4, 9, 0.05);
        s.tone(0, 0.5, 90, 0.5, 5, 0.2, 40);
    } else if (is(S::SPACE_FLY)) {
        s.tone(0, 0.7, 300, 0.4, 3, 0.3, 1200);
    } else if (is(S::FRONTIER_GALLOP)) {
        // Hooves for as long as the slowest runner takes to the finish (4.5 s), fading at the end.
        constexpr double kRace = 4.5;
        constexpr double kStride = 0.16;
        // 4.5 / 0.16 truncates to 28 strides. Each has two hoof beats, and the volume factor falls
        // from 1 to about 0.42.
        const int strides = static_cast<int>(kRace / kStride);
        for (int i = 0; i < strides; ++i) {
            const double fade = 1.0 - 0.6 * static_cast<double>(i) / strides;
            // The seeds cycle with periods 7 and 5, so no pair of beats repeats within the 28
            // strides.
            s.noise(kStride * i, 0.05, 0.5 * fade, 60, 13 + i % 7, 0.3);
            s.noise(kStride * i + 0.06, 0.05, 0.4 * fade, 60, 29 + i % 5, 0.3);
        }
        // The last beat ends at about 4.43 s; this pads the clip with silence to the full length.
        s.ensure(kRace);
    } else if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
        std::size_t p = name.size();
        while (p > 0 && std::isdigit(static_cast<unsigned char>(name[p - 1]))) --p;
        // Reading at most three digits keeps std::stoi within range however long the number is.
        // "sea_match_12" gives step 12, and anything above 30 is held at 30.
        const int step = std::clamp(std::stoi(name.substr(p, 3)), 0, 30);
        s.tone(0, 0.35, scaleStep(step), 0.4, 8, 0.45);
    } else {
        // Gives 500 to 1199 Hz. std::hash differs between standard libraries, so the pitch for a
        // name may too.
        const double f = 500 + static_cast<double>(std::hash<std::string>{}(name) % 700);
        s.tone(0, 0.3, f, 0.4, 9, 0.4);
    }
    // A member of a local is not moved implicitly on return; without std::move the samples would
    // be copied.
    return std::move(s.out);
}
