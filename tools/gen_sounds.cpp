// Synthesises the game's sounds into Audio/ as 16-bit mono WAVs at 22050 Hz.
//   gen_sounds [output folder]      (default: the game's Assets/Audio)
// Everything is made from a fixed seed, so a rerun writes the same files. Loops are built on a
// circle: every partial repeats a whole number of times over the loop and every decaying tail
// that runs past the end is wrapped onto the start, so the loops join without a click.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;  // Hz
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

using Buffer = std::vector<float>;

// A small fixed generator, so the output does not depend on the standard library's distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 1) {}
    double uniform() {  // [0, 1)
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<double>((s_ * 2685821657736338717ull) >> 11) / 9007199254740992.0;
    }
    double bipolar() { return 2 * uniform() - 1; }

private:
    uint64_t s_;
};

size_t samplesFor(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// Adds `fn(t)` for t in [0, seconds) starting at `start` (s); past the end it wraps when `wrap`,
// else it is cut off.
void addAt(Buffer& b, double start, double seconds, bool wrap, const std::function<double(double)>& fn) {
    const long first = std::lround(start * kRate);
    const long n = static_cast<long>(samplesFor(seconds));
    const long size = static_cast<long>(b.size());
    for (long i = 0; i < n; ++i) {
        long at = first + i;
        if (wrap)
            at = ((at % size) + size) % size;
        else if (at < 0 || at >= size)
            continue;
        b[static_cast<size_t>(at)] += static_cast<float>(fn(static_cast<double>(i) / kRate));
    }
}

// A one-pole low-pass at `hz`. On a loop it runs twice around the circle so the state it starts
// with is the one it ends with.
void lowPass(Buffer& b, double hz, bool circular) {
    const double a = 1 - std::exp(-kTwoPi * hz / kRate);
    double y = 0;
    if (circular)
        for (float x : b) y += a * (x - y);
    for (float& x : b) {
        y += a * (x - y);
        x = static_cast<float>(y);
    }
}

void highPass(Buffer& b, double hz, bool circular) {
    Buffer low = b;
    lowPass(low, hz, circular);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

// A resonant band-pass (two poles) centred on `hz` with quality `q`.
void bandPass(Buffer& b, double hz, double q, bool circular) {
    const double w = kTwoPi * hz / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    auto step = [&](double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    };
    if (circular)
        for (float x : b) step(x);
    for (float& x : b) x = static_cast<float>(step(x));
}

Buffer noise(size_t n, Rng& rng) {
    Buffer b(n);
    for (float& x : b) x = static_cast<float>(rng.bipolar());
    return b;
}

void softClip(Buffer& b, double drive) {
    for (float& x : b) x = static_cast<float>(std::tanh(drive * x) / std::tanh(drive));
}

void normalise(Buffer& b, double peak) {
    float m = 0;
    for (float x : b) m = std::max(m, std::abs(x));
    if (m > 0)
        for (float& x : b) x = static_cast<float>(x * peak / m);
}

// Short fades at both ends of a one-off sound, so it neither starts nor stops with a click.
void fadeEnds(Buffer& b, double inSeconds, double outSeconds) {
    const size_t in = std::min(b.size(), samplesFor(inSeconds));
    const size_t out = std::min(b.size(), samplesFor(outSeconds));
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Turns a loop so it starts where it is quiet and flat; it stays the same loop.
void startAtCalmPoint(Buffer& b) {
    size_t best = 0;
    double bestScore = 1e30;
    for (size_t i = 0; i < b.size(); ++i) {
        const double step = b[(i + 1) % b.size()] - b[i];
        const double score = std::abs(b[i]) + 4 * std::abs(step);
        if (score < bestScore) bestScore = score, best = i;
    }
    std::rotate(b.begin(), b.begin() + static_cast<long>(best), b.end());
}

// One combustion pulse of an engine: two damped exhaust resonances and a burst of noise.
double firingPulse(double t, double lowHz, double highHz, double decay, double noiseValue) {
    const double env = std::exp(-t / decay);
    return env * (std::sin(kTwoPi * lowHz * t) + 0.5 * std::sin(kTwoPi * highHz * t)) +
           0.35 * std::exp(-t / (0.4 * decay)) * noiseValue;
}

struct EngineVoice {
    int firesPerLoop;  // pulses over the loop
    double loopSeconds;
    std::vector<double> harmonics;  // amplitudes of the firing rate's harmonics
    double lowHz, highHz;           // exhaust resonances
    double decay;                   // s
    double jitter;                  // share of a period the pulses wander by
    double ampJitter;               // share of amplitude they vary by
    double hiss;                    // broadband intake noise
    double drive;                   // soft clipping
    double brightness;              // low-pass corner, Hz
    uint64_t seed;
};

Buffer engineLoop(const EngineVoice& e) {
    Rng rng(e.seed);
    Buffer b(samplesFor(e.loopSeconds));
    const double fireHz = e.firesPerLoop / e.loopSeconds;
    // The steady body: harmonics of the firing rate repeat a whole number of times over the loop.
    for (size_t k = 0; k < e.harmonics.size(); ++k) {
        const double phase = rng.uniform() * kTwoPi;
        const double hz = fireHz * static_cast<double>(k + 1);
        addAt(b, 0, e.loopSeconds, true, [&](double t) { return e.harmonics[k] * std::sin(kTwoPi * hz * t + phase); });
    }
    // Combustion pulses, each a little early or late and a little stronger or weaker: the roughness.
    const double period = 1.0 / fireHz;
    Buffer burst = noise(samplesFor(period), rng);
    lowPass(burst, 2500, false);
    for (int i = 0; i < e.firesPerLoop; ++i) {
        const double at = i * period + e.jitter * period * rng.bipolar();
        // Alternate firings a little weaker: the uneven lope of a twin.
        const double amp = (i % 2 ? 0.88 : 1.0) * (1 + e.ampJitter * rng.bipolar());
        addAt(b, at, period * 1.5, true, [&](double t) {
            const size_t n = std::min(burst.size() - 1, static_cast<size_t>(t * kRate) % burst.size());
            return amp * firingPulse(t, e.lowHz, e.highHz, e.decay, 3 * burst[n]);
        });
    }
    Buffer hiss = noise(b.size(), rng);
    highPass(hiss, 1500, true);
    for (size_t i = 0; i < b.size(); ++i) b[i] += static_cast<float>(e.hiss) * hiss[i];
    normalise(b, 1.0);
    softClip(b, e.drive);
    lowPass(b, e.brightness, true);
    startAtCalmPoint(b);
    normalise(b, 0.8);
    return b;
}

Buffer engineIdle() {
    // 42 firings a second: 525 samples each, 42 of them in the one-second loop.
    return engineLoop({42, 1.0, {0.3, 0.22, 0.14, 0.07}, 95, 230, 0.009, 0.02, 0.25, 0.04, 1.3, 3200, 11});
}

Buffer engineHigh() {
    // 150 firings a second (147 samples each): brighter, harder and with more intake noise.
    return engineLoop({150,
                       1.0,
                       {0.25, 0.22, 0.2, 0.18, 0.15, 0.12, 0.1, 0.08, 0.06, 0.05},
                       420,
                       1250,
                       0.0028,
                       0.006,
                       0.12,
                       0.12,
                       1.8,
                       7000,
                       12});
}

Buffer engineStart() {
    Rng rng(21);
    const double length = 1.1;
    Buffer b(samplesFor(length));
    // Starter motor: a whine rising as it spins up, dipping on each compression stroke.
    const double crankEnd = 0.58;
    double phase = 0, crank = 0;
    Buffer grind = noise(b.size(), rng);
    bandPass(grind, 1800, 0.8, false);
    for (size_t i = 0; i < samplesFor(crankEnd + 0.05); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double spin = std::min(1.0, t / 0.15);
        const double hz = 160 + 110 * spin;
        phase += kTwoPi * hz / kRate;
        crank += kTwoPi * (6 + 5 * spin) / kRate;
        const double whine = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase);
        const double compression = 0.55 + 0.45 * std::pow(0.5 + 0.5 * std::cos(crank), 2);
        const double fade = t < crankEnd ? 1.0 : std::max(0.0, 1 - (t - crankEnd) / 0.05);
        b[i] += static_cast<float>(0.35 * spin * compression * fade * (whine + 0.8 * grind[i]));
    }
    // The catch: firings come quickly as it flares, then settle to the idle rate.
    Buffer burst = noise(samplesFor(0.03), rng);
    lowPass(burst, 2500, false);
    double t = crankEnd;
    while (t < length) {
        const double since = t - crankEnd;
        const double rate = since < 0.2 ? 14 + 230 * since : std::max(42.0, 60 - 60 * (since - 0.2));
        const double amp = (since < 0.05 ? 0.6 + 8 * since : 1.0) * (1 + 0.2 * rng.bipolar());
        addAt(b, t, 0.04, false, [&](double s) {
            const size_t n = std::min(burst.size() - 1, static_cast<size_t>(s * kRate));
            return amp * firingPulse(s, 95, 230, 0.009, 3 * burst[n]);
        });
        t += 1.0 / rate;
    }
    softClip(b, 1.6);
    lowPass(b, 3500, false);
    fadeEnds(b, 0.005, 0.08);
    normalise(b, 0.8);
    return b;
}

Buffer gearChange() {
    Rng rng(31);
    Buffer b(samplesFor(0.15));
    Buffer click = noise(samplesFor(0.01), rng);
    bandPass(click, 2600, 1.2, false);
    // Dogs engaging: a low thud under a metallic knock, then a smaller second knock.
    auto clunk = [&](double at, double amp) {
        addAt(b, at, 0.15 - at, false, [&](double t) {
            const double thud = std::exp(-t / 0.028) * (std::sin(kTwoPi * 78 * t) + 0.4 * std::sin(kTwoPi * 165 * t));
            const double ring =
                std::exp(-t / 0.012) * (0.5 * std::sin(kTwoPi * 1870 * t) + 0.3 * std::sin(kTwoPi * 3110 * t));
            const size_t n = static_cast<size_t>(t * kRate);
            const double knock = n < click.size() ? 2.5 * click[n] : 0.0;
            return amp * (thud + ring + knock);
        });
    };
    clunk(0.0, 1.0);
    clunk(0.045, 0.45);
    fadeEnds(b, 0.001, 0.03);
    normalise(b, 0.85);
    return b;
}

Buffer skid() {
    Rng rng(41);
    const double length = 1.0;
    Buffer b(samplesFor(length));
    // The squeal wobbles in pitch at whole-hertz rates, so it lands back in phase after the loop.
    const double phase2 = rng.uniform() * kTwoPi;
    addAt(b, 0, length, true, [&](double t) {
        const double p =
            kTwoPi * 1150 * t + (45.0 / 7) * std::sin(kTwoPi * 7 * t) + (30.0 / 3) * std::sin(kTwoPi * 3 * t + phase2);
        const double amp = 0.75 + 0.25 * std::sin(kTwoPi * 5 * t) * std::sin(kTwoPi * 2 * t + 1);
        return amp * (0.5 * std::sin(p) + 0.18 * std::sin(2 * p + 0.5) + 0.08 * std::sin(3 * p));
    });
    Buffer rubber = noise(b.size(), rng);
    bandPass(rubber, 1500, 1.1, true);
    Buffer road = noise(b.size(), rng);
    lowPass(road, 500, true);
    for (size_t i = 0; i < b.size(); ++i) b[i] += 0.9f * rubber[i] + 0.5f * road[i];
    softClip(b, 1.4);
    startAtCalmPoint(b);
    normalise(b, 0.7);
    return b;
}

Buffer buttonClick() {
    Rng rng(51);
    Buffer b(samplesFor(0.045));
    Buffer tick = noise(samplesFor(0.004), rng);
    highPass(tick, 3000, false);
    addAt(b, 0, 0.045, false, [&](double t) {
        const size_t n = static_cast<size_t>(t * kRate);
        const double body = std::exp(-t / 0.004) * std::sin(kTwoPi * 2300 * t) +
                            0.6 * std::exp(-t / 0.008) * std::sin(kTwoPi * 950 * t);
        return body + (n < tick.size() ? 0.8 * tick[n] : 0.0);
    });
    fadeEnds(b, 0.0005, 0.01);
    normalise(b, 0.7);
    return b;
}

// A bell-like note: a few harmonics and a quickly fading inharmonic partial.
double chime(double t, double hz, double decay) {
    const double attack = std::min(1.0, t / 0.002);
    const double body =
        std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t) + 0.12 * std::sin(kTwoPi * 3 * hz * t);
    const double shimmer = 0.25 * std::exp(-t / (0.25 * decay)) * std::sin(kTwoPi * 2.76 * hz * t);
    return attack * std::exp(-t / decay) * (body + shimmer);
}

Buffer coin() {
    Buffer b(samplesFor(0.45));
    addAt(b, 0, 0.08, false, [](double t) { return chime(t, midiHz(83), 0.06) * std::min(1.0, (0.08 - t) / 0.01); });
    addAt(b, 0.075, 0.375, false, [](double t) { return chime(t, midiHz(88), 0.12); });
    fadeEnds(b, 0.001, 0.05);
    normalise(b, 0.7);
    return b;
}

// A soft square-ish tone: odd harmonics falling off quickly.
double softSquare(double phase) { return std::sin(phase) + 0.25 * std::sin(3 * phase) + 0.08 * std::sin(5 * phase); }
double triangleish(double phase) { return std::sin(phase) - 0.11 * std::sin(3 * phase) + 0.04 * std::sin(5 * phase); }

Buffer levelComplete() {
    const double length = 1.5;
    Buffer b(samplesFor(length));
    const double notes[] = {72, 76, 79, 84};  // C E G C, rising
    for (int i = 0; i < 4; ++i) {
        const double hz = midiHz(notes[i]);
        addAt(b, 0.11 * i, 0.16, false, [hz](double t) {
            return 0.6 * std::min(1.0, t / 0.004) * std::exp(-t / 0.09) * softSquare(kTwoPi * hz * t);
        });
    }
    // The final chord rings with a slow vibrato.
    const double chord[] = {72, 76, 79, 84};
    for (double note : chord) {
        const double hz = midiHz(note);
        addAt(b, 0.46, length - 0.46, false, [hz](double t) {
            const double vib = 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.3);
            const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.45);
            return 0.32 * env * softSquare(kTwoPi * hz * t * (1 + vib));
        });
    }
    lowPass(b, 5000, false);
    fadeEnds(b, 0.001, 0.15);
    normalise(b, 0.75);
    return b;
}

