#include "engine/audio/SynthClips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/platform/Threads.h"

namespace sky {
namespace {

constexpr double kRate = SynthClips::kSampleRate;
constexpr double kPi = 3.14159265358979323846;

// A table sine: the music alone needs millions of oscillator samples and std::sin made the first
// scene load noticeably slower.
class SineTable {
public:
    SineTable() {
        for (int i = 0; i <= kSize; ++i) table_[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * kPi * i / kSize));
    }
    // `cycles` is the phase in whole turns.
    float operator()(double cycles) const {
        double frac = cycles - std::floor(cycles);
        double pos = frac * kSize;
        int i = static_cast<int>(pos);
        if (i >= kSize) i = kSize - 1;
        float t = static_cast<float>(pos - i);
        return table_[static_cast<size_t>(i)] + (table_[static_cast<size_t>(i) + 1] - table_[static_cast<size_t>(i)]) * t;
    }

private:
    static constexpr int kSize = 4096;
    std::array<float, kSize + 1> table_{};
};

const SineTable& Sin() {
    static const SineTable table;
    return table;
}

// Deterministic noise, so every run of the game sounds the same.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    float Next() {  // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ & 0xFFFFFF) / 8388608.0f - 1.0f;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

private:
    uint32_t state_;
};

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

void Normalise(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 0.0f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

// One-pole low-pass run twice round a loop and kept from the second lap, so the filter state at
// the loop point is continuous and the loop has no seam.
void CircularLowpass(std::vector<float>& s, double cutoffHz) {
    const float a = static_cast<float>(std::exp(-2.0 * kPi * cutoffHz / kRate));
    float y = 0.0f;
    for (int lap = 0; lap < 2; ++lap)
        for (float& v : s) {
            y = (1.0f - a) * v + a * y;
            if (lap == 1) v = y;
        }
}

// A seamless loop of band-limited hiss: the difference of two low-passes of the same noise keeps
// roughly lowHz to highHz; `highPasses` runs the upper one more than once for a softer top.
std::vector<float> LoopedBandNoise(size_t frames, Noise& noise, double highHz, double lowHz, int highPasses = 1) {
    std::vector<float> band(frames);
    for (float& v : band) v = noise.Next();
    std::vector<float> low = band;
    for (int i = 0; i < highPasses; ++i) CircularLowpass(band, highHz);
    CircularLowpass(low, lowHz);
    for (size_t n = 0; n < frames; ++n) band[n] = band[n] - low[n];
    return band;
}

// Starts a noisy loop at a zero crossing: the first play then begins without a pop, and rotating
// a seamless loop keeps it seamless.
// Noise crosses zero often, so take the gentlest crossing of all.
void RotateToZeroCrossing(std::vector<float>& s) {
    size_t best = 0;
    float bestStep = 1e9f;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] <= 0.0f && s[i] > 0.0f && s[i] - s[i - 1] < bestStep) {
            bestStep = s[i] - s[i - 1];
            best = i;
        }
    std::rotate(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(best), s.end());
}

// Adds v at index i of a loop, wrapping, so notes ringing past the end carry over to its start.
void AddWrapped(std::vector<float>& s, long i, float v) {
    const long n = static_cast<long>(s.size());
    s[static_cast<size_t>(((i % n) + n) % n)] += v;
}

// ---- the clips ------------------------------------------------------------------------------

std::vector<float> MakeClick() {
    std::vector<float> s(static_cast<size_t>(Frames(0.03)));
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        s[n] = static_cast<float>(Sin()(1800.0 * t) * std::exp(-t / 0.004) + 0.4 * Sin()(3700.0 * t) * std::exp(-t / 0.002));
    }
    Normalise(s, 0.45f);
    return s;
}

// A bright bell-like tone with a soft attack; used by the jingle.
void AddBell(std::vector<float>& s, double start, double note, double decay, float level) {
    const double f = MidiToHz(note);
    const int first = Frames(start);
    for (int n = first; n < static_cast<int>(s.size()); ++n) {
        double t = (n - first) / kRate;
        double env = std::min(1.0, t / 0.004) * std::exp(-t / decay);
        if (env < 1e-4 && t > 0.01) break;
        double v = Sin()(f * t) + 0.35 * Sin()(2.0 * f * t) + 0.12 * Sin()(3.0 * f * t);
        s[static_cast<size_t>(n)] += static_cast<float>(level * env * v);
    }
}