Buffer levelFail() {
    const double length = 1.4;
    Buffer b(samplesFor(length));
    // Three falling steps and a long drooping last note, each with a "wah" swell.
    const double notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        const double hz = midiHz(notes[i]);
        addAt(b, 0.24 * i, 0.26, false, [hz](double t) {
            const double wah = std::sin(kPi * std::min(1.0, t / 0.24));
            return 0.7 * wah * triangleish(kTwoPi * hz * t);
        });
    }
    const double hz = midiHz(64);
    double phase = 0;
    addAt(b, 0.72, length - 0.72, false, [&](double t) {
        const double droop = 1 - 0.05 * std::min(1.0, t / 0.6);
        const double vib = 1 + 0.012 * std::sin(kTwoPi * 5 * t) * std::min(1.0, t / 0.2);
        phase += kTwoPi * hz * droop * vib / kRate;
        const double env = std::min(1.0, t / 0.03) * std::max(0.0, 1 - t / (length - 0.72));
        return 0.7 * env * triangleish(phase);
    });
    lowPass(b, 3000, false);
    fadeEnds(b, 0.002, 0.05);
    normalise(b, 0.7);
    return b;
}

// A cash-register flourish: two quick chimes a fifth apart over a short rising sweep.
Buffer purchased() {
    Buffer b(samplesFor(0.7));
    addAt(b, 0, 0.12, false, [](double t) {
        const double hz = 600 + 1800 * t / 0.12;
        return 0.35 * std::sin(kTwoPi * hz * t) * std::sin(kPi * t / 0.12);
    });
    addAt(b, 0.1, 0.6, false, [](double t) { return chime(t, midiHz(84), 0.15); });
    addAt(b, 0.2, 0.5, false, [](double t) { return chime(t, midiHz(91), 0.18); });
    fadeEnds(b, 0.001, 0.08);
    normalise(b, 0.7);
    return b;
}

// A low double buzz: the purse is too light.
Buffer noMoney() {
    Buffer b(samplesFor(0.42));
    for (int i = 0; i < 2; ++i)
        addAt(b, 0.2 * i, 0.16, false, [](double t) {
            const double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.16 - t) / 0.03);
            return 0.6 * env * softSquare(kTwoPi * midiHz(43) * t);
        });
    lowPass(b, 1800, false);
    fadeEnds(b, 0.001, 0.02);
    normalise(b, 0.65);
    return b;
}

// A short swoosh with a rising blip, for flicking between bikes in the garage.
Buffer bikeChange() {
    Rng rng(71);
    Buffer b(samplesFor(0.3));
    Buffer air = noise(b.size(), rng);
    bandPass(air, 1500, 0.8, false);
    addAt(b, 0, 0.3, false, [&air](double t) {
        const size_t n = std::min(air.size() - 1, static_cast<size_t>(t * kRate));
        return 0.8 * std::sin(kPi * t / 0.3) * air[n];
    });
    addAt(b, 0.12, 0.14, false,
          [](double t) { return 0.3 * std::exp(-t / 0.05) * std::sin(kTwoPi * (700 + 2200 * t) * t); });
    fadeEnds(b, 0.002, 0.03);
    normalise(b, 0.6);
    return b;
}