std::vector<float> MakeSuccess() {
    std::vector<float> s(static_cast<size_t>(Frames(1.2)));
    const double notes[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) AddBell(s, 0.12 * i, notes[i], 0.18, 0.8f);
    AddBell(s, 0.36, 84, 0.45, 1.0f);
    AddBell(s, 0.36, 88, 0.40, 0.35f);
    AddBell(s, 0.36, 91, 0.35, 0.25f);
    // The last note must end at zero, not be cut off by the clip's end.
    const int fade = Frames(0.08);
    for (int i = 0; i < fade; ++i) s[s.size() - 1 - static_cast<size_t>(i)] *= static_cast<float>(i) / fade;
    Normalise(s, 0.4f);
    return s;
}

std::vector<float> MakeFailure() {
    std::vector<float> s(static_cast<size_t>(Frames(1.0)));
    // Four notes sliding down by semitones, the last one held with a drooping vibrato.
    const double notes[] = {63, 62, 61, 60};
    const double starts[] = {0.0, 0.2, 0.4, 0.6};
    const double ends[] = {0.2, 0.4, 0.6, 1.0};
    for (int i = 0; i < 4; ++i) {
        const int a = Frames(starts[i]);
        const int b = std::min(Frames(ends[i]), static_cast<int>(s.size()));
        const double len = (b - a) / kRate;
        double phase = 0.0;
        for (int n = a; n < b; ++n) {
            double t = (n - a) / kRate;
            double f = MidiToHz(notes[i]);
            if (i == 3) f *= (1.0 - 0.05 * t / len) * (1.0 + 0.012 * Sin()(5.5 * t));
            phase += f / kRate;
            double env = std::min(1.0, t / 0.015) * std::min(1.0, (len - t) / 0.03) * (i == 3 ? 1.0 - 0.5 * t / len : 0.9);
            double v = Sin()(phase) + 0.3 * Sin()(2.0 * phase) + 0.25 * Sin()(3.0 * phase) + 0.08 * Sin()(5.0 * phase);
            s[static_cast<size_t>(n)] += static_cast<float>(env * v);
        }
    }
    Normalise(s, 0.3f);
    return s;
}

// A soft-clipped sine: square-ish without the harsh aliasing of a true square.
double SoftSquare(double cycles) { return std::tanh(2.2 * Sin()(cycles)) / std::tanh(2.2); }

std::vector<float> MakeHorn() {
    // Every partial makes a whole number of cycles in 1.5 s, so the clip loops without a seam;
    // each of the two notes has a slightly detuned twin for the beating of a real air horn.
    const double length = 1.5;
    const double freqs[] = {310.0, 310.0 + 2.0 / length, 370.0, 370.0 - 2.0 / length};
    const double levels[] = {0.5, 0.3, 0.5, 0.3};
    std::vector<float> s(static_cast<size_t>(Frames(length)));
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double v = 0.0;
        for (int k = 0; k < 4; ++k) v += levels[k] * SoftSquare(freqs[k] * t);
        s[n] = static_cast<float>(v);
    }
    Normalise(s, 0.4f);
    return s;
}

std::vector<float> MakeEngine() {
    // A diesel idle at 45 Hz over a one-second loop: harmonics for the body, a slow unevenness
    // between cylinders, and noise pulsing with the firing for the grit.
    const double f0 = 45.0;
    const double harmonics[] = {1.0, 0.8, 0.5, 0.45, 0.25, 0.3, 0.15, 0.12, 0.08, 0.06, 0.05, 0.04};
    std::vector<float> s(static_cast<size_t>(Frames(1.0)));
    std::vector<float> grit(s.size());
    Noise noise(0xB05u);
    for (float& g : grit) g = noise.Next();
    CircularLowpass(grit, 700.0);
    CircularLowpass(grit, 700.0);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double v = 0.0;
        for (int k = 0; k < 12; ++k) v += harmonics[k] * Sin()((k + 1) * f0 * t);
        v *= 1.0 + 0.15 * Sin()(15.0 * t);
        double pulse = std::pow(0.5 + 0.5 * Sin()(f0 * t), 4.0);
        v += 6.0 * grit[n] * pulse;
        s[n] = static_cast<float>(v);
    }
    Normalise(s, 0.35f);
    return s;
}

// The engine under load: the idle loop's 45 Hz firing with the odd harmonics pushed up and much
// more grit, the growl of a diesel pulling. Same loop length and base, so the layers stay in step
// when they play at the same pitch.
std::vector<float> MakeEngineLow() {
    const double f0 = 45.0;
    const double harmonics[] = {0.7, 0.9, 0.8, 0.5, 0.6, 0.35, 0.4, 0.2, 0.25, 0.12, 0.1, 0.08, 0.06, 0.05};
    std::vector<float> s(static_cast<size_t>(Frames(1.0)));
    std::vector<float> grit(s.size());
    Noise noise(0x10Au);
    for (float& g : grit) g = noise.Next();
    CircularLowpass(grit, 1200.0);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double v = 0.0;
        for (int k = 0; k < 14; ++k) v += harmonics[k] * Sin()((k + 1) * f0 * t);
        double pulse = std::pow(0.5 + 0.5 * Sin()(f0 * t), 3.0);
        v += 5.0 * grit[n] * (0.3 + pulse);
        s[n] = static_cast<float>(std::tanh(0.8 * v));
    }
    RotateToZeroCrossing(s);
    Normalise(s, 0.35f);
    return s;
}

// The engine near the governor: twice the firing rate, a thinner tone with the turbo's whine on
// top (a whole number of cycles in the second, so the loop has no seam).
std::vector<float> MakeEngineHigh() {
    const double f0 = 90.0;
    const double harmonics[] = {0.6, 0.7, 0.55, 0.45, 0.35, 0.3, 0.2, 0.15};
    std::vector<float> s(static_cast<size_t>(Frames(1.0)));
    Noise noise(0x41Fu);
    const std::vector<float> hiss = LoopedBandNoise(s.size(), noise, 4000.0, 1500.0);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double v = 0.0;
        for (int k = 0; k < 8; ++k) v += harmonics[k] * Sin()((k + 1) * f0 * t);
        v += 0.12 * Sin()(2400.0 * t) + 1.5 * hiss[n];
        s[n] = static_cast<float>(v);
    }
    RotateToZeroCrossing(s);
    Normalise(s, 0.3f);
    return s;
}

// Tyres sliding: a wavering screech over a band of hiss. Every frequency makes whole cycles in the
// second and the filters run round the loop, so it loops without a seam.
std::vector<float> MakeSqueal() {
    std::vector<float> s(static_cast<size_t>(Frames(1.0)));
    Noise noise(0x5E1u);
    const std::vector<float> hiss = LoopedBandNoise(s.size(), noise, 3500.0, 900.0);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double wobble = 4.0 * Sin()(7.0 * t);
        double v = Sin()(1100.0 * t + wobble) + 0.45 * Sin()(1650.0 * t + 1.5 * wobble) + 0.2 * Sin()(2200.0 * t + 2.0 * wobble);
        v *= 0.8 + 0.2 * Sin()(3.0 * t);
        v += 1.5 * hiss[n];
        s[n] = static_cast<float>(v);
    }
    RotateToZeroCrossing(s);
    Normalise(s, 0.3f);
    return s;
}

// Air rushing past: low rumbling noise with slow gusts over a four-second loop.
std::vector<float> MakeWind() {
    Noise noise(0x3A1Du);
    std::vector<float> s = LoopedBandNoise(static_cast<size_t>(Frames(4.0)), noise, 900.0, 120.0, 2);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        s[n] = static_cast<float>(s[n] * (1.0 + 0.35 * Sin()(0.5 * t) + 0.15 * Sin()(1.25 * t)));
    }
    RotateToZeroCrossing(s);
    Normalise(s, 0.35f);
    return s;
}