Buffer musicLoop() {
    Rng rng(61);
    const double beat = 0.5;  // s, 120 beats a minute
    const double length = 16 * beat;
    Buffer b(samplesFor(length));
    // One bar each of C, A minor, F and G; notes that ring past the end wrap onto the start.
    const int roots[] = {48, 45, 41, 43};
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int q = 0; q < 4; ++q) {
            const double at = (bar * 4 + q) * beat;
            const double bassHz = midiHz(roots[bar] + (q == 2 ? 7 : 0));
            addAt(b, at, 0.45, true, [bassHz](double t) {
                const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.18);
                return 0.55 * env * (std::sin(kTwoPi * bassHz * t) + 0.3 * std::sin(kTwoPi * 2 * bassHz * t));
            });
            if (q == 0 || q == 2)  // a soft kick
                addAt(b, at, 0.16, true, [](double t) {
                    const double hz = 50 + 70 * std::exp(-t / 0.03);
                    return 0.5 * std::exp(-t / 0.05) * std::sin(kTwoPi * hz * t);
                });
        }
        // Eighth-note arpeggio up and down the chord.
        const int order[] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            const double at = bar * 4 * beat + e * beat / 2;
            const double hz = midiHz(chords[bar][order[e]] + 12);
            addAt(b, at, 0.4, true, [hz](double t) {
                const double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.12);
                return 0.28 * env * triangleish(kTwoPi * hz * t);
            });
        }
    }
    // Off-beat hats, barely there.
    Buffer hat = noise(samplesFor(0.04), rng);
    highPass(hat, 6000, false);
    for (int q = 0; q < 16; ++q)
        addAt(b, q * beat + beat / 2, 0.04, true, [&hat](double t) {
            const size_t n = std::min(hat.size() - 1, static_cast<size_t>(t * kRate));
            return 0.12 * std::exp(-t / 0.012) * hat[n];
        });
    lowPass(b, 6000, true);  // the loop keeps its downbeat at the start
    normalise(b, 0.3);
    return b;
}

// The ride's loop: a driving A minor riff at 140 beats a minute with a steadier kick.
Buffer rideMusicLoop() {
    Rng rng(81);
    const double beat = 60.0 / 140;
    const double length = 16 * beat;
    Buffer b(samplesFor(length));
    const int roots[] = {45, 45, 41, 43};  // A, A, F, G
    for (int bar = 0; bar < 4; ++bar) {
        for (int e = 0; e < 8; ++e) {  // eighth-note bass
            const double at = (bar * 4 + e / 2.0) * beat;
            const double hz = midiHz(roots[bar] + (e % 4 == 3 ? 12 : 0));
            addAt(b, at, 0.25, true, [hz](double t) {
                const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.09);
                return 0.5 * env * softSquare(kTwoPi * hz * t);
            });
        }
        for (int q = 0; q < 4; ++q)
            addAt(b, (bar * 4 + q) * beat, 0.16, true, [](double t) {
                const double hz = 48 + 80 * std::exp(-t / 0.025);
                return 0.6 * std::exp(-t / 0.06) * std::sin(kTwoPi * hz * t);
            });
        const int lead[] = {69, 72, 76, 72, 74, 72, 71, 67};
        for (int e = 0; e < 8; e += 2) {
            const double hz = midiHz(lead[(bar * 2 + e) % 8] + (bar == 2 ? -4 : 0));
            addAt(b, (bar * 4 + e / 2.0) * beat, 0.3, true, [hz](double t) {
                const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.2);
                return 0.22 * env * triangleish(kTwoPi * hz * t);
            });
        }
    }
    Buffer hat = noise(samplesFor(0.03), rng);
    highPass(hat, 7000, false);
    for (int e = 0; e < 32; ++e)
        addAt(b, e * beat / 2, 0.03, true, [&hat, e](double t) {
            const size_t n = std::min(hat.size() - 1, static_cast<size_t>(t * kRate));
            return (e % 2 ? 0.14 : 0.07) * std::exp(-t / 0.01) * hat[n];
        });
    lowPass(b, 6000, true);
    normalise(b, 0.3);
    return b;
}