// A short sound that must end at zero rather than be cut off by the clip's end.
void FadeOut(std::vector<float>& s, double seconds) {
    const int fade = std::min(Frames(seconds), static_cast<int>(s.size()));
    for (int i = 0; i < fade; ++i) s[s.size() - 1 - static_cast<size_t>(i)] *= static_cast<float>(i) / fade;
}

// The suspension bottoming out on landing: a deep falling thud with a little knock.
std::vector<float> MakeThump() {
    std::vector<float> s(static_cast<size_t>(Frames(0.4)));
    Noise noise(0x7B0u);
    std::vector<float> knock(s.size());
    for (float& v : knock) v = noise.Next();
    CircularLowpass(knock, 600.0);
    double phase = 0.0;
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        phase += (38.0 + 40.0 * std::exp(-t / 0.05)) / kRate;
        double v = Sin()(phase) * std::exp(-t / 0.09) + 3.0 * knock[n] * std::exp(-t / 0.015);
        s[n] = static_cast<float>(v * std::min(1.0, t / 0.002));
    }
    FadeOut(s, 0.03);
    Normalise(s, 0.45f);
    return s;
}

// The body hitting something: a crunch of noise and the ring of bent panels.
std::vector<float> MakeImpact() {
    std::vector<float> s(static_cast<size_t>(Frames(0.6)));
    Noise noise(0x1A9u);
    std::vector<float> crunch(s.size());
    for (float& v : crunch) v = noise.Next();
    CircularLowpass(crunch, 2500.0);
    const double partials[] = {180.0, 323.0, 517.0, 803.0};
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        double v = 4.0 * crunch[n] * std::exp(-t / 0.06);
        for (int k = 0; k < 4; ++k) v += 0.35 * Sin()(partials[k] * t) * std::exp(-t / (0.2 - 0.04 * k));
        s[n] = static_cast<float>(v * std::min(1.0, t / 0.001));
    }
    FadeOut(s, 0.05);
    Normalise(s, 0.45f);
    return s;
}

// The gearbox: two dull knocks, the clutch and the gear going in.
std::vector<float> MakeGear() {
    std::vector<float> s(static_cast<size_t>(Frames(0.16)));
    Noise noise(0x6EAu);
    for (double start : {0.0, 0.06}) {
        const double level = start == 0.0 ? 0.6 : 1.0;
        for (int n = Frames(start); n < static_cast<int>(s.size()); ++n) {
            double t = (n - Frames(start)) / kRate;
            double v = Sin()(160.0 * t) * std::exp(-t / 0.02) + 0.5 * noise.Next() * std::exp(-t / 0.004);
            s[static_cast<size_t>(n)] += static_cast<float>(level * v * std::min(1.0, t / 0.001));
        }
    }
    FadeOut(s, 0.02);
    Normalise(s, 0.4f);
    return s;
}

std::vector<float> MakeRain() {
    const double length = 4.0;
    Noise noise(0x5A1Au);
    std::vector<float> s = LoopedBandNoise(static_cast<size_t>(Frames(length)), noise, 5000.0, 400.0);
    for (size_t n = 0; n < s.size(); ++n) {
        double t = n / kRate;
        s[n] = static_cast<float>(s[n] * (1.0 + 0.2 * Sin()(0.5 * t)));
    }
    Normalise(s, 1.0f);
    for (float& v : s) v *= 0.5f;
    // Droplets: tiny decaying pings scattered over the loop.
    for (int d = 0; d < 140; ++d) {
        const long at = static_cast<long>(noise.Uniform(0.0f, static_cast<float>(s.size())));
        const double f = noise.Uniform(2000.0f, 5000.0f);
        const float level = noise.Uniform(0.1f, 0.45f);
        for (int n = 0; n < Frames(0.012); ++n) {
            double t = n / kRate;
            AddWrapped(s, at + n, static_cast<float>(level * Sin()(f * t) * std::exp(-t / 0.003)));
        }
    }
    RotateToZeroCrossing(s);
    Normalise(s, 0.3f);
    return s;
}