engine::AudioClip toClip(const Buffer& b) {
    std::vector<int16_t> samples(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(b[i], -1.0f, 1.0f) * 32767.0f));
    return engine::AudioClip(std::move(samples), 1, kRate);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: gen_sounds [output folder]\n");
        return 2;
    }
    const std::filesystem::path dir =
        argc == 2 ? std::filesystem::path(argv[1]) : std::filesystem::path(WHEELIE_ASSET_DIR) / "Audio";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "gen_sounds: %s: cannot be created: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    const std::pair<const char*, Buffer (*)()> sounds[] = {
        {"engine_idle", engineIdle},
        {"engine_high", engineHigh},
        {"engine_start", engineStart},
        {"gear_change", gearChange},
        {"skid", skid},
        {"button_click", buttonClick},
        {"coin", coin},
        {"level_complete", levelComplete},
        {"level_fail", levelFail},
        {"music_loop", musicLoop},
        {"music_ride", rideMusicLoop},
        {"purchased", purchased},
        {"no_money", noMoney},
        {"bike_change", bikeChange},
    };
    try {
        for (const auto& [name, make] : sounds) {
            const std::filesystem::path file = dir / (std::string(name) + ".wav");
            const engine::AudioClip clip = toClip(make());
            clip.saveWav(file);
            std::printf("%-16s %6.3f s %8zu bytes\n", name, clip.length(),
                        static_cast<size_t>(std::filesystem::file_size(file)));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