// A sine oscillator by rotation: two multiplies and adds a sample instead of a table look-up,
// and the phase starts at zero like Sin()(f * t). Doubles keep the rotation on the unit circle
// over the longest note; sin 2x and sin 3x come from the same pair for free.
struct Phasor {
    double s = 0.0, c = 1.0, ds, dc;
    explicit Phasor(double hz) : ds(std::sin(2.0 * kPi * hz / kRate)), dc(std::cos(2.0 * kPi * hz / kRate)) {}
    void Step() {
        const double ns = s * dc + c * ds;
        c = c * dc - s * ds;
        s = ns;
    }
    double Sin2() const { return 2.0 * s * c; }
    double Sin3() const { return s * (3.0 - 4.0 * s * s); }
};

// Runs voice(n, t) for `count` frames from `first` and adds it into the loop, wrapping past the end.
// The voices keep their oscillators and envelopes as running state, so they must see every frame
// in order.
template <class Voice>
void AddNote(std::vector<float>& s, long first, int count, Voice&& voice) {
    const long n = static_cast<long>(s.size());
    long at = ((first % n) + n) % n;
    for (int i = 0; i < count; ++i) {
        s[static_cast<size_t>(at)] += static_cast<float>(voice(i / kRate));
        if (++at == n) at = 0;
    }
}

// The loop is built on the game's first start before its first scene can play, so the voices
// run as oscillators and decaying multipliers rather than evaluating sines and exponentials at
// every frame (that took the better part of the start-up time).
std::vector<float> MakeMusic() {
    // Eight bars at 120 beats a minute (16 s): C G Am F C G F G, the last G leading back into
    // the first C. Bass on beats one and three, a soft pad, an eighth-note arpeggio and a shaker.
    const double bar = 2.0;
    const double eighth = 0.25;
    struct Chord {
        int bass;
        int pad[3];
        int arp[4];
    };
    const Chord C{48, {60, 64, 67}, {72, 76, 79, 84}};
    const Chord G{43, {59, 62, 67}, {71, 74, 79, 83}};
    const Chord Am{45, {57, 60, 64}, {69, 72, 76, 81}};
    const Chord F{41, {57, 60, 65}, {69, 72, 77, 81}};
    const Chord bars[8] = {C, G, Am, F, C, G, F, G};
    const int arpPattern[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    // Per-frame factors of the exponential decays.
    const double bassDecay = std::exp(-1.0 / (0.5 * kRate));
    const double arpDecay = std::exp(-1.0 / (0.2 * kRate));
    const double pluckDecay = std::exp(-1.0 / (0.05 * kRate));

    std::vector<float> s(static_cast<size_t>(Frames(8 * bar)));
    for (int b = 0; b < 8; ++b) {
        const Chord& ch = bars[b];
        const double t0 = b * bar;
        for (int beat : {0, 2}) {
            Phasor o(MidiToHz(ch.bass));
            double decay = 1.0;
            AddNote(s, Frames(t0 + beat * 0.5), Frames(0.95), [&](double t) {
                const double env = std::min(1.0, t / 0.01) * decay * std::min(1.0, (0.95 - t) / 0.05);
                const double v = 0.30 * env * (o.s + 0.25 * o.Sin2());
                o.Step();
                decay *= bassDecay;
                return v;
            });
        }
        for (int p : ch.pad) {
            const double f = MidiToHz(p);
            const double len = bar + 0.4;
            Phasor hi(f * 1.0017), lo(f * 0.9983), octave(2.0 * f);
            AddNote(s, Frames(t0), Frames(len), [&](double t) {
                const double env = std::min(1.0, t / 0.25) * std::min(1.0, (len - t) / 0.4);
                const double v = 0.045 * env * (hi.s + lo.s + 0.2 * octave.s);
                hi.Step();
                lo.Step();
                octave.Step();
                return v;
            });
        }
        for (int e = 0; e < 8; ++e) {
            Phasor o(MidiToHz(ch.arp[arpPattern[e]]));
            const double accent = (e % 2 == 0) ? 1.0 : 0.75;
            double decay = 1.0, pluck = 1.0;
            AddNote(s, Frames(t0 + e * eighth), Frames(0.5), [&](double t) {
                const double env = std::min(1.0, t / 0.003) * decay * std::min(1.0, (0.5 - t) / 0.02);
                const double v = 0.16 * accent * env * (o.s + 0.5 * pluck * o.Sin2() + 0.15 * o.Sin3());
                o.Step();
                decay *= arpDecay;
                pluck *= pluckDecay;
                return v;
            });
        }
    }
    // The shaker on the off-beats: short bursts of high noise.
    Noise noise(0x70E5u);
    std::vector<float> shaker(s.size());
    for (int k = 0; k < 32; ++k) {
        const long first = Frames(k * 0.5 + 0.25);
        for (int n = 0; n < Frames(0.04); ++n) {
            double t = n / kRate;
            AddWrapped(shaker, first + n, static_cast<float>(noise.Next() * std::min(1.0, t / 0.004) * std::exp(-t / 0.012)));
        }
    }
    // High-pass the shaker (noise minus its low-passed self) so it stays a tick, not a thump.
    std::vector<float> body = shaker;
    CircularLowpass(body, 3000.0);
    for (size_t n = 0; n < s.size(); ++n) s[n] += 0.05f * (shaker[n] - body[n]);
    Normalise(s, 0.35f);
    return s;
}

struct Recipe {
    const char* name;
    std::vector<float> (*make)();
};
const Recipe kRecipes[] = {
    {"click", MakeClick}, {"success", MakeSuccess}, {"failure", MakeFailure}, {"horn", MakeHorn},
    {"engine", MakeEngine}, {"engine low", MakeEngineLow}, {"engine high", MakeEngineHigh},
    {"squeal", MakeSqueal}, {"wind", MakeWind}, {"thump", MakeThump}, {"impact", MakeImpact},
    {"gear", MakeGear}, {"rain", MakeRain}, {"music", MakeMusic},
};

// Every clip has one slot, claimed by whichever thread asks first: the prewarming threads or a
// caller of Get. The others wait for that one rather than building it again.
struct Slot {
    enum class State { Idle, Building, Ready };
    State state = State::Idle;
    ClipRef clip;
};

struct Library {
    std::mutex mutex;
    std::condition_variable ready;
    std::array<Slot, std::size(kRecipes)> slots;
    std::vector<std::thread> workers;
    bool prewarmed = false;

    // Joined before the slots go: a process that quits during its first second must not leave a
    // worker writing into freed memory.
    ~Library() {
        for (std::thread& t : workers) t.join();
    }

    ClipRef Build(size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        Slot& slot = slots[i];
        if (slot.state == Slot::State::Idle) {
            slot.state = Slot::State::Building;
            lock.unlock();
            auto clip = std::make_shared<Clip>();
            clip->name = kRecipes[i].name;
            clip->sampleRate = SynthClips::kSampleRate;
            clip->SetSamples(kRecipes[i].make());
            lock.lock();
            slot.clip = std::move(clip);
            slot.state = Slot::State::Ready;
            ready.notify_all();
        }
        ready.wait(lock, [&] { return slot.state == Slot::State::Ready; });
        return slot.clip;
    }
};

Library& Lib() {
    static Library library;
    return library;
}

size_t Index(const char* name) {
    for (size_t i = 0; i < std::size(kRecipes); ++i)
        if (std::strcmp(kRecipes[i].name, name) == 0) return i;
    return std::size(kRecipes);
}

}  // namespace

ClipRef SynthClips::Get(const std::string& name) {
    const size_t i = Index(name.c_str());
    if (i == std::size(kRecipes)) return nullptr;
    return Lib().Build(i);
}

void SynthClips::PrewarmAsync() {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.prewarmed) return;
    lib.prewarmed = true;
    if constexpr (!kHaveThreads) return;  // each clip is then made when first asked for
    // The music is the first scene's and by far the longest, so it gets a thread of its own; the
    // short effects share a second one and are ready long before the menu can play them.
    const size_t music = Index("music");
    lib.workers.emplace_back([&lib, music] { lib.Build(music); });
    lib.workers.emplace_back([&lib, music] {
        for (size_t i = 0; i < std::size(kRecipes); ++i)
            if (i != music) lib.Build(i);
    });
}

const std::vector<std::string>& SynthClips::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Recipe& r : kRecipes) v.push_back(r.name);
        return v;
    }();
    return names;
}

}  // namespace sky
