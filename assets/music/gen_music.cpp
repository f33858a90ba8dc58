// The demo's soundtrack, built from nothing: this program synthesises every
// instrument, writes the score row by row and saves the result as an Impulse
// Tracker module.
//
//   gen_music OUTPUT.it
//
// The tune follows the demo's running order and marks the cuts of the
// picture inside the parts. Module times (the music starts 2.25 s into the
// demo, so demo time = module time + 2.25):
//
//     0.00  boot bar: power-on beep and memory check
//     1.75  intro: terminal clicks over a drone until the first logo (13.75),
//           then one change per logo and word: bells, a heartbeat, the
//           groove, claps, the reed's first taste of the main theme, the
//           title hit (55.75) and a snare roll                       (31 bars)
//    63.75  lights: the main theme on the saw lead; the answer starts in a
//           breakdown and builds back up                            (20 bars)
//   103.75  3D scenes: five scenes of five bars, each begun by a crash after
//           a beat's break (113.75, 123.75, 133.75, 143.75): the second
//           theme on the reed, the answer on the lead with the reed below,
//           the second theme on the lead, a tom fill               (25 bars)
//   153.75  blobs: the drop: glassy pads and bells, a half-time beat (10 bars)
//   173.75  voxel landscape: bouncy chip tune in C major with a
//           breakdown                                               (14 bars)
//   201.75  fractals: the acid bass alone, then reed and saw lead answering
//           each other in E minor; a hit on the grey flash (218.75)  (17 bars)
//   235.75  twister and credits: both themes a tone higher, an outro on the
//           reed and a final chord that fades out from 300.75 by 302.25
//                                                                 (33.5 bars)
//   302.75  end
//
// After the boot bar every bar lasts exactly 2 s in libmikmod's mixer at
// 44.1 and 22.05 kHz and every row 125 ms within about a millisecond (see
// timing()), so every section starts on a pattern boundary at its demo time.
// Standard library only; the output is the same on every run.

#include <algorithm>
#include <array>
#include <cctype>
#include <complex>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Pitch of note C-5: a sample plays at its "C5 speed" on that note.
constexpr double kMiddleC = 261.6255653005986;

[[noreturn]] void die(const std::string &msg)
{
    std::fprintf(stderr, "gen_music: %s\n", msg.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------
// Small DSP toolbox

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uni() { return (next() >> 8) * (1.0 / 16777216.0); }
    double bip() { return uni() * 2.0 - 1.0; }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

struct OnePole {
    double a, y = 0;
    OnePole(double cutoff, double rate) : a(1.0 - std::exp(-2.0 * kPi * cutoff / rate)) {}
    double lp(double x) { return y += a * (x - y); }
    double hp(double x) { return x - lp(x); }
};

// State-variable filter run twice per sample so that cutoffs up to about a
// third of the sample rate stay stable.
struct Svf {
    double f, q, low = 0, band = 0, high = 0;
    Svf(double cutoff, double rate, double res)
        : f(2.0 * std::sin(kPi * std::min(cutoff, rate * 0.3) / (2.0 * rate))), q(1.0 / res) {}
    void run(double x)
    {
        for (int i = 0; i < 2; ++i) {
            low += f * band;
            high = x - low - q * band;
            band += f * high;
        }
    }
};

struct Sample {
    std::string name;
    std::vector<float> pcm;   // -1..1
    uint32_t c5speed = 22050;
    bool loop = false;
    uint32_t loopBeg = 0, loopEnd = 0;
    bool wide = true;         // stored as 16-bit (else 8-bit)
    int octaves = 0;          // instruments play it this many octaves up
};

void normalize(std::vector<float> &pcm, double peak)
{
    double m = 0;
    for (float v : pcm) m = std::max(m, double(std::fabs(v)));
    if (m <= 0) return;
    for (float &v : pcm) v = float(v * peak / m);
}

void fadeTail(std::vector<float> &pcm, size_t n)
{
    n = std::min(n, pcm.size());
    for (size_t i = 0; i < n; ++i) pcm[pcm.size() - 1 - i] *= float(double(i) / double(n));
}

// Harmonic weights of the basic waveforms.
double sawH(int k) { return 1.0 / k; }
double squareH(int k) { return (k & 1) ? 1.0 / k : 0.0; }
double triH(int k) { return (k & 1) ? (((k / 2) & 1) ? -1.0 : 1.0) / (double(k) * k) : 0.0; }
double sineH(int k) { return k == 1 ? 1.0 : 0.0; }

// One oscillator of a periodic sample: it completes `cycles` whole cycles
// while the loop plays once, so detuned oscillators still loop seamlessly.
struct Osc {
    int cycles;
    double gain;
    double phase;             // start phase, in cycles
    double (*wave)(int k);
};

// Renders a sample whose fundamental lasts `period` samples: `attackCycles`
// periods in which tone(r, t) may change (r = partial frequency over the
// fundamental, t = time in periods), followed by `loopCycles` periods that
// form the loop, during which tone() must no longer change. Partials stay
// below the sample's own Nyquist limit. The C5 speed of such a sample is
// period * 261.63 Hz whatever note it was designed around.
std::vector<float> renderPeriodic(int period, int attackCycles, int loopCycles, const std::vector<Osc> &oscs,
                                  const std::function<double(double, double)> &tone, double maxPartial = 1e9)
{
    const int64_t L = int64_t(period) * loopCycles;
    const int total = period * (attackCycles + loopCycles);
    std::vector<double> sine(size_t(L), 0.0);
    for (int64_t i = 0; i < L; ++i) sine[size_t(i)] = std::sin(2.0 * kPi * double(i) / double(L));
    std::vector<double> acc(size_t(total), 0.0);
    const int block = 32;
    const double limit = std::min(period * 0.45, maxPartial);
    for (const Osc &o : oscs) {
        for (int k = 1;; ++k) {
            const double r = double(k) * o.cycles / loopCycles;
            if (r >= limit) break;
            const double w = o.wave(k);
            if (w == 0.0) continue;
            const int64_t step = (int64_t(k) * o.cycles) % L;
            int64_t idx = int64_t(std::llround(o.phase * k * double(L))) % L;
            if (idx < 0) idx += L;
            double a = 0;
            for (int n = 0; n < total; ++n) {
                if (n % block == 0) a = o.gain * w * tone(r, (n + block / 2) / double(period));
                acc[size_t(n)] += a * sine[size_t(idx)];
                idx += step;
                if (idx >= L) idx -= L;
            }
        }
    }
    return std::vector<float>(acc.begin(), acc.end());
}

// Detuned oscillators drift in and out of phase while the loop plays, which
// makes the level swell and dip. This picks start phases that keep the level
// as even as possible over the loop (a small, deterministic search over the
// lower partials, which carry most of the energy).
void evenOutPhases(std::vector<Osc> &oscs, int loopCycles, uint32_t seed)
{
    const int harmonics = 8, steps = 96;
    auto spread = [&](const std::vector<Osc> &o) {
        double lo = 1e300, hi = 0;
        std::vector<std::complex<double>> sum(size_t(harmonics) * 3 + 2);
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps;
            std::fill(sum.begin(), sum.end(), std::complex<double>());
            for (const Osc &x : o) {
                for (int k = 1; k <= harmonics; ++k) {
                    const double w = x.wave(k) * x.gain;
                    if (w == 0.0) continue;
                    // Partials are grouped by the harmonic of the loop's
                    // fundamental they sit on; within a group they beat.
                    const long f = long(k) * x.cycles;
                    const long h = std::lround(double(f) / loopCycles);
                    if (h < 1 || h >= long(sum.size())) continue;
                    const double beat = double(f - h * loopCycles);
                    sum[size_t(h)] += std::polar(w, 2 * kPi * (beat * t + k * x.phase));
                }
            }
            double e = 0;
            for (const auto &c : sum) e += std::norm(c);
            lo = std::min(lo, e);
            hi = std::max(hi, e);
        }
        return hi / std::max(lo, 1e-12);
    };
    Rng rng(seed);
    std::vector<Osc> best = oscs;
    double bestSpread = spread(oscs);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<Osc> c = oscs;
        for (size_t i = 1; i < c.size(); ++i) c[i].phase = rng.uni();
        const double sp = spread(c);
        if (sp < bestSpread) {
            bestSpread = sp;
            best = c;
        }
    }
    oscs = best;
}

// Magnitude of a lowpass of the given order at r, cutoff rc (same units).
double lowpass(double r, double rc, int order) { return 1.0 / std::sqrt(1.0 + std::pow(r / rc, 2 * order)); }
// Two-pole resonant lowpass.
double resonant(double r, double rc, double q)
{
    double x = r / rc;
    return 1.0 / std::sqrt((1 - x * x) * (1 - x * x) + (x / q) * (x / q));
}
// Value that falls from a to b with time constant tau and reaches b exactly at `end`.
double settle(double a, double b, double t, double tau, double end)
{
    if (t >= end) return b;
    double e = std::exp(-t / tau), e1 = std::exp(-end / tau);
    return b + (a - b) * (e - e1) / (1.0 - e1);
}

// Without interpolation a mixer holds each sample value until the next, and
// the steps add images of the waveform all over the spectrum; their level
// falls with the number of sample points per cycle. Long cycles would need C5
// speeds above what players accept, so such samples are stored as if a few
// octaves lower and their instruments play every note that many octaves up.
// Moves the start of a periodic sample to the zero crossing of its first
// cycle where the wave moves slowest, so a note starts without a step: a
// sample that is all loop is rotated (the loop stays seamless), one with an
// attack loses the samples before the crossing. Returns how many samples
// the start moved.
int startAtZero(std::vector<float> &pcm, int period, bool allLoop)
{
    int best = 0;
    double bestSlope = 1e9;
    for (int i = 1; i < period && i < int(pcm.size()); ++i) {
        const float a = pcm[size_t(i - 1)], b = pcm[size_t(i)];
        if ((a < 0) == (b < 0)) continue;
        const int at = std::fabs(a) < std::fabs(b) ? i - 1 : i;
        const double slope = std::fabs(double(b) - double(a));
        if (slope < bestSlope) {
            bestSlope = slope;
            best = at;
        }
    }
    if (allLoop) std::rotate(pcm.begin(), pcm.begin() + best, pcm.end());
    else pcm.erase(pcm.begin(), pcm.begin() + best);
    pcm[0] = 0;
    return best;
}

Sample periodicSample(const std::string &name, int period, int attack, int loopCycles, bool loop,
                      std::vector<float> pcm)
{
    const int moved = startAtZero(pcm, period, loop && attack == 0);
    Sample s;
    s.name = name;
    s.pcm = std::move(pcm);
    double c5 = period * kMiddleC;
    while (c5 > 300000) {
        c5 /= 2;
        ++s.octaves;
    }
    s.c5speed = uint32_t(std::lround(c5));
    s.loop = loop;
    if (loop && attack > 0) {
        s.loopBeg = uint32_t(period * attack - moved);
        s.loopEnd = uint32_t(period * (attack + loopCycles) - moved);
    } else if (loop) {
        s.loopBeg = 0;
        s.loopEnd = uint32_t(period * loopCycles);
    }
    return s;
}

// ---------------------------------------------------------------------------
// Instruments

Sample makeKick()
{
    const double R = 22050;
    const int n = int(R * 0.42);
    Rng rng(11);
    std::vector<float> v(static_cast<size_t>(n));
    double ph = 0;
    OnePole clickLp(3500, R);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double f = 47 + 125 * std::exp(-t / 0.032) + 320 * std::exp(-t / 0.004);
        ph += 2 * kPi * f / R;
        double amp = std::min(1.0, t / 0.0015) * std::exp(-t / 0.26);
        double body = std::sin(ph) * amp;
        // Both layers rise from zero, so a hit starts without a step.
        double click = clickLp.lp(rng.bip()) * std::exp(-t / 0.003) * 0.9 * std::min(1.0, t / 0.0015);
        double x = 1.7 * (body + click);
        v[size_t(i)] = float(std::tanh(x) / std::tanh(1.7));
    }
    fadeTail(v, size_t(R * 0.03));
    normalize(v, 0.97);
    Sample s;
    s.name = "Kick";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

Sample makeSnare()
{
    const double R = 22050;
    const int n = int(R * 0.32);
    Rng rng(22);
    std::vector<float> v(static_cast<size_t>(n));
    Svf hp(1400, R, 0.7), lp(9000, R, 0.7);
    double p1 = 0, p2 = 0;
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double f = 185 + 60 * std::exp(-t / 0.01);
        p1 += 2 * kPi * f / R;
        p2 += 2 * kPi * (f * 1.78) / R;
        double tone = std::sin(p1) * 0.65 * std::exp(-t / 0.055) + std::sin(p2) * 0.3 * std::exp(-t / 0.03);
        hp.run(rng.bip());
        lp.run(hp.high);
        double noise = lp.low * 1.1 * std::exp(-t / 0.105);
        double x = (tone + noise) * std::min(1.0, t / 0.002);
        v[size_t(i)] = float(std::tanh(1.4 * x));
    }
    fadeTail(v, size_t(R * 0.03));
    normalize(v, 0.95);
    Sample s;
    s.name = "Snare";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

Sample makeClap()
{
    const double R = 22050;
    const int n = int(R * 0.34);
    Rng rng(33);
    std::vector<float> v(static_cast<size_t>(n));
    Svf bp(1250, R, 1.6);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double env = 0;
        for (int b = 0; b < 3; ++b) {
            double tb = t - b * 0.0105;
            if (tb >= 0 && tb < 0.012) env = std::max(env, std::exp(-tb / 0.0045) * std::min(1.0, tb / 0.0008));
        }
        if (t >= 0.03) env = std::max(env, 0.85 * std::exp(-(t - 0.03) / 0.095));
        else if (t >= 0.021) env = std::max(env, 0.85);
        bp.run(rng.bip());
        v[size_t(i)] = float(bp.band * env * std::min(1.0, t / 0.0008));
    }
    fadeTail(v, size_t(R * 0.03));
    normalize(v, 0.95);
    Sample s;
    s.name = "Clap";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

// Metallic noise: detuned square oscillators plus a little white noise,
// highpassed. Shared by the hats and the crash.
std::vector<float> metal(double R, double seconds, double hpCut, double decay, double attack, uint32_t seed,
                         double noiseAmt)
{
    const int n = int(R * seconds);
    static const double freqs[6] = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};
    Rng rng(seed);
    std::vector<float> v(static_cast<size_t>(n));
    double ph[6] = {0, 0.3, 0.6, 0.1, 0.8, 0.45};
    Svf hp1(hpCut, R, 0.8), hp2(hpCut, R, 0.8);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double m = 0;
        for (int k = 0; k < 6; ++k) {
            ph[k] += freqs[k] * 2.9 / R;
            ph[k] -= std::floor(ph[k]);
            m += ph[k] < 0.5 ? 1.0 : -1.0;
        }
        double x = m / 6.0 + noiseAmt * rng.bip();
        hp1.run(x);
        hp2.run(hp1.high);
        double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        v[size_t(i)] = float(hp2.high * env);
    }
    return v;
}

Sample makeHat(bool open)
{
    const double R = 44100;
    Sample s;
    s.name = open ? "Open hat" : "Closed hat";
    s.pcm = open ? metal(R, 0.42, 7000, 0.14, 0.0008, 44, 0.6) : metal(R, 0.075, 7500, 0.017, 0.0004, 55, 0.7);
    fadeTail(s.pcm, size_t(R * (open ? 0.05 : 0.01)));
    normalize(s.pcm, 0.95);
    s.c5speed = uint32_t(R);
    return s;
}

std::vector<float> crashBody(double R)
{
    std::vector<float> a = metal(R, 1.7, 3200, 0.55, 0.002, 66, 1.4);
    // A darker second layer gives the cymbal its wash.
    Rng rng(67);
    Svf bp(5200, R, 0.9);
    for (size_t i = 0; i < a.size(); ++i) {
        double t = double(i) / R;
        bp.run(rng.bip());
        a[i] += float(bp.band * 0.6 * std::exp(-t / 0.7) * std::min(1.0, t / 0.004));
    }
    return a;
}

Sample makeCrash()
{
    const double R = 32000;
    Sample s;
    s.name = "Crash";
    s.pcm = crashBody(R);
    fadeTail(s.pcm, size_t(R * 0.3));
    normalize(s.pcm, 0.95);
    s.c5speed = uint32_t(R);
    s.wide = false;
    return s;
}

// Reversed cymbal lasting exactly ten rows at 120 BPM (1.25 s), so that a
// swell started ten rows before a downbeat peaks on it.
Sample makeReverseCrash()
{
    const double R = 32000;
    std::vector<float> body = crashBody(R);
    const size_t n = size_t(R * 1.25);
    Sample s;
    s.name = "Reverse crash";
    s.pcm.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n);
        s.pcm[i] = float(body[n - 1 - i] * x * x);
    }
    normalize(s.pcm, 0.95);
    s.c5speed = uint32_t(R);
    s.wide = false;
    return s;
}

Sample makeTom()
{
    const double R = 22050;
    const int n = int(R * 0.5);
    Rng rng(77);
    std::vector<float> v(static_cast<size_t>(n));
    double ph = 0;
    OnePole lp(2500, R);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double f = 98 + 85 * std::exp(-t / 0.05);
        ph += 2 * kPi * f / R;
        double x = std::sin(ph) * std::exp(-t / 0.17) + lp.lp(rng.bip()) * 0.5 * std::exp(-t / 0.012);
        v[size_t(i)] = float(std::tanh(1.3 * x * std::min(1.0, t / 0.001)));
    }
    fadeTail(v, size_t(R * 0.04));
    normalize(v, 0.95);
    Sample s;
    s.name = "Tom";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

Sample makeShaker()
{
    const double R = 32000;
    const int n = int(R * 0.09);
    Rng rng(88);
    std::vector<float> v(static_cast<size_t>(n));
    Svf bp(7000, R, 1.2);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        bp.run(rng.bip());
        double env = std::min(1.0, t / 0.012) * std::exp(-std::max(0.0, t - 0.012) / 0.022);
        v[size_t(i)] = float(bp.band * env);
    }
    fadeTail(v, size_t(R * 0.01));
    normalize(v, 0.95);
    Sample s;
    s.name = "Shaker";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

// Looped noise for sweeps: played low and slid upwards it makes a riser.
Sample makeNoise()
{
    const double R = 22050;
    const int n = int(R * 0.5), xf = 1000;
    Rng rng(99);
    std::vector<float> v(static_cast<size_t>(n + xf));
    OnePole lp(5000, R);
    for (float &x : v) x = float(lp.lp(rng.bip()));
    // The noise that would follow the loop's end is faded into its start, so
    // the jump back is just more of the same noise.
    for (int i = 0; i < xf; ++i) {
        double a = double(i) / xf;
        v[size_t(i)] = float(v[size_t(i)] * a + v[size_t(n + i)] * (1 - a));
    }
    v.resize(size_t(n));
    normalize(v, 0.9);
    Sample s;
    s.name = "Noise";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    s.loop = true;
    s.loopBeg = 0;
    s.loopEnd = uint32_t(n);
    s.wide = false;
    return s;
}

// A short key click, the terminal's typing sound.
Sample makeClick()
{
    const double R = 22050;
    const int n = int(R * 0.012);
    Rng rng(111);
    std::vector<float> v(static_cast<size_t>(n));
    Svf bp(3200, R, 2.0);
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        bp.run(rng.bip() * std::exp(-t / 0.0015) + (i == 0 ? 4.0 : 0.0));
        v[size_t(i)] = float(bp.band);
    }
    fadeTail(v, size_t(R * 0.003));
    normalize(v, 0.9);
    Sample s;
    s.name = "Click";
    s.pcm = v;
    s.c5speed = uint32_t(R);
    return s;
}

// Two detuned saws and a sine an octave below, with a filter that closes
// quickly after the attack.
Sample makeBass()
{
    // Long cycles keep it clean in a plain mixer; partials stop at the 48th,
    // below 10 kHz on the highest bass notes.
    const int P = 1024, A = 32, N = 2;
    std::vector<Osc> o = {{N, 0.55, 0.0, sawH}, {N, 0.45, 0.37, sawH}, {N / 2, 0.55, 0.0, sineH}};
    auto pcm = renderPeriodic(P, A, N, o, [](double r, double t) {
        double rc = settle(16.0, 6.5, t, 4.0, A);
        return resonant(r, rc, 1.3) * lowpass(r, rc * 1.6, 2);
    }, 48);
    normalize(pcm, 0.95);
    return periodicSample("Bass", P, A, N, true, pcm);
}

Sample makeSub()
{
    const int P = 8192;
    std::vector<Osc> o = {{1, 1.0, 0.0, sineH}};
    auto pcm = renderPeriodic(P, 0, 1, o, [](double r, double) { return r < 1.5 ? 1.0 : 0.0; });
    // A touch of second and third harmonic so it speaks on small speakers.
    for (int i = 0; i < P; ++i) {
        double x = 2 * kPi * i / P;
        pcm[size_t(i)] += float(0.16 * std::sin(2 * x) + 0.05 * std::sin(3 * x));
    }
    normalize(pcm, 0.95);
    return periodicSample("Sub bass", P, 0, 1, true, pcm);
}

// Saw through a resonant lowpass that sweeps down over the first 64 cycles.
// Starting it further in (sample offset) gives a darker, shorter "pew".
constexpr int kAcidPeriod = 1024;

Sample makeAcid()
{
    const int P = kAcidPeriod, A = 64;
    std::vector<Osc> o = {{1, 1.0, 0.0, sawH}};
    auto pcm = renderPeriodic(P, A, 1, o, [](double r, double t) {
        double rc = settle(22.0, 2.6, t, 14.0, A);
        return resonant(r, rc, 5.0) * lowpass(r, rc * 2.0, 2);
    }, 40);
    // The resonance makes the attack much louder than the tail; tame it a little.
    for (size_t i = 0; i < pcm.size(); ++i) {
        double t = double(i) / P;
        pcm[i] = float(std::tanh(1.6 * pcm[i] / 6.0) * (0.55 + 0.45 * std::exp(-t / 30.0)));
    }
    normalize(pcm, 0.95);
    return periodicSample("Acid bass", P, A, 1, true, pcm);
}

// Pads are played in two layers on separate channels, the second a few cents
// sharp, so the chorus comes from the two voices drifting against each other
// and each sample can be one long, clean cycle. Partials stop below 10 kHz
// on the highest pad notes.
constexpr int kPadPeriod = 2048;
constexpr double kPadDetuneCents = 7.0;

Sample padLayer(const std::string &name, bool detuned, std::vector<Osc> o, double cutoff, double peak)
{
    auto pcm = renderPeriodic(kPadPeriod, 0, 1, o, [&](double r, double) { return lowpass(r, cutoff, 2); }, 14);
    normalize(pcm, peak);
    Sample s = periodicSample(name, kPadPeriod, 0, 1, true, pcm);
    if (detuned) s.c5speed = uint32_t(std::lround(s.c5speed * std::pow(2.0, kPadDetuneCents / 1200.0)));
    return s;
}

// Saws, softly filtered; the second layer's saw is joined by a quieter one an
// octave up for a little more shimmer.
Sample makePad(bool detuned)
{
    std::vector<Osc> o = {{1, 1.0, 0.0, sawH}};
    if (detuned) o.push_back({2, 0.22, 0.3, sawH});
    return padLayer(detuned ? "Warm pad B" : "Warm pad", detuned, o, 8.0, 0.45);
}

// Triangles with a touch of saw and a quiet octave: a glassy, soft pad.
Sample makeSoftPad(bool detuned)
{
    std::vector<Osc> o = {{1, 1.0, 0.0, triH}, {1, 0.35, 0.5, sawH}, {2, detuned ? 0.3 : 0.15, 0.11, sineH}};
    return padLayer(detuned ? "Soft pad B" : "Soft pad", detuned, o, 5.0, 0.48);
}

// Three saws and a square, bright on the attack. The high-note version has
// fewer partials so it does not alias.
Sample makeLead(bool high)
{
    const int P = high ? 64 : 128, A = 8, N = 128;
    std::vector<Osc> o = {{N, 0.8, 0.33, sawH}, {N - 1, 0.6, 0.0, sawH}, {N + 1, 0.6, 0.66, sawH},
                          {N, 0.35, 0.5, squareH}};
    evenOutPhases(o, N, 17);
    auto pcm = renderPeriodic(P, A, N, o, [](double r, double t) {
        double rc = settle(24.0, 11.0, t, 2.5, A);
        return lowpass(r, rc, 2);
    }, high ? 12 : 22);
    normalize(pcm, 0.95);
    return periodicSample(high ? "Lead (high)" : "Lead", P, A, N, true, pcm);
}

// The second lead voice: a hollow reed. Mostly odd partials (a square
// softened into a clarinet-like tone) with a soft attack and a brighter
// onset that mellows as the note holds.
Sample makeReed()
{
    const int P = 512, A = 24;
    std::vector<Osc> o = {{1, 1.0, 0.0, squareH}, {1, 0.25, 0.2, sawH}};
    auto pcm = renderPeriodic(P, A, 1, o, [](double r, double t) {
        double rc = settle(9.0, 4.5, t, 6.0, A);
        return lowpass(r, rc, 2) * (r < 1.5 ? 1.0 : 0.8);
    }, 12);
    normalize(pcm, 0.95);
    return periodicSample("Reed", P, A, 1, true, pcm);
}

Sample makeChip()
{
    const int P = 256;
    std::vector<Osc> o = {{1, 1.0, 0.0, squareH}};
    auto pcm = renderPeriodic(P, 0, 1, o, [](double r, double) { return lowpass(r, 16.0, 1); }, 10);
    normalize(pcm, 0.9);
    return periodicSample("Chip square", P, 0, 1, true, pcm);
}

Sample makePluck()
{
    const int P = 128, A = 110;
    std::vector<Osc> o = {{1, 1.0, 0.0, sawH}, {1, 0.5, 0.25, squareH}};
    auto pcm = renderPeriodic(P, A, 1, o, [](double r, double t) {
        double rc = 2.5 + 22.0 * std::exp(-t / 9.0);
        return lowpass(r, rc, 2) * std::exp(-t / 38.0);
    }, 16);
    pcm.resize(size_t(P * A));   // no loop: it has died away by then
    fadeTail(pcm, size_t(P * 6));
    normalize(pcm, 0.95);
    return periodicSample("Pluck", P, A, 0, false, pcm);
}

// FM bell designed around C-6 at 22050 Hz, so its C5 speed is half that.
Sample makeBell()
{
    const double R = 22050, f = 2 * kMiddleC;
    const int n = int(R * 1.3);
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double t = i / R;
        double idx = 0.6 + 3.2 * std::exp(-t / 0.25);
        double a = std::sin(2 * kPi * f * t + idx * std::sin(2 * kPi * f * 3.5 * t));
        double b = std::sin(2 * kPi * f * 2.0 * t + 1.2 * std::exp(-t / 0.1) * std::sin(2 * kPi * f * t));
        double env = std::min(1.0, t / 0.002);
        v[size_t(i)] = float(env * (a * std::exp(-t / 0.42) + 0.35 * b * std::exp(-t / 0.2)));
    }
    fadeTail(v, size_t(R * 0.1));
    normalize(v, 0.95);
    Sample s;
    s.name = "Bell";
    s.pcm = v;
    s.c5speed = uint32_t(R / 2);
    return s;
}

// Volume envelope: (tick, value 0..64) nodes, sustain on one node.
struct Envelope {
    std::vector<std::pair<int, int>> nodes;
    int sustain = -1;
};

struct Instrument {
    std::string name;
    int pan = 32;             // default pan 0..64, applied on every note
    int sample = 0;           // 1-based sample for every note
    int highSample = 0;       // optional sample for notes from `split` up
    int split = 128;
    int nna = 0;              // 0 cut, 1 continue, 2 note off, 3 note fade
    int fadeout = 0;
    Envelope env;
};

// ---------------------------------------------------------------------------
// Instrument numbers used in the score (1-based, as in the pattern data).
// Stereo placement comes from each instrument's default pan, which every
// player applies on every note; sounds heard in more than one place (pad
// voices, echoes) have one instrument per place, all sharing one sample.

enum Ins {
    KICK = 1, SNARE, CLAP, HATC, HATO, CRASH, REVCRASH, TOM, SHAKER, NOISE, CLICK, CLICK_R,
    BASS, SUB, ACID,
    PAD, PAD_C, PAD_R,              // three pad voices: left, centre, right
    SOFTPAD, SOFTPAD_C, SOFTPAD_R,
    LEAD, LEAD_ECHO, CHIP, CHIP_ECHO, PLUCK, PLUCK_ECHO, BELL, BELL_ECHO,
    PADX, PADX_C, PADX_R,           // the pads' detuned second layer
    SOFTPADX, SOFTPADX_C, SOFTPADX_R,
    REED, REED_ECHO,                // the second lead voice
    INSTRUMENT_COUNT = REED_ECHO
};

// The instrument of a pad voice's second layer.
int secondLayer(int ins)
{
    if (ins >= PAD && ins <= PAD_R) return PADX + (ins - PAD);
    if (ins >= SOFTPAD && ins <= SOFTPAD_R) return SOFTPADX + (ins - SOFTPAD);
    return ins;
}

// The instrument that plays the delayed copy of a line.
int echoOf(int ins)
{
    switch (ins) {
    case LEAD: return LEAD_ECHO;
    case CHIP: return CHIP_ECHO;
    case PLUCK: return PLUCK_ECHO;
    case BELL: return BELL_ECHO;
    case REED: return REED_ECHO;
    default: return ins;
    }
}

// Channels. The score never puts two things in one cell: each part of the
// arrangement has its own channel.
enum Ch {
    C_KICK, C_SNARE, C_HAT, C_PERC, C_CRASH, C_FX, C_BASS, C_BASS2,
    C_PAD1, C_PAD2, C_PAD3, C_LEAD, C_ECHO, C_ARP, C_ARPE, C_BELL,
    C_PADB1, C_PADB2, C_PADB3,      // second pad layer, written from the first
    C_LEAD2, C_COND, C_COND2, NCH
};

// Channel pans, for players and editors that show them; the instruments'
// own pans (which match these) are what places the sounds.
const int kChannelPan[NCH] = {32, 30, 42, 24, 36, 32, 32, 32, 12, 32, 52, 28, 46, 20, 48, 40, 50, 32, 14, 36, 32, 32};

// ---------------------------------------------------------------------------
// The score grid

constexpr int kBootRows = 16;
constexpr int kRows = 2424;
// First row of each section; the last entry is the end of the song.
const int kSectionRows[] = {0, 512, 832, 1232, 1392, 1616, 1888, kRows};

// Row of a step within a bar; bars are counted from the end of the boot bar.
int R(int bar, int step = 0) { return kBootRows + bar * 16 + step; }

enum : int { NOTE_NONE = -1, NOTE_CUT = 254, NOTE_OFF = 255 };

struct Cell {
    int note = NOTE_NONE;
    int ins = 0;
    int vol = -1;             // raw volume-column byte, -1 for none
    int fx = 0;               // 1..26 for A..Z
    int fxp = 0;
};

struct Grid {
    std::vector<Cell> cells = std::vector<Cell>(size_t(kRows) * NCH);

    Cell &at(int ch, int row)
    {
        if (row < 0 || row >= kRows || ch < 0 || ch >= NCH) die("cell out of range");
        return cells[size_t(row) * NCH + size_t(ch)];
    }
    bool inside(int row) const { return row >= 0 && row < kRows; }

    // Places a note; `soft` placements (echoes) give way to what is there.
    bool note(int ch, int row, int n, int ins, int vol, bool soft = false)
    {
        if (!inside(row)) return false;
        Cell &c = at(ch, row);
        // A new note simply replaces a note-off or cut left by a phrase ending.
        if (c.note != NOTE_NONE && c.note != NOTE_OFF && c.note != NOTE_CUT) {
            if (soft) return false;
            char buf[96];
            std::snprintf(buf, sizeof buf, "two notes in channel %d row %d", ch, row);
            die(buf);
        }
        if ((n < 0 || n > 119) && n != NOTE_CUT && n != NOTE_OFF) die("note out of range");
        c.note = n;
        c.ins = ins;
        if (vol >= 0) c.vol = std::clamp(vol, 0, 64);
        return true;
    }
    void off(int ch, int row, bool soft = false)
    {
        if (!inside(row)) return;
        Cell &c = at(ch, row);
        if (c.note != NOTE_NONE) {
            if (soft) return;
            die("note-off over a note");
        }
        c.note = NOTE_OFF;
    }
    void cut(int ch, int row)
    {
        if (!inside(row)) return;
        Cell &c = at(ch, row);
        if (c.note == NOTE_NONE) c.note = NOTE_CUT;
    }
    void vol(int ch, int row, int v)
    {
        if (!inside(row)) return;
        at(ch, row).vol = std::clamp(v, 0, 64);
    }
    bool fx(int ch, int row, char cmd, int param, bool soft = false)
    {
        if (!inside(row)) return false;
        Cell &c = at(ch, row);
        int code = cmd - 'A' + 1;
        if (c.fx && (c.fx != code || c.fxp != param)) {
            if (soft) return false;
            char buf[96];
            std::snprintf(buf, sizeof buf, "effect clash in channel %d row %d", ch, row);
            die(buf);
        }
        c.fx = code;
        c.fxp = param & 0xFF;
        return true;
    }
    // Sets the volume column on every row from a to b (exclusive), moving
    // linearly from v0 to v1: a smooth fade without slide memory surprises.
    void ramp(int ch, int a, int b, int v0, int v1)
    {
        for (int r = a; r < b; ++r) {
            if (!inside(r)) continue;
            Cell &c = at(ch, r);
            int v = v0 + (v1 - v0) * (r - a) / std::max(1, b - a - 1);
            c.vol = std::clamp(v, 0, 64);
        }
    }
};

Grid g;

// Commands for the whole song (speed and tempo) live in two channels of their
// own, the conductor, which plays no notes.
// When the conductor's cell is taken, the command goes into the first free
// effect column of a channel whose line does not depend on its own effects.
void conduct(int row, char cmd, int param)
{
    for (int ch : {int(C_COND), int(C_COND2), int(C_CRASH), int(C_KICK), int(C_HAT)})
        if (g.at(ch, row).fx == 0 || (g.at(ch, row).fx == cmd - 'A' + 1 && g.at(ch, row).fxp == param)) {
            g.fx(ch, row, cmd, param);
            return;
        }
    die("no free effect column for a song command");
}

// ---------------------------------------------------------------------------
// Notes, chords and melodies

int noteIndex(const std::string &s, size_t &i)
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};   // A..G
    if (i >= s.size() || s[i] < 'A' || s[i] > 'G') die("bad note name '" + s + "'");
    int pc = base[s[i] - 'A'];
    ++i;
    if (i < s.size() && s[i] == '#') { ++pc; ++i; }
    else if (i < s.size() && s[i] == 'b') { --pc; ++i; }
    return (pc + 12) % 12;
}

// "A4", "C#5", "Bb3" -> MIDI number (60 = C-5 in the tracker = middle C).
int nt(const std::string &s)
{
    size_t i = 0;
    int pc = noteIndex(s, i);
    if (i >= s.size()) die("note without octave '" + s + "'");
    int oct = std::atoi(s.c_str() + i);
    return (oct + 1) * 12 + pc;
}

struct Chord {
    int root;                 // pitch class
    std::vector<int> iv;      // intervals above the root
};

Chord chord(const std::string &name)
{
    size_t i = 0;
    Chord c;
    c.root = noteIndex(name, i);
    std::string q = name.substr(i);
    if (q.empty()) c.iv = {0, 4, 7};
    else if (q == "m") c.iv = {0, 3, 7};
    else if (q == "7") c.iv = {0, 4, 7, 10};
    else if (q == "m7") c.iv = {0, 3, 7, 10};
    else if (q == "maj7") c.iv = {0, 4, 7, 11};
    else if (q == "sus4") c.iv = {0, 5, 7};
    else if (q == "add9") c.iv = {0, 4, 7, 14};
    else if (q == "madd9") c.iv = {0, 3, 7, 14};
    else die("unknown chord '" + name + "'");
    return c;
}

// A chord progression: one entry per bar; "X,Y" splits a bar in halves.
using Prog = std::vector<std::string>;

// Calls fn(row, rows, chord) for every chord of a progression.
void forChords(int bar0, const Prog &prog, const std::function<void(int, int, const Chord &)> &fn)
{
    for (size_t b = 0; b < prog.size(); ++b) {
        const std::string &e = prog[b];
        size_t comma = e.find(',');
        if (comma == std::string::npos) {
            fn(R(bar0 + int(b)), 16, chord(e));
        } else {
            fn(R(bar0 + int(b)), 8, chord(e.substr(0, comma)));
            fn(R(bar0 + int(b), 8), 8, chord(e.substr(comma + 1)));
        }
    }
}

// Pitch of a pitch class in a register: lowest note >= lo.
int inRegister(int pc, int lo) { return lo + ((pc - lo) % 12 + 12) % 12; }

// Pads: three voices, voice-led from chord to chord; a voice that keeps its
// pitch is not struck again, so common tones ring through the change.
struct PadState {
    std::array<int, 3> notes{{-1, -1, -1}};
    int ins = 0;
} pad;

std::array<int, 3> voiceChord(const Chord &c, const std::array<int, 3> &prev, int lo, int hi)
{
    std::vector<int> pcs;
    std::vector<int> iv = c.iv;
    if (iv.size() > 3) iv.erase(iv.begin());   // the bass has the root
    for (int v : iv) pcs.push_back((c.root + v) % 12);
    std::array<int, 3> best{{0, 0, 0}};
    double bestCost = 1e9;
    for (int a = lo; a <= hi; ++a) {
        if (a % 12 != pcs[0]) continue;
        for (int b = lo; b <= hi; ++b) {
            if (b % 12 != pcs[1] || b == a) continue;
            for (int d = lo; d <= hi; ++d) {
                if (d % 12 != pcs[2] || d == a || d == b) continue;
                std::array<int, 3> v{{a, b, d}};
                std::sort(v.begin(), v.end());
                double cost = 0;
                if (prev[0] < 0) {
                    cost = std::abs(v[1] - (lo + hi) / 2);
                } else {
                    for (int k = 0; k < 3; ++k) cost += std::abs(v[size_t(k)] - prev[size_t(k)]);
                }
                int spread = v[2] - v[0];
                if (spread > 12) cost += (spread - 12) * 1.5;
                // Seconds sound muddy low down: a semitone almost never, a tone rarely.
                for (int k = 0; k < 2; ++k) {
                    int gap = v[size_t(k + 1)] - v[size_t(k)];
                    if (gap == 1) cost += 12;
                    else if (gap == 2) cost += 3;
                }
                if (cost < bestCost) { bestCost = cost; best = v; }
            }
        }
    }
    if (bestCost >= 1e9) die("cannot voice chord");
    return best;
}

void pads(int bar0, const Prog &prog, int ins, int vol, int lo = 55, int hi = 76)
{
    forChords(bar0, prog, [&](int row, int, const Chord &c) {
        std::array<int, 3> v = voiceChord(c, pad.notes, lo, hi);
        for (int k = 0; k < 3; ++k) {
            if (pad.ins != ins || v[size_t(k)] != pad.notes[size_t(k)])
                g.note(C_PAD1 + k, row, v[size_t(k)], ins + k, vol);
            else g.vol(C_PAD1 + k, row, vol);
        }
        pad.notes = v;
        pad.ins = ins;
    });
}

void padsOff(int row)
{
    for (int k = 0; k < 3; ++k) g.off(C_PAD1 + k, row);
    pad.ins = 0;
}

// Bass lines: one character per row, repeated each bar, following the
// chord roots (A1..G#2). r root, o octave, f fifth, b flat seventh below the
// octave, m minor third; lowercase notes are short (released on the next
// row), uppercase ones are held; '-' keeps the note, '.' leaves the row alone.
void bassLine(int ch, int bar0, const Prog &prog, const std::string &pat, int ins, int vol, int lowest = 33)
{
    forChords(bar0, prog, [&](int row, int rows, const Chord &c) {
        int root = inRegister(c.root, lowest);
        int off = (row - R(bar0)) % 16;
        for (int s = 0; s < rows; ++s) {
            char p = pat[size_t((off + s) % int(pat.size()))];
            int n;
            switch (std::tolower(p)) {
            case 'r': n = root; break;
            case 'o': n = root + 12; break;
            case 'f': n = root + 7; break;
            case 'b': n = root + 10; break;
            case 'm': n = root + 3; break;
            default: continue;
            }
            bool accent = std::isupper(p) != 0;
            g.note(ch, row + s, n, ins, accent ? vol : vol - 4);
            if (!accent) {
                char nx = pat[size_t((off + s + 1) % int(pat.size()))];
                if (nx == '.' && s + 1 < rows) g.off(ch, row + s + 1);
            }
        }
    });
}

// Arpeggios: one character per row, a digit picks a chord tone counted
// upwards from `base`; echoed three rows later on the echo channel.
void arps(int bar0, const Prog &prog, const std::string &pat, int base, int ins, int vol, int echoVol)
{
    forChords(bar0, prog, [&](int row, int rows, const Chord &c) {
        std::vector<int> tones;
        for (int n = base; tones.size() < 10; ++n)
            for (int v : c.iv)
                if (n % 12 == (c.root + v) % 12) { tones.push_back(n); break; }
        int off = (row - R(bar0)) % 16;
        for (int s = 0; s < rows; ++s) {
            char p = pat[size_t((off + s) % int(pat.size()))];
            if (p < '0' || p > '9') continue;
            int n = tones[size_t(p - '0')];
            int v = vol - ((off + s) % 4 == 0 ? 0 : 4);
            g.note(C_ARP, row + s, n, ins, v);
            if (echoVol > 0) g.note(C_ARPE, row + s + 3, n, echoOf(ins), echoVol, true);
        }
    });
}

// Chip chords: a square wave with the tracker's arpeggio command running
// through the chord (root, third, fifth). 'x' strikes, '-' holds, '.' cuts.
void chipChords(int ch, int bar0, const Prog &prog, const std::string &rhythm, int base, int vol)
{
    forChords(bar0, prog, [&](int row, int rows, const Chord &c) {
        int root = inRegister(c.root, base);
        int p = (c.iv[1] << 4) | c.iv[2];
        int off = (row - R(bar0)) % 16;
        for (int s = 0; s < rows; ++s) {
            char r = rhythm[size_t((off + s) % int(rhythm.size()))];
            if (r == 'x') {
                g.note(ch, row + s, root, CHIP, vol);
                g.fx(ch, row + s, 'J', p);
            } else if (r == '-') {
                g.fx(ch, row + s, 'J', p);
            } else if (r == '.') {
                g.cut(ch, row + s);
            }
        }
    });
    // The square loops forever: stop it where the progression ends.
    g.cut(ch, R(bar0 + int(prog.size())));
}

// Melodies: tokens "NOTE:rows", "r:rows" for a rest, "-:rows" to extend the
// previous note. Prefix '/' glides into the note (tone portamento); suffix
// "*XY" plays the tracker arpeggio XY over the note. Bars may be separated
// with '|' for reading.
struct Tok {
    int note;                 // -1 rest, -2 tie
    int len;
    bool glide = false;
    int arp = 0;
};

std::vector<Tok> parseMelody(const std::string &text)
{
    std::vector<Tok> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '|' || text[i] == '\n')) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '|' && text[j] != '\n') ++j;
        std::string t = text.substr(i, j - i);
        i = j;
        Tok k{};
        if (t[0] == '/') { k.glide = true; t = t.substr(1); }
        size_t star = t.find('*');
        if (star != std::string::npos) {
            k.arp = int(std::strtol(t.c_str() + star + 1, nullptr, 16));
            t = t.substr(0, star);
        }
        size_t colon = t.find(':');
        if (colon == std::string::npos) die("melody token without length: " + t);
        std::string n = t.substr(0, colon);
        k.len = std::atoi(t.c_str() + colon + 1);
        if (k.len <= 0) die("bad length in " + t);
        k.note = n == "r" ? -1 : n == "-" ? -2 : nt(n);
        out.push_back(k);
    }
    return out;
}

struct Voice {
    int ch;
    int ins;
    int vol;
    int transpose = 0;
    int vibrato = 0x64;       // Hxy on long notes
    int vibDelay = 3;         // rows before the vibrato starts
    int glide = 0x18;         // Gxx speed
    int echoCh = -1;
    int echoDelay = 3;
    int echoVol = 0;
    bool soft = false;
};

void play(const Voice &v, int row0, const std::vector<Tok> &mel)
{
    int row = row0;
    int lastNote = -1;
    for (size_t i = 0; i < mel.size(); ++i) {
        const Tok &t = mel[i];
        int len = t.len;
        // Ties extend the note before them.
        while (i + 1 < mel.size() && mel[i + 1].note == -2) len += mel[++i].len;
        if (t.note == -2) { row += len; continue; }
        if (t.note == -1) {
            if (lastNote >= 0) g.off(v.ch, row, true);
            lastNote = -1;
            row += len;
            continue;
        }
        int n = t.note + v.transpose;
        if (t.glide && lastNote >= 0) {
            // No instrument: the note keeps sounding and slides to the new pitch.
            if (g.note(v.ch, row, n, 0, v.vol, v.soft)) {
                g.fx(v.ch, row, 'G', v.glide, v.soft);
                for (int r = 1; r < std::min(len, 4); ++r) g.fx(v.ch, row + r, 'G', 0, v.soft);
            }
        } else {
            g.note(v.ch, row, n, v.ins, v.vol, v.soft);
        }
        int firstFx = t.glide ? 4 : 1;
        if (t.arp) {
            for (int r = 0; r < len; ++r) g.fx(v.ch, row + r, 'J', t.arp, v.soft);
        } else if (len >= 6 && v.vibrato) {
            for (int r = std::max(firstFx, v.vibDelay); r < len; ++r) g.fx(v.ch, row + r, 'H', v.vibrato, true);
        }
        lastNote = n;
        row += len;
    }
    if (lastNote >= 0) g.off(v.ch, row, true);
    if (v.echoCh >= 0) {
        Voice e = v;
        e.ch = v.echoCh;
        e.ins = echoOf(v.ins);
        e.vol = v.echoVol;
        e.echoCh = -1;
        e.soft = true;
        play(e, row0 + v.echoDelay, mel);
    }
}

void play(const Voice &v, int row0, const std::string &mel) { play(v, row0, parseMelody(mel)); }

// Moves every note of a melody by `steps` degrees of a scale (pitch classes,
// ascending from the tonic); notes outside the scale move with the scale
// tone just below them. Used for harmony lines in thirds.
std::vector<Tok> diatonic(const std::vector<Tok> &mel, int steps, const std::vector<int> &scale)
{
    std::vector<Tok> out = mel;
    const int n = int(scale.size());
    for (Tok &t : out) {
        if (t.note < 0) continue;
        int oct = t.note / 12, pc = t.note % 12;
        int deg = -1, bestDist = 99;
        for (int d = 0; d < n; ++d) {
            int dist = (pc - scale[size_t(d)] + 12) % 12;
            if (dist < bestDist) { bestDist = dist; deg = d; }
        }
        int base = oct * 12 + scale[size_t(deg)];
        int d2 = deg + steps;
        int octShift = 0;
        while (d2 < 0) { d2 += n; --octShift; }
        while (d2 >= n) { d2 -= n; ++octShift; }
        int target = (oct + octShift) * 12 + scale[size_t(d2)];
        // Keep the target on the correct side of the source.
        while (steps < 0 && target >= base) target -= 12;
        while (steps > 0 && target <= base) target += 12;
        while (steps < 0 && base - target > 12) target += 12;
        t.note = target;
    }
    return out;
}

// A second voice under a melody: each note gets the highest tone of the
// chord sounding at that moment that lies a third to a sixth below it; notes
// with no such chord tone take the scale's third below.
std::vector<Tok> harmonyBelow(const std::vector<Tok> &mel, int bar0, const Prog &prog, const std::vector<int> &scale)
{
    std::vector<Chord> chords;   // the chord on each row, from the progression
    forChords(bar0, prog, [&](int, int rows, const Chord &c) { chords.insert(chords.end(), size_t(rows), c); });
    std::vector<Tok> out = diatonic(mel, -2, scale);
    int row = 0;
    for (size_t i = 0; i < mel.size(); ++i) {
        const Tok &t = mel[i];
        if (t.note >= 0 && size_t(row) < chords.size()) {
            const Chord &c = chords[size_t(row)];
            for (int n = t.note - 3; n >= t.note - 9; --n) {
                bool tone = false;
                for (int v : c.iv) tone = tone || (n - c.root - v) % 12 == 0;
                if (tone) {
                    out[i].note = n;
                    break;
                }
            }
        }
        row += t.len;
    }
    return out;
}

// Drum lines: one character per row mapped to an instrument hit.
struct Hit {
    char c;
    int ins;
    int note;
    int vol;
    char fx = 0;
    int fxp = 0;
};

// Writing a line replaces whatever that channel had in the bar, so fills
// can be laid over a groove.
void drumLine(int ch, int bar, const std::string &pat, const std::vector<Hit> &kit, int volOffset = 0)
{
    for (int s = 0; s < 16; ++s) g.at(ch, R(bar) + s) = Cell{};
    for (int s = 0; s < int(pat.size()); ++s) {
        for (const Hit &h : kit) {
            if (h.c != pat[size_t(s)]) continue;
            g.note(ch, R(bar) + s, h.note, h.ins, h.vol + volOffset);
            if (h.fx) g.fx(ch, R(bar) + s, h.fx, h.fxp);
        }
    }
}

const std::vector<Hit> kKick = {{'X', KICK, 60, 64}, {'x', KICK, 60, 52}, {'o', KICK, 60, 36}};
const std::vector<Hit> kSnare = {{'S', SNARE, 60, 56}, {'s', SNARE, 60, 40}, {'g', SNARE, 60, 20},
                                 {'C', CLAP, 60, 52},  {'c', CLAP, 60, 36},  {'R', SNARE, 60, 58, 'Q', 0x03}};
const std::vector<Hit> kHat = {{'X', HATC, 60, 40}, {'x', HATC, 60, 30}, {'o', HATC, 60, 20},
                               {'O', HATO, 60, 30}, {'p', HATO, 60, 20}};
const std::vector<Hit> kPerc = {{'s', SHAKER, 60, 18}, {'S', SHAKER, 60, 28}, {'O', HATO, 60, 26},
                                {'h', TOM, 64, 38},    {'m', TOM, 59, 38},    {'l', TOM, 53, 40},
                                {'c', CLAP, 60, 34}};

void drums(int bar, int count, const std::string &kick, const std::string &snare, const std::string &hat,
           const std::string &perc, int volOffset = 0)
{
    for (int b = bar; b < bar + count; ++b) {
        if (!kick.empty()) drumLine(C_KICK, b, kick, kKick, volOffset);
        if (!snare.empty()) drumLine(C_SNARE, b, snare, kSnare, volOffset);
        if (!hat.empty()) drumLine(C_HAT, b, hat, kHat, volOffset);
        if (!perc.empty()) drumLine(C_PERC, b, perc, kPerc, volOffset);
    }
}

void crash(int row, int vol = 46) { g.note(C_CRASH, row, 60, CRASH, vol); }

// A reversed cymbal that swells into `row`.
void swell(int row, int vol = 40) { g.note(C_CRASH, row - 10, 60, REVCRASH, vol); }

// A noise riser over [a, b): slides upwards while it fades in, cut at b.
void riser(int a, int b, int v0, int v1, int slide = 0x04)
{
    g.note(C_FX, a, 48, NOISE, v0);
    for (int r = a + 1; r < b; ++r) g.fx(C_FX, r, 'F', slide);
    g.ramp(C_FX, a + 1, b, v0, v1);
    g.cut(C_FX, b);
}

// Snare roll over `bars` bars ending at `end`: eighths, then sixteenths,
// getting louder. (Retriggering a note restarts its voice in mid-swing,
// which clicks; every hit is a note of its own and lets the last one ring
// out.)
void snareRoll(int endBar, int bars, int v0, int v1)
{
    int a = R(endBar - bars), b = R(endBar);
    for (int r = a; r < b; ++r) {
        int pos = r - a, left = b - r;
        int v = v0 + (v1 - v0) * pos / std::max(1, b - a - 1);
        bool play = left <= 16 ? true : (pos % 2 == 0);
        if (bars == 1 && left > 8 && pos % 2 == 1) play = false;
        if (!play) continue;
        g.note(C_SNARE, r, 60, SNARE, v);
    }
}

// Clicks of someone typing at a terminal: bursts of keys with pauses.
void typing(Rng &rng, int a, int b, int density, int vmin, int vmax)
{
    int r = a;
    while (r < b) {
        int burst = rng.range(2, 2 + density);
        for (int k = 0; k < burst && r < b; ++k, ++r) {
            if (rng.range(0, 9) < 2) continue;
            g.note(C_PERC, r, rng.range(64, 76), rng.range(0, 1) ? CLICK : CLICK_R, rng.range(vmin, vmax));
        }
        r += rng.range(1, 7 - std::min(density, 5));
    }
}

// Scales for harmony lines.
const std::vector<int> kAMinor = {9, 11, 0, 2, 4, 5, 7};

// ---------------------------------------------------------------------------
// Themes

// Main theme over Am F C G Am F C E: a falling-and-rising hook (long,
// long, short, short, held) stated, sequenced a third higher over C, then
// varied with a leap in its second half and closed on the dominant.
const char *const kThemeA =
    "E5:3 D5:3 C5:2 D5:2 E5:6 | F5:3 E5:3 C5:2 A4:8 | G5:3 F5:3 E5:2 F5:2 G5:6 | D5:3 E5:3 D5:2 B4:8 |"
    "E5:3 D5:3 C5:2 D5:2 E5:4 A5:2 | C6:3 B5:3 A5:2 G5:2 A5:6 | G5:3 E5:3 C5:2 D5:2 E5:2 D5:4 |"
    "G#4:3 B4:3 D5:2 /E5:8";
// Its answer, climbing higher, over Am F C G Am F Dm E.
const char *const kThemeA2 =
    "A5:3 G5:3 E5:2 A5:4 C6:4 | A5:3 G5:3 F5:2 /C6:8 | E6:3 D6:3 C6:2 G5:6 C6:2 | B5:3 A5:3 G5:2 /D6:8 |"
    "E6:6 D6:2 C6:4 B5:4 | A5:6 C6:2 F6:4 E6:4 | D6:3 C6:3 A5:2 F5:4 D5:4 | E5:3 G#5:3 B5:2 /E6:8";
// Second theme, in running eighths, over F G Em Am Dm G C E.
const char *const kThemeB =
    "C5:2 F5:2 A5:2 C6:4 A5:2 G5:2 F5:2 | G5:2 D5:2 G5:2 B5:4 A5:2 G5:2 D5:2 | E5:2 G5:2 B5:2 E6:6 D6:2 B5:2 |"
    "C6:6 B5:2 A5:8 | A5:2 F5:2 D5:2 F5:2 A5:2 D6:4 C6:2 | B5:2 G5:2 D5:2 G5:2 B5:4 D6:4 |"
    "E6:4 D6:2 C6:2 G5:4 E5:4 | G#5:4 B5:4 E6:8";

const Prog kProgA = {"Am", "F", "C", "G", "Am", "F", "C", "E"};
const Prog kProgA2 = {"Am", "F", "C", "G", "Am", "F", "Dm", "E"};
const Prog kProgB = {"F", "G", "Em", "Am", "Dm", "G", "C", "E"};

// The same progressions a tone higher, for the finale in B minor.
Prog transposeProg(const Prog &p, int semis)
{
    static const char *names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    Prog out;
    for (const std::string &e : p) {
        std::string res;
        size_t start = 0;
        while (start <= e.size()) {
            size_t comma = e.find(',', start);
            std::string part = e.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            size_t i = 0;
            int pc = noteIndex(part, i);
            if (!res.empty()) res += ",";
            res += names[(pc + semis + 12) % 12] + part.substr(i);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        out.push_back(res);
    }
    return out;
}

// Standard grooves.
const char *const kFour = "X...X...X...X...";
const char *const kBackbeat = "....C.......C...";
const char *const kHats16 = "oxXxoxXxoxXxoxXx";
const char *const kHats8 = "x.X.x.X.x.X.x.X.";
const char *const kOpenOff = "..O...O...O...O.";

// ---------------------------------------------------------------------------
// Sections

void bootBar()
{
    // Power on: a low thump and the machine's beep.
    g.note(C_KICK, 0, 48, KICK, 40);
    g.note(C_FX, 0, nt("A5"), CHIP, 26);
    g.cut(C_FX, 3);
    // Memory check ticks, then the ready chime.
    const int ticks[] = {5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 6; ++i) g.note(C_PERC, ticks[i], 70 + (i % 3) * 2, CLICK, 18 + i);
    g.note(C_BELL, 12, nt("E6"), BELL, 22);
    g.note(C_ARPE, 14, nt("A6"), BELL, 12);
}

// The drums and the bass hold their breath for `rows` rows before `row`,
// so the hit that follows stands out.
void drumBreak(int row, int rows)
{
    if (rows <= 0) return;
    for (int ch : {int(C_KICK), int(C_SNARE), int(C_HAT), int(C_PERC), int(C_BASS), int(C_BASS2)})
        for (int r = row - rows; r < row; ++r)
            if (g.inside(r)) g.at(ch, r) = Cell{};
    g.off(C_BASS, row - rows);
    g.off(C_BASS2, row - rows);
}

// A cut of the picture: crash and kick on `row` after a beat's break.
void accent(int row, int crashVol, int kickVol, int breakRows = 4)
{
    drumBreak(row, breakRows);
    crash(row, crashVol);
    Cell &k = g.at(C_KICK, row);
    if (k.note >= 0 && k.note < 120) k.vol = kickVol;
    else g.note(C_KICK, row, 60, KICK, kickVol);
}

void intro()
{
    Rng rng(2024);
    // Bars 0-5: the terminal, up to the first logo. A drone fades in under
    // bursts of typing and the odd status blip; when the rows start to
    // flicker a reversed cymbal swells into the first logo.
    g.note(C_PAD1, R(0), nt("A3"), SOFTPAD, 2);
    g.note(C_PAD2, R(0), nt("E4"), SOFTPAD, 2);
    g.ramp(C_PAD1, R(0) + 1, R(6), 2, 24);
    g.ramp(C_PAD2, R(0) + 1, R(6), 2, 20);
    pad.notes = {{nt("A3"), nt("E4"), -1}};
    pad.ins = SOFTPAD;
    typing(rng, R(0, 2), R(5, 8), 4, 10, 22);
    const int blips[] = {R(1, 9), R(2, 3), R(2, 13), R(3, 6), R(4, 2), R(4, 10)};
    const char *blipNotes[] = {"E6", "A6", "G6", "C7", "E7", "A6"};
    for (int i = 0; i < 6; ++i) {
        g.note(C_FX, blips[i], nt(blipNotes[i]), CHIP, 10);
        g.fx(C_FX, blips[i], 'S', 0xC2);
    }
    g.note(C_BASS2, R(3), nt("A1"), SUB, 0);
    g.ramp(C_BASS2, R(3) + 1, R(6), 0, 30);
    g.note(C_BELL, R(3), nt("A5"), BELL, 18);
    g.note(C_BELL, R(4, 8), nt("E6"), BELL, 16);
    swell(R(6), 38);

    // Bars 6-9: the first logo. Slow chords and the bell motif with echo.
    accent(R(6), 40, 44, 0);
    Prog slow = {"Am", "Am", "Fmaj7", "Fmaj7", "C", "G", "Am", "E"};
    pads(6, Prog(slow.begin(), slow.begin() + 4), SOFTPAD, 28);
    g.off(C_BASS2, R(6));
    forChords(6, Prog(slow.begin(), slow.begin() + 4), [](int row, int, const Chord &c) {
        if ((row - R(6)) % 32 == 0) g.note(C_BASS2, row, inRegister(c.root, 28), SUB, 26);
    });
    play(Voice{C_BELL, BELL, 30, 0, 0, 3, 0x18, C_ARPE, 3, 13}, R(6),
         "A5:3 C6:3 E6:2 A6:8 | r:8 G6:4 E6:4 | F6:3 E6:3 C6:2 A5:8 | r:8 E6:4 C6:4");
    typing(rng, R(6), R(8), 2, 8, 14);
    // Bars 10-12: the word WITH. A heartbeat kick and a shaker.
    accent(R(10), 44, 52, 0);
    pads(10, {"C", "G", "E"}, SOFTPAD, 26);
    forChords(10, {"C", "G", "E"}, [](int row, int, const Chord &c) { g.note(C_BASS2, row, inRegister(c.root, 28), SUB, 26); });
    drums(10, 3, "x.......o.......", "", "", "s.s.S.s.s.s.S.s.", -6);
    play(Voice{C_BELL, BELL, 28, 0, 0, 3, 0x18, C_ARPE, 3, 12}, R(10), "G5:3 C6:3 E6:2 G6:8 | D6:8 B5:8 | G#5:8 B5:8");
    riser(R(12), R(12, 12), 4, 26, 0x05);

    // Bars 13-16: the second logo; the groove starts: kick, offbeat bass and
    // plucked arpeggios.
    Prog p13 = {"Am", "F", "C", "G"};
    accent(R(13), 44, 60);
    pads(13, p13, SOFTPAD, 24);
    g.off(C_BASS2, R(13));
    drums(13, 4, kFour, "", "..x...x...x...x.", "s.s.S.s.s.s.S.s.", -8);
    drumLine(C_SNARE, 16, "............gsgs", kSnare);
    bassLine(C_BASS, 13, p13, "..r...r...r...o.", BASS, 50);
    arps(13, p13, "0123432101234321", nt("E4"), PLUCK, 22, 10);
    // Bars 17-19: the word AND. The pads open up; sixteenth hats.
    Prog p17 = {"Am", "F", "G"};
    accent(R(17), 46, 62);
    g.note(C_BASS, R(17), nt("A1"), BASS, 60);
    pads(17, p17, PAD, 20);
    drums(17, 3, kFour, "", "o.x.o.x.o.x.o.xo", "s.s.S.s.s.s.S.s.", -6);
    drumLine(C_SNARE, 19, "........g.g.gsSS", kSnare);
    bassLine(C_BASS, 17, p17, ".rr..rr..rr..rro", BASS, 50);
    arps(17, p17, "0123432101234321", nt("E4"), PLUCK, 22, 10);

    // Bars 20-23: the third logo. Claps and a rolling bass.
    Prog p20 = {"Am", "F", "Dm", "E"};
    accent(R(20), 46, 62);
    pads(20, p20, PAD, 22);
    drums(20, 4, kFour, kBackbeat, kHats8, kOpenOff, -4);
    drumLine(C_SNARE, 23, "....C.......C.gs", kSnare);
    bassLine(C_BASS, 20, p20, ".rrr.rrr.rrr.rro", BASS, 50);
    arps(20, p20, "0123432101234321", nt("E4"), PLUCK, 24, 11);
    // Bars 24-26: the word PRESENT, and a first taste of the theme on the
    // reed over a lighter beat; a riser into the title.
    Prog p24 = {"Am", "F", "Dm,E"};
    accent(R(24), 40, 58);
    pads(24, p24, PAD, 22);
    drums(24, 2, "X.......X.......", "....c.......c...", kHats8, "", -6);
    drums(26, 1, "X.......X.......", "", kHats8, "", -6);
    bassLine(C_BASS, 24, p24, "R.....r.R.....r.", BASS, 50);
    play(Voice{C_LEAD2, REED, 38, 0, 0x44, 4, 0x18, C_ECHO, 3, 14}, R(24),
         "E5:3 D5:3 C5:2 D5:2 E5:6 | F5:3 E5:3 C5:2 A4:8 | D5:3 E5:3 F5:2 E5:4 D5:2 B4:2");
    riser(R(25), R(26, 15), 4, 32, 0x04);
    snareRoll(27, 1, 16, 50);

    // Bar 27: the title. Everything stops on one big chord.
    accent(R(27), 50, 62, 2);
    g.note(C_BASS, R(27), nt("A1"), BASS, 56);
    g.note(C_BASS2, R(27), nt("A1"), SUB, 34);
    g.off(C_BASS2, R(28));
    pads(27, {"Amadd9"}, PAD, 28);
    g.off(C_ARP, R(27));
    play(Voice{C_BELL, BELL, 30, 0, 0, 3, 0x18, C_ARPE, 3, 13}, R(27), "A5:4 E6:4 B6:8");
    // Bars 28-30: the run-up into the lights.
    pads(28, {"F", "Dm", "Gsus4,G"}, PAD, 28);
    bassLine(C_BASS, 28, {"F", "Dm", "G"}, "R.......R.......", BASS, 50);
    drums(28, 2, "X...X...X...X...", "", "..x...x...x...x.", "", -8);
    drums(30, 1, "X.X.X.X.X.X.X.X.", "", "", "", -4);
    snareRoll(31, 2, 18, 58);
    riser(R(29), R(30, 15), 6, 40, 0x05);
    // The pads fade over the last beat and stop before the lights' crash;
    // the bass is released.
    for (int k = 0; k < 3; ++k) {
        g.ramp(C_PAD1 + k, R(30, 12), R(30, 15), 28, 0);
        g.cut(C_PAD1 + k, R(30, 15));
    }
    pad.ins = 0;
    g.off(C_BASS, R(30, 15));
}

void lights()
{
    const int b0 = 31;
    crash(R(b0), 50);
    Prog intro = {"Am", "F", "C", "G"};
    Prog all = intro;
    all.insert(all.end(), kProgA.begin(), kProgA.end());
    all.insert(all.end(), kProgA2.begin(), kProgA2.end());
    // Bars 0-3: the groove alone, eighth hats and a plain offbeat bass.
    pads(b0, intro, PAD, 20);
    drums(b0, 4, kFour, kBackbeat, kHats8, "", -4);
    drumLine(C_SNARE, b0 + 3, "....C.......Cgsg", kSnare, -4);
    bassLine(C_BASS, b0, intro, "..r...r...r...o.", BASS, 56);
    // Bars 4-11: the main theme over the full groove and the pluck arpeggio.
    crash(R(b0 + 4), 46);
    pads(b0 + 4, kProgA, PAD, 22);
    drums(b0 + 4, 8, kFour, kBackbeat, kHats16, kOpenOff);
    bassLine(C_BASS, b0 + 4, kProgA, "..r...r...r...o.", BASS, 58);
    arps(b0 + 4, kProgA, "0123432101234321", nt("E4"), PLUCK, 22, 10);
    play(Voice{C_LEAD, LEAD, 44, 0, 0x64, 3, 0x18, C_ECHO, 3, 18}, R(b0 + 4), kThemeA);
    drumLine(C_SNARE, b0 + 11, "....C...g.s.SsSS", kSnare);
    // Bars 12-15: the answer starts in a breakdown: the beat drops out, the
    // pads swell, a held sub and the reed's countermelody; then the kick
    // returns and a snare roll builds back up.
    crash(R(b0 + 12), 30);
    pads(b0 + 12, Prog(kProgA2.begin(), kProgA2.begin() + 4), PAD, 18);
    g.off(C_BASS, R(b0 + 12));
    forChords(b0 + 12, Prog(kProgA2.begin(), kProgA2.begin() + 4),
              [](int row, int, const Chord &c) { g.note(C_BASS2, row, inRegister(c.root, 28), SUB, 18); });
    g.off(C_BASS2, R(b0 + 16));
    drums(b0 + 12, 2, "", "", "....x.......x...", "s.s.S.s.s.s.S.s.", -12);
    drums(b0 + 14, 1, "X.......X.......", "", "..x...x...x...x.", "", -10);
    drums(b0 + 15, 1, "X...X...X...X...", "", "x.x.x.x.x.x.x.x.", "", -6);
    snareRoll(b0 + 16, 1, 16, 50);
    riser(R(b0 + 14), R(b0 + 15, 15), 4, 34, 0x04);
    play(Voice{C_LEAD, LEAD, 42, 0, 0x64, 3, 0x18, C_ECHO, 3, 16}, R(b0 + 12), kThemeA2);
    // The lead starts the answer softly and grows with the build.
    for (int ch : {C_LEAD, C_ECHO})
        for (int r = R(b0 + 12); r < R(b0 + 16); ++r) {
            Cell &c = g.at(ch, r);
            if (c.vol >= 0) c.vol = c.vol * (26 + 16 * (r - R(b0 + 12)) / 64) / 42;
        }
    play(Voice{C_LEAD2, REED, 24, -12, 0x44, 4, 0x18, -1, 3, 0}, R(b0 + 12),
         "E5:16 | F5:8 E5:8 | E5:8 G5:8 | D5:16");
    // Bars 16-19: everything back, chip chords sparkling above.
    crash(R(b0 + 16), 50);
    pads(b0 + 16, Prog(kProgA2.begin() + 4, kProgA2.end()), PAD, 22);
    drums(b0 + 16, 4, kFour, kBackbeat, kHats16, kOpenOff, 2);
    bassLine(C_BASS, b0 + 16, Prog(kProgA2.begin() + 4, kProgA2.end()), ".rrr.rrr.rro.rrr", BASS, 58);
    chipChords(C_BELL, b0 + 16, Prog(kProgA2.begin() + 4, kProgA2.end()), "x-.x-.x-x-.x-.x-", nt("A5"), 14);
    arps(b0 + 16, Prog(kProgA2.begin() + 4, kProgA2.end()), "0123432101234321", nt("E4"), PLUCK, 20, 9);
    drumLine(C_SNARE, b0 + 19, "....C...SsSsSSSS", kSnare, 2);
    swell(R(b0 + 20), 38);
}

// Plays bars [from, to) of a melody (bars of 16 rows) at `row0`.
std::vector<Tok> melodyBars(const std::vector<Tok> &mel, int from, int to)
{
    std::vector<Tok> out;
    int row = 0;
    for (const Tok &t : mel) {
        const int a = std::max(row, from * 16), b = std::min(row + t.len, to * 16);
        if (a < b) {
            Tok k = t;
            k.len = b - a;
            if (a > row) k.note = -1;   // a note cut into by the start becomes a rest
            out.push_back(k);
        }
        row += t.len;
    }
    return out;
}

void scenes3d()
{
    // Five scenes of 10 s (five bars), each with its own foreground object:
    // every one starts on a crash after a beat's break, plays four bars of a
    // theme and turns round in a fifth.
    const int b0 = 51;
    const auto themeA2 = parseMelody(kThemeA2), themeB = parseMelody(kThemeB);
    // Torus: the second theme's first half on the reed over a broken beat,
    // glassy pads and a syncopated bass; bells answer.
    const Prog torus = {"F", "G", "Em", "Am", "Esus4,E"};
    crash(R(b0), 54);
    pads(b0, torus, SOFTPAD, 24);
    for (int b = b0; b < b0 + 5; ++b) {
        const bool fill = b % 4 == 2;
        drums(b, 1, fill ? "X.....X...X..X.." : "X.....X...X.....", "....S..g....S..g", "x.xxx.xxx.xxx.xO",
              fill ? "..........h.m.l." : "", -3);
    }
    bassLine(C_BASS, b0, torus, "R..r..o.R..r.o.r", BASS, 54);
    play(Voice{C_LEAD2, REED, 44, 0, 0x54, 3, 0x18, C_ECHO, 3, 16}, R(b0), melodyBars(themeB, 0, 4));
    play(Voice{C_BELL, BELL, 24, 0, 0, 3, 0x18, C_ARPE, 3, 10}, R(b0), "r:24 D6:8 r:24 E6:8 r:16 G#5:4 B5:4 E6:8");
    // Zol's logo: the answer on the saw lead, the reed a third to a sixth
    // below, four to the floor again.
    const Prog logo1 = {"Am", "F", "C", "G", "Gsus4,G"};
    accent(R(b0 + 5), 50, 62);
    pads(b0 + 5, logo1, PAD, 20);
    drums(b0 + 5, 5, kFour, "....S.......S...", kHats16, kOpenOff);
    drumLine(C_SNARE, b0 + 9, "....S...S.S.SSSS", kSnare);
    bassLine(C_BASS, b0 + 5, logo1, ".rro.rro.rro.rro", BASS, 56);
    {
        auto mel = melodyBars(themeA2, 0, 4);
        play(Voice{C_LEAD, LEAD, 42, 0, 0x64, 3, 0x18, C_ECHO, 3, 17}, R(b0 + 5), mel);
        play(Voice{C_LEAD2, REED, 32, 0, 0x64, 3, 0x18, -1, 3, 0}, R(b0 + 5),
             harmonyBelow(mel, b0 + 5, logo1, kAMinor));
    }
    arps(b0 + 5, logo1, "0123432101234321", nt("E4"), PLUCK, 20, 9);
    // Kalmeth's logo: the answer's second half, climbing; a half-time bar
    // to turn round.
    const Prog logo2 = {"Am", "F", "Dm", "E", "E"};
    accent(R(b0 + 10), 50, 62);
    pads(b0 + 10, logo2, PAD, 22);
    drums(b0 + 10, 4, kFour, "....S.......S...", kHats16, kOpenOff, 1);
    drums(b0 + 14, 1, "X.........X.....", "........S.......", "x.x.x.x.x.x.x.x.", "", -2);
    bassLine(C_BASS, b0 + 10, logo2, ".rrr.rrr.rro.rrr", BASS, 56);
    {
        auto mel = melodyBars(themeA2, 4, 8);
        play(Voice{C_LEAD, LEAD, 44, 0, 0x64, 3, 0x18, C_ECHO, 3, 17}, R(b0 + 10), mel);
        play(Voice{C_LEAD2, REED, 32, 0, 0x64, 3, 0x18, -1, 3, 0}, R(b0 + 10),
             harmonyBelow(mel, b0 + 10, logo2, kAMinor));
    }
    chipChords(C_BELL, b0 + 10, Prog(logo2.begin(), logo2.begin() + 4), "x-.x-.x-x-.x-.x-", nt("A5"), 14);
    // Ostrel's logo: the second theme on the saw lead with chip chords and
    // open hats.
    const Prog logo3 = {"F", "G", "Em", "Am", "Am"};
    accent(R(b0 + 15), 52, 62);
    pads(b0 + 15, logo3, PAD, 22);
    drums(b0 + 15, 5, kFour, "....S.......S...", kHats16, "", 1);
    drumLine(C_SNARE, b0 + 19, "....S.......SsSS", kSnare, 1);
    bassLine(C_BASS, b0 + 15, logo3, ".rro.rro.rro.rro", BASS, 58);
    play(Voice{C_LEAD, LEAD, 46, 0, 0x64, 3, 0x18, C_ECHO, 3, 18}, R(b0 + 15), melodyBars(themeB, 0, 4));
    chipChords(C_ARP, b0 + 15, logo3, "x-.x-.x-x-.x-.x-", nt("A5"), 14);
    for (int b = b0 + 15; b < b0 + 20; ++b) drumLine(C_PERC, b, "..O...O...O...O.", kPerc, 2);
    // Spiked ball: the loudest stretch, the theme's second half with the
    // reed below, toms; the fill into the blobs.
    const Prog ball = {"Dm", "G", "C", "E", "E"};
    accent(R(b0 + 20), 56, 64);
    pads(b0 + 20, ball, PAD, 24);
    drums(b0 + 20, 4, kFour, "....S.......S...", kHats16, "", 2);
    bassLine(C_BASS, b0 + 20, Prog(ball.begin(), ball.begin() + 4), ".rro.rro.rro.rro", BASS, 60);
    {
        auto mel = melodyBars(themeB, 4, 8);
        mel.push_back(Tok{-2, 16});
        play(Voice{C_LEAD, LEAD, 46, 0, 0x64, 3, 0x18, C_ECHO, 3, 18}, R(b0 + 20), mel);
        play(Voice{C_LEAD2, REED, 34, 0, 0x64, 3, 0x18, -1, 3, 0}, R(b0 + 20),
             harmonyBelow(mel, b0 + 20, ball, kAMinor));
    }
    arps(b0 + 20, Prog(ball.begin(), ball.begin() + 4), "0213243502132435", nt("E4"), PLUCK, 20, 9);
    for (int b = b0 + 20; b < b0 + 24; ++b)
        drumLine(C_PERC, b, (b % 2) ? "..O...O...O.h.m." : "..O...O...O...O.", kPerc, 2);
    // Fill into the blobs: tom run and a roll, the leads holding their last note.
    g.note(C_BASS, R(b0 + 24), nt("E2"), BASS, 56);
    g.note(C_KICK, R(b0 + 24), 60, KICK, 60);
    drumLine(C_PERC, b0 + 24, "hhhhmmmmlllll...", kPerc);
    drumLine(C_SNARE, b0 + 24, "........SsSsSSSS", kSnare);
}

void blobs()
{
    const int b0 = 76;
    Prog dream = {"Fmaj7", "Em7", "Dm7", "Esus4,E", "Fmaj7", "Em7", "Dm7", "Esus4,E"};
    // The drop: a soft crash, then only glassy pads, bells and a slow sub.
    crash(R(b0), 30);
    g.off(C_BASS, R(b0));
    pads(b0, dream, SOFTPAD, 16);
    pads(b0 + 8, {"Fmaj7", "G"}, PAD, 20);
    forChords(b0, dream, [](int row, int, const Chord &c) { g.note(C_BASS2, row, inRegister(c.root, 28), SUB, 16); });
    g.off(C_BASS2, R(b0 + 8));
    arps(b0 + 4, Prog(dream.begin() + 4, dream.end()), "0213243502132435", nt("E4"), PLUCK, 13, 7);
    play(Voice{C_BELL, BELL, 24, 0, 0, 3, 0x18, C_ARPE, 3, 10}, R(b0),
         "E6:8 C6:8 | B5:8 G5:4 B5:4 | A5:8 F5:4 A5:4 | A5:8 G#5:8 |"
         "E6:4 G6:4 A6:8 | G6:8 E6:4 D6:4 | F6:8 D6:4 C6:4 | B5:16");
    drums(b0, 4, "", "", "", "s.s.S.s.s.s.S.s.", -12);
    // Half-time beat in the second half.
    drums(b0 + 4, 4, "X.........X.....", "........C.......", "x.x.x.x.x.x.x.x.", "s.s.S.s.s.s.S.s.", -14);
    // Build into the landscape.
    g.off(C_ARP, R(b0 + 8));
    bassLine(C_BASS, b0 + 8, {"F", "G"}, "..r...r...r...r.", BASS, 52);
    drums(b0 + 8, 2, kFour, "", "..x...x...x...x.", "", -12);
    snareRoll(b0 + 10, 2, 12, 42);
    riser(R(b0 + 8), R(b0 + 9, 15), 4, 30, 0x05);
    play(Voice{C_BELL, BELL, 30, 0, 0, 3, 0x18, C_ARPE, 3, 12}, R(b0 + 8), "C6:8 A5:8 | B5:8 D6:8");
}

int channelVolume(int ch, int row);

void voxel()
{
    const int b0 = 86;
    Prog prog = {"C", "G", "Am", "F", "C", "G", "F", "G", "Am", "F", "G", "C", "Am", "B7"};
    crash(R(b0), 50);
    pads(b0, prog, PAD, 16, 55, 74);
    for (int b = 0; b < 12; ++b) {
        bool fill = b % 4 == 3;
        drums(b0 + b, 1, "X......X..X.....", fill ? "....S..g.g..SgSS" : "....S..g.g..S..g", "xoxoxoxoxoxoxoxo",
              "..s...s...s...O.", -4);
    }
    // Bars 8-9: the beat and the bass drop out under the tune, a shaker
    // keeps time, a riser brings the groove back.
    drums(b0 + 8, 2, "", "", "....x.......x...", "s.s.S.s.s.s.S.s.", -10);
    riser(R(b0 + 9), R(b0 + 9, 12), 4, 30, 0x05);
    drums(b0 + 12, 1, kFour, "....S.......S...", kHats16, "", -2);
    drums(b0 + 13, 1, "X.X.X.X.X.X.X.X.", "", "", "", -4);
    snareRoll(b0 + 14, 1, 24, 56);
    bassLine(C_BASS, b0, Prog(prog.begin(), prog.begin() + 8), "R.o.r.o.R.o.r.of", BASS, 54);
    g.off(C_BASS, R(b0 + 8));
    bassLine(C_BASS, b0 + 10, Prog(prog.begin() + 10, prog.begin() + 12), "R.o.r.o.R.o.r.of", BASS, 56);
    bassLine(C_BASS, b0 + 12, {"Am", "B7"}, "r.r.r.r.r.r.r.r.", BASS, 52);
    crash(R(b0 + 4), 42);
    crash(R(b0 + 8), 30);
    accent(R(b0 + 10), 50, 62);
    // The scroller tune: a square-wave lead with echo.
    play(Voice{C_LEAD, CHIP, 26, 0, 0x34, 4, 0x18, C_ECHO, 3, 11}, R(b0),
         "E5:2 G5:2 C6:2 G5:2 E5:2 G5:2 C6:2 D6:2 | D6:4 B5:2 G5:2 D5:4 G5:4 |"
         "C6:2 B5:2 A5:2 E5:2 A5:4 C6:4 | A5:6 G5:2 F5:4 E5:2 F5:2 |"
         "G5:2 C6:2 E6:2 C6:2 G5:2 C6:2 E6:2 G6:2 | F6:4 D6:4 B5:4 G5:4 |"
         "A5:2 C6:2 F6:4 E6:2 D6:2 C6:4 | D6:4 B5:4 G5:4 D6:4 |"
         "E6:4 C6:2 A5:2 E5:4 A5:4 | F5:2 A5:2 C6:2 F6:2 E6:4 C6:4 |"
         "D6:2 E6:2 F6:2 D6:2 B5:4 G5:4 | C6:12*47 r:4 | A5:4 C6:4 E6:8 | D#6:8 B5:4 F#5:4");
    arps(b0, prog, "0.1.2.1.0.1.2.1.", nt("C5"), PLUCK, 16, 0);
    swell(R(b0 + 14), 38);
    // Everything steps back in the breakdown.
    for (int ch : {int(C_LEAD), int(C_ECHO), int(C_ARP), int(C_PAD1), int(C_PAD2), int(C_PAD3)}) {
        for (int r = R(b0 + 8); r < R(b0 + 10); ++r) {
            Cell &c = g.at(ch, r);
            if (c.vol >= 0) c.vol = c.vol * 5 / 8;
            else if (r == R(b0 + 8)) c.vol = channelVolume(ch, r) * 5 / 8;
        }
        if (g.at(ch, R(b0 + 10)).vol < 0) g.at(ch, R(b0 + 10)).vol = channelVolume(ch, R(b0 + 8) - 1);
    }
}

void fractals()
{
    const int b0 = 100;
    Prog prog = {"Em", "C", "D", "Em", "Em", "C", "D", "B", "Am", "C", "D", "Em", "Am", "C", "B7", "B7"};
    crash(R(b0), 50);
    padsOff(R(b0));
    // Acid bass: sixteenths with slides; the filter opens over the section
    // by starting the sample less far in.
    const char *pat = "RrOr.rFrRbOrMrFo";
    const char *slides = "..s.....s.s...s.";
    forChords(b0, prog, [&](int row, int, const Chord &c) {
        int bar = (row - R(b0)) / 16;
        // Offsets in cycles of the sweep (48, 32, 16), in the command's
        // units of 256 sample points.
        int offs = (bar < 4 ? 48 : bar < 8 ? 32 : 16) * kAcidPeriod / 256;
        int root = inRegister(c.root, 33);
        bool minor = c.iv[1] == 3;
        for (int s = 0; s < 16; ++s) {
            char p = pat[s];
            if (p == '.') { g.off(C_BASS2, row + s); continue; }
            int n = root;
            switch (std::tolower(p)) {
            case 'o': n = root + 12; break;
            case 'f': n = root + 7; break;
            case 'b': n = root + 10; break;
            case 'm': n = root + (minor ? 3 : 4); break;
            default: break;
            }
            bool accent = std::isupper(p) != 0;
            if (slides[s] == 's') {
                g.note(C_BASS2, row + s, n, 0, accent ? 54 : 46);
                g.fx(C_BASS2, row + s, 'G', 0x60);
            } else {
                g.note(C_BASS2, row + s, n, ACID, accent ? 54 : 46);
                g.fx(C_BASS2, row + s, 'O', accent ? offs / 2 : offs);
            }
        }
    });
    drums(b0, 4, kFour, "", kHats8, "", -4);
    drums(b0 + 4, 4, kFour, "....C.......C...", kHats16, "", -2);
    drums(b0 + 8, 8, kFour, "....C.......C...", kHats16, "", 2);
    for (int b = b0 + 4; b < b0 + 16; ++b)
        drumLine(C_PERC, b, (b % 4 == 3) ? "..O...O...O.hmml" : "..O...O...O...O.", kPerc);
    pads(b0 + 4, Prog(prog.begin() + 4, prog.end()), SOFTPAD, 22, 52, 72);
    chipChords(C_BELL, b0 + 4, Prog(prog.begin() + 4, prog.end()), "x--x--x-x--x--x-", nt("E5"), 12);
    // Half way through, the picture flashes to grey and starts over: a
    // break, then the crash on the half bar.
    accent(R(b0 + 8, 8), 56, 64, 6);
    g.note(C_BASS, R(b0 + 8, 8), nt("E2"), BASS, 60);
    g.off(C_BASS, R(b0 + 9));
    play(Voice{C_LEAD2, REED, 46, 0, 0x64, 4, 0x10, C_ECHO, 3, 18}, R(b0 + 8),
         "E5:8 /A5:8 | G5:12 E5:4 | F#5:8 /A5:8 | B5:16");
    play(Voice{C_LEAD, LEAD, 42, 0, 0x64, 4, 0x10, C_ECHO, 3, 18}, R(b0 + 12),
         "C6:8 B5:4 A5:4 | G5:8 /E6:8 | D#6:12 C6:2 B5:2 | B5:16 | C#6:16");
    play(Voice{C_LEAD2, REED, 30, 0, 0x64, 4, 0x10, -1, 3, 0}, R(b0 + 12), "E5:8 D5:8 | E5:16 | F#5:16 | D#5:16");
    // Bar 116: the turn towards B minor.
    pads(b0 + 16, {"F#"}, PAD, 26);
    bassLine(C_BASS, b0 + 16, {"F#"}, "R.......r.r.r.r.", BASS, 56);
    g.off(C_BASS2, R(b0 + 16));
    g.note(C_KICK, R(b0 + 16), 60, KICK, 60);
    snareRoll(b0 + 17, 1, 26, 58);
    riser(R(b0 + 16), R(b0 + 16, 15), 8, 40, 0x08);
}

void fadeOut(int a, int b);

void finale()
{
    const int b0 = 117;
    const int up = 2;
    Prog a = transposeProg(kProgA, up), a2 = transposeProg(kProgA2, up), bb = transposeProg(kProgB, up);
    Prog all = a;
    all.insert(all.end(), a2.begin(), a2.end());
    all.insert(all.end(), bb.begin(), bb.end());
    crash(R(b0), 56);
    pads(b0, all, PAD, 22);
    // The theme comes back over a half-time beat; the full groove joins
    // half way through it.
    drums(b0, 4, "X.........X.....", "........C.......", kHats8, "", -2);
    drums(b0 + 4, 20, kFour, kBackbeat, kHats16, kOpenOff);
    crash(R(b0 + 4), 46);
    drumLine(C_SNARE, b0 + 7, "....C.......CgSS", kSnare);
    drumLine(C_SNARE, b0 + 15, "....C...SsSsSSSS", kSnare);
    bassLine(C_BASS, b0, a, "..r...r...r...o.", BASS, 58);
    bassLine(C_BASS, b0 + 8, a2, ".rrr.rrr.rro.rrr", BASS, 56);
    bassLine(C_BASS, b0 + 16, bb, ".rro.rro.rro.rro", BASS, 58);
    arps(b0, all, "0123432101234321", nt("F#4"), PLUCK, 22, 10);
    Voice lead{C_LEAD, LEAD, 44, up, 0x64, 3, 0x18, C_ECHO, 3, 18};
    play(lead, R(b0), kThemeA);
    // The bell doubles the main theme an octave up.
    play(Voice{C_BELL, BELL, 16, up + 12, 0, 3, 0x18, -1, 3, 0}, R(b0), kThemeA);
    crash(R(b0 + 8), 48);
    play(lead, R(b0 + 8), kThemeA2);
    chipChords(C_BELL, b0 + 8, a2, "x-.x-.x-x-.x-.x-", nt("B5"), 12);
    crash(R(b0 + 16), 52);
    {
        auto mel = parseMelody(kThemeB);
        play(lead, R(b0 + 16), mel);
        auto harm = harmonyBelow(mel, b0 + 16, kProgB, kAMinor);
        play(Voice{C_LEAD2, REED, 34, up, 0x64, 3, 0x18, -1, 3, 0}, R(b0 + 16), harm);
    }
    for (int b = b0 + 16; b < b0 + 24; ++b)
        drumLine(C_PERC, b, (b % 2) ? "..O...O...O.h.m." : "..O...O...O...O.", kPerc);

    // Outro: the beat thins out while the theme returns softly.
    const int o = b0 + 24;
    Prog outro = {"Bm", "G", "D", "A", "G", "A", "F#sus4", "F#"};
    crash(R(o), 44);
    pads(o, outro, PAD, 24);
    drums(o, 4, kFour, kBackbeat, kHats8, "", -6);
    drums(o + 4, 2, "X.......X.......", "", "x.x.x.x.x.x.x.x.", "", -16);
    bassLine(C_BASS, o, Prog(outro.begin(), outro.begin() + 4), "..r...r...r...r.", BASS, 54);
    forChords(o + 4, Prog(outro.begin() + 4, outro.end()),
              [](int row, int, const Chord &c) { g.note(C_BASS2, row, inRegister(c.root, 28), SUB, 36); });
    Voice soft{C_LEAD2, REED, 38, up, 0x64, 3, 0x18, C_ECHO, 3, 15};
    play(soft, R(o),
         melodyBars(parseMelody(kThemeA), 0, 4));
    g.ramp(C_LEAD2, R(o) + 1, R(o + 4), 38, 28);
    arps(o, Prog(outro.begin(), outro.begin() + 4), "0123432101234321", nt("F#4"), PLUCK, 18, 9);
    play(Voice{C_BELL, BELL, 30, 0, 0, 3, 0x18, C_ARPE, 3, 12}, R(o + 4),
         "D6:8 B5:8 | C#6:8 E6:8 | F#6:16 | E6:8 C#6:8");
    snareRoll(o + 8, 1, 10, 40);

    // The last chord lands with the last credits and rings out.
    const int end = o + 8;
    crash(R(end), 56);
    g.note(C_KICK, R(end), 60, KICK, 64);
    g.note(C_BASS, R(end), nt("B1"), BASS, 44);
    g.off(C_BASS, R(end, 8));
    g.off(C_BASS2, R(end));
    g.note(C_BASS2, R(end) + 1, nt("B1"), SUB, 40);
    pads(end, {"Bmadd9"}, PAD, 34);
    play(Voice{C_LEAD, LEAD, 36, 0, 0x64, 4, 0x18, C_ECHO, 3, 14}, R(end), "F#5:3 B5:21");
    play(Voice{C_BELL, BELL, 30, 0, 0, 3, 0x18, -1, 3, 0}, R(end), "B4:2 F#5:2 C#6:2 D6:18");
    // Every voice fades on its own channel volume and is released, so the
    // piece ends in silence whatever the player's master volume. Nothing is
    // struck once the fade has begun.
    fadeOut(R(end, 8), R(end, 20));
}

// Timing. Mixers count each tick in whole output samples, rounding down:
// a tick lasts 2.5 s / tempo, so at tempo T it is floor(110250 / T) samples
// at 44.1 kHz and floor(55125 / T) at 22.05 kHz. Speed and tempo are set on
// every row where they change, and a row plays its own speed and tempo from
// its first tick. A bar is twelve rows of 5 ticks at tempo 100 (5510 and
// 2755 samples) and a last beat of 6 ticks at tempo 120, 120, 120 and 119
// (5508, 5508, 5508, 5556 and 2754, 2754, 2754, 2778): exactly 88200 and
// 44100 samples, while every row lasts 124.9 to 126.0 ms, so sixteenths stay
// even.
constexpr int kBootTempo = 125;
constexpr int kBootTickRows = 15;   // boot rows at tempo 125; the last is shorter

struct RowTiming {
    int speed, tempo;
};
constexpr RowTiming kBarTiming[16] = {{5, 100}, {5, 100}, {5, 100}, {5, 100}, {5, 100}, {5, 100},
                                      {5, 100}, {5, 100}, {5, 100}, {5, 100}, {5, 100}, {5, 100},
                                      {6, 120}, {6, 120}, {6, 120}, {6, 119}};

// Samples a row lasts in a mixer at `rate` (22050 or 44100 Hz).
int64_t rowSamples(const RowTiming &t, int rate) { return int64_t(t.speed) * (int64_t(rate) * 5 / 2 / t.tempo); }

void timing()
{
    for (int rate : {44100, 22050}) {
        int64_t bar = 0;
        for (const RowTiming &t : kBarTiming) bar += rowSamples(t, rate);
        if (bar != 2 * int64_t(rate)) die("a bar does not last 2 s");
    }
    // Boot bar: 1.75 s. Rows 0-14 take 86 ticks of 20 ms, row 15 three
    // ticks of 10 ms at tempo 250.
    for (int r = 0; r < kBootTickRows; ++r) conduct(r, 'A', (r % 4 == 3 || r == 14) ? 5 : 6);
    conduct(kBootTickRows, 'T', 2 * kBootTempo);
    conduct(kBootTickRows, 'A', 3);
    RowTiming cur{3, 2 * kBootTempo};
    for (int r = kBootRows; r < kRows; ++r) {
        const RowTiming &t = kBarTiming[(r - kBootRows) % 16];
        if (t.speed != cur.speed) conduct(r, 'A', t.speed);
        if (t.tempo != cur.tempo) conduct(r, 'T', t.tempo);
        cur = t;
    }
}

// Volume a channel plays at on `row`: the last volume set at or before it.
int channelVolume(int ch, int row)
{
    for (int r = row; r >= 0; --r) {
        const Cell &c = g.at(ch, r);
        if (c.vol >= 0) return c.vol;
        if (c.ins) return 64;
    }
    return 0;
}

// Fades every channel from its current volume to silence over [a, b), then
// releases and cuts whatever still sounds; nothing is struck after b.
void fadeOut(int a, int b)
{
    for (int ch = 0; ch < NCH; ++ch) {
        if (ch == C_COND || ch == C_COND2) continue;
        const int v = channelVolume(ch, a);
        // A channel whose last note was cut or released stays untouched: a
        // player may keep a cut voice running at volume 0, and raising the
        // channel's volume would bring it back.
        bool sounding = false;
        for (int r = a; r >= 0; --r) {
            const int n = g.at(ch, r).note;
            if (n == NOTE_NONE) continue;
            sounding = n < 120;
            break;
        }
        for (int r = a; r < b; ++r) sounding = sounding || (g.at(ch, r).note >= 0 && g.at(ch, r).note < 120);
        // Notes struck during the fade keep their own share of it.
        for (int r = a; r < b && sounding; ++r) {
            Cell &c = g.at(ch, r);
            const int ramp = v * (b - 1 - r) / std::max(1, b - 1 - a);
            c.vol = c.vol >= 0 && c.note >= 0 && c.note < 120 ? std::min(c.vol, ramp) : ramp;
        }
        for (int r = b; r < kRows; ++r) {
            Cell &c = g.at(ch, r);
            if (c.note >= 0 && c.note < 120) die("note after the final fade");
            c = Cell{};
        }
        g.at(ch, b).note = NOTE_OFF;
        g.at(ch, b).vol = 0;
        g.at(ch, std::min(kRows - 1, b + 2)).note = NOTE_CUT;
    }
}

void compose()
{
    bootBar();
    intro();
    lights();
    scenes3d();
    blobs();
    voxel();
    fractals();
    finale();
    if (std::getenv("ORV_MUSIC_HELD")) {
        // Development aid: every note held for more than 6 bars.
        for (int ch = 0; ch < NCH; ++ch) {
            int start = -1;
            for (int r = 0; r <= kRows; ++r) {
                const bool ev = r == kRows || g.at(ch, r).note != NOTE_NONE;
                if (!ev) continue;
                if (start >= 0 && r - start > 96)
                    std::fprintf(stderr, "channel %d: note at row %d held for %d rows\n", ch, start, r - start);
                start = (r < kRows && g.at(ch, r).note >= 0 && g.at(ch, r).note < 120) ? r : -1;
            }
        }
    }
    // The pads' second layer plays what the first plays.
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < 3; ++k) {
            Cell c = g.at(C_PAD1 + k, r);
            c.ins = c.ins ? secondLayer(c.ins) : 0;
            g.at(C_PADB1 + k, r) = c;
        }
    timing();
}

// ---------------------------------------------------------------------------
// Impulse Tracker writer

struct Writer {
    std::vector<uint8_t> b;
    size_t pos() const { return b.size(); }
    void u8(int v) { b.push_back(uint8_t(v)); }
    void u16(int v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(uint32_t v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); }
    void str(const std::string &s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? s[i] : 0);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
};

// Channels written to the file: all, or (for measuring one sound at a time)
// those listed in ORV_MUSIC_SOLO, e.g. "6,7"; the conductor always plays.
std::vector<bool> soloChannels()
{
    std::vector<bool> on(NCH, true);
    const char *solo = std::getenv("ORV_MUSIC_SOLO");
    if (!solo || !*solo) return on;
    std::fill(on.begin(), on.end(), false);
    on[C_COND] = on[C_COND2] = true;
    for (const char *p = solo; *p;) {
        char *end = nullptr;
        long ch = std::strtol(p, &end, 10);
        if (end == p) die("ORV_MUSIC_SOLO: channel numbers separated by commas");
        if (ch >= 0 && ch < NCH) on[size_t(ch)] = true;
        p = *end ? end + 1 : end;
    }
    return on;
}

std::vector<uint8_t> packPattern(int first, int rows)
{
    static const std::vector<bool> on = soloChannels();
    std::vector<uint8_t> d;
    for (int r = first; r < first + rows; ++r) {
        for (int ch = 0; ch < NCH; ++ch) {
            Cell c = g.at(ch, r);
            if (!on[size_t(ch)]) {
                // A muted channel keeps the speed and tempo it carries.
                if (c.fx != 'A' - 'A' + 1 && c.fx != 'T' - 'A' + 1) continue;
                c = Cell{NOTE_NONE, 0, -1, c.fx, c.fxp};
            }
            int mask = 0;
            if (c.note != NOTE_NONE) mask |= 1;
            if (c.ins) mask |= 2;
            if (c.vol >= 0) mask |= 4;
            if (c.fx) mask |= 8;
            if (!mask) continue;
            d.push_back(uint8_t((ch + 1) | 0x80));
            d.push_back(uint8_t(mask));
            if (mask & 1) d.push_back(uint8_t(c.note));
            if (mask & 2) d.push_back(uint8_t(c.ins));
            if (mask & 4) d.push_back(uint8_t(c.vol));
            if (mask & 8) { d.push_back(uint8_t(c.fx)); d.push_back(uint8_t(c.fxp)); }
        }
        d.push_back(0);
    }
    return d;
}

std::vector<uint8_t> writeModule(const std::vector<Sample> &samples, const std::vector<Instrument> &instruments)
{
    // Patterns: sections cut into 64-row blocks; identical blocks are shared.
    struct Pat { int rows; std::vector<uint8_t> data; };
    std::vector<Pat> pats;
    std::vector<int> orders;
    for (size_t s = 0; s + 1 < sizeof kSectionRows / sizeof kSectionRows[0]; ++s) {
        for (int r = kSectionRows[s]; r < kSectionRows[s + 1];) {
            // 64-row blocks; a short remainder joins the block before it,
            // since patterns are at least 32 rows long.
            int rows = std::min(64, kSectionRows[s + 1] - r);
            if (kSectionRows[s + 1] - r - rows < 32) rows = kSectionRows[s + 1] - r;
            if (rows < 32 || rows > 200) die("pattern length");
            std::vector<uint8_t> d = packPattern(r, rows);
            int idx = -1;
            for (size_t p = 0; p < pats.size(); ++p)
                if (pats[p].rows == rows && pats[p].data == d) idx = int(p);
            if (idx < 0) {
                idx = int(pats.size());
                pats.push_back({rows, d});
            }
            orders.push_back(idx);
            r += rows;
        }
    }
    if (pats.size() > 200) die("too many patterns");
    orders.push_back(255);

    const std::string message =
        "The Orvalith\r"
        "Synthesised and sequenced by gen_music.\r"
        "Boot, intro and logos / lights / 3D scenes / blobs /\r"
        "voxel landscape / fractals / twister and credits.";

    Writer w;
    w.str("IMPM", 4);
    w.str("The Orvalith", 26);
    w.u8(4);                              // row highlight: 4 rows a beat,
    w.u8(16);                             // 16 a bar
    w.u16(int(orders.size()));
    w.u16(int(instruments.size()));
    w.u16(int(samples.size()));
    w.u16(int(pats.size()));
    w.u16(0x0214);                        // created with / compatible with
    w.u16(0x0214);
    w.u16(0x01 | 0x04 | 0x08);            // stereo, instruments, linear slides
    w.u16(0x01);                          // song message attached
    // Global volume leaves headroom for mixers that add voices at full
    // scale; mixing volume (used by IT-style mixers only) brings those to a
    // similar loudness.
    w.u8(104);                            // global volume
    w.u8(64);                             // mixing volume
    w.u8(6);                              // initial speed and tempo
    w.u8(kBootTempo);
    w.u8(128);                            // panning separation
    w.u8(0);
    w.u16(int(message.size()) + 1);
    size_t msgPtr = w.pos();
    w.u32(0);
    w.u32(0);
    for (int ch = 0; ch < 64; ++ch) w.u8(ch < NCH ? kChannelPan[ch] : (32 | 128));
    for (int ch = 0; ch < 64; ++ch) w.u8(64);
    for (int o : orders) w.u8(o);
    size_t insPtrs = w.pos();
    w.zeros(4 * instruments.size());
    size_t smpPtrs = w.pos();
    w.zeros(4 * samples.size());
    size_t patPtrs = w.pos();
    w.zeros(4 * pats.size());

    w.put32(msgPtr, uint32_t(w.pos()));
    w.str(message, message.size() + 1);

    for (size_t i = 0; i < instruments.size(); ++i) {
        const Instrument &in = instruments[i];
        w.put32(insPtrs + 4 * i, uint32_t(w.pos()));
        size_t start = w.pos();
        w.str("IMPI", 4);
        w.zeros(12);                      // DOS file name
        w.u8(0);
        w.u8(in.nna);
        w.u8(0);                          // duplicate check off
        w.u8(0);
        w.u16(in.fadeout);
        w.u8(0);                          // pitch-pan separation
        w.u8(60);                         // pitch-pan centre
        w.u8(128);                        // instrument global volume
        w.u8(in.pan);                     // default pan, used
        w.u8(0);                          // no random volume
        w.u8(0);                          // no random panning
        w.u16(0x0214);
        w.u8(in.highSample ? 2 : 1);
        w.u8(0);
        w.str(in.name, 26);
        w.u8(0);                          // filter cutoff / resonance unused
        w.u8(0);
        w.u8(0);                          // MIDI channel, program, bank
        w.u8(0xFF);
        w.u16(0xFFFF);
        for (int n = 0; n < 120; ++n) {
            const int smp = in.highSample && n >= in.split ? in.highSample : in.sample;
            w.u8(std::min(119, n + 12 * samples[size_t(smp - 1)].octaves));
            w.u8(smp);
        }
        // Volume envelope, then unused panning and pitch envelopes.
        for (int e = 0; e < 3; ++e) {
            const Envelope *env = (e == 0 && !in.env.nodes.empty()) ? &in.env : nullptr;
            int flags = 0, count = 0, sus = 0;
            if (env) {
                flags = 1 | (env->sustain >= 0 ? 4 : 0);
                count = int(env->nodes.size());
                sus = std::max(0, env->sustain);
            }
            w.u8(flags);
            w.u8(count);
            w.u8(0);
            w.u8(0);
            w.u8(sus);
            w.u8(sus);
            for (int k = 0; k < 25; ++k) {
                if (env && k < count) {
                    w.u8(env->nodes[size_t(k)].second);
                    w.u16(env->nodes[size_t(k)].first);
                } else {
                    w.u8(0);
                    w.u16(0);
                }
            }
            w.u8(0);
        }
        w.zeros(4);
        if (w.pos() - start != 554) die("instrument header size");
    }

    std::vector<size_t> dataPtrField(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample &s = samples[i];
        w.put32(smpPtrs + 4 * i, uint32_t(w.pos()));
        w.str("IMPS", 4);
        w.zeros(12);
        w.u8(0);
        w.u8(64);                         // sample global volume
        w.u8(0x01 | (s.wide ? 0x02 : 0) | (s.loop ? 0x10 : 0));
        w.u8(64);                         // default volume
        w.str(s.name, 26);
        w.u8(0x01);                       // signed samples
        w.u8(32);                         // default pan, unused
        w.u32(uint32_t(s.pcm.size()));
        w.u32(s.loop ? s.loopBeg : 0);
        w.u32(s.loop ? s.loopEnd : 0);
        w.u32(s.c5speed);
        w.u32(0);
        w.u32(0);
        dataPtrField[i] = w.pos();
        w.u32(0);
        w.u8(0);                          // no auto-vibrato
        w.u8(0);
        w.u8(0);
        w.u8(0);
    }

    for (size_t p = 0; p < pats.size(); ++p) {
        w.put32(patPtrs + 4 * p, uint32_t(w.pos()));
        w.u16(int(pats[p].data.size()));
        w.u16(pats[p].rows);
        w.u32(0);
        w.b.insert(w.b.end(), pats[p].data.begin(), pats[p].data.end());
    }

    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample &s = samples[i];
        w.put32(dataPtrField[i], uint32_t(w.pos()));
        for (float v : s.pcm) {
            double x = std::clamp(double(v), -1.0, 1.0);
            if (s.wide) w.u16(int(std::lround(x * 32767.0)) & 0xFFFF);
            else w.u8(int(std::lround(x * 127.0)) & 0xFF);
        }
    }
    return w.b;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_music OUTPUT.it\n");
        return 2;
    }

    // Sample order matches the Ins enumeration, with the lead's high-range
    // sample after the lead.
    std::vector<Sample> samples = {makeKick(), makeSnare(),  makeClap(),    makeHat(false),     makeHat(true),
                                   makeCrash(), makeReverseCrash(), makeTom(), makeShaker(), makeNoise(),
                                   makeClick(), makeBass(),   makeSub(),     makeAcid(),         makePad(false),
                                   makeSoftPad(false), makeLead(false), makeLead(true), makeChip(), makePluck(),
                                   makeBell(), makePad(true), makeSoftPad(true), makeReed()};
    auto inst = [](const char *name, int pan, int sample, int nna, int fade, Envelope env) {
        Instrument in;
        in.name = name;
        in.pan = pan;
        in.sample = sample;
        in.nna = nna;
        in.fadeout = fade;
        in.env = std::move(env);
        return in;
    };
    const Envelope none;
    const Envelope noise{{{0, 64}, {2, 64}, {12, 0}}, 1};
    // Players change an envelope's level once a tick, in steps: releases
    // fall fast at first and then in ever smaller steps, so a note that
    // gives way to the next one (new note action: note off) leaves without
    // a click.
    const Envelope drum{{{0, 64}, {1, 64}, {3, 34}, {6, 10}, {9, 0}}, 1};
    const Envelope bass{{{0, 64}, {1, 64}, {2, 56}, {3, 46}, {5, 30}, {8, 12}, {12, 0}}, 1};
    const Envelope sub{{{0, 64}, {2, 64}, {5, 36}, {9, 12}, {14, 0}}, 1};
    const Envelope acid{{{0, 64}, {1, 64}, {2, 56}, {3, 46}, {5, 30}, {8, 12}, {12, 0}}, 1};
    const Envelope pad{{{0, 0}, {12, 64}, {70, 0}}, 1};
    const Envelope softPad{{{0, 0}, {30, 64}, {110, 0}}, 1};
    const Envelope lead{{{0, 64}, {8, 54}, {16, 0}}, 1};
    const Envelope chip{{{0, 64}, {1, 64}, {3, 0}}, 1};
    const Envelope reed{{{0, 0}, {3, 64}, {10, 50}, {20, 0}}, 2};
    std::vector<Instrument> instruments = {
        inst("Kick", 32, 1, 2, 0, drum),
        inst("Snare", 30, 2, 2, 0, drum),
        inst("Clap", 34, 3, 2, 0, drum),
        inst("Closed hat", 42, 4, 0, 0, none),
        inst("Open hat", 24, 5, 0, 0, none),
        inst("Crash", 36, 6, 0, 0, none),
        inst("Reverse crash", 28, 7, 0, 0, none),
        inst("Tom", 26, 8, 2, 0, drum),
        inst("Shaker", 44, 9, 0, 0, none),
        inst("Noise sweep", 32, 10, 0, 128, noise),
        inst("Key click L", 20, 11, 0, 0, none),
        inst("Key click R", 44, 11, 0, 0, none),
        inst("Bass", 32, 12, 2, 128, bass),
        inst("Sub bass", 32, 13, 2, 128, sub),
        inst("Acid bass", 32, 14, 2, 128, acid),
        inst("Warm pad L", 12, 15, 2, 128, pad),
        inst("Warm pad C", 32, 15, 2, 128, pad),
        inst("Warm pad R", 52, 15, 2, 128, pad),
        inst("Soft pad L", 12, 16, 2, 64, softPad),
        inst("Soft pad C", 32, 16, 2, 64, softPad),
        inst("Soft pad R", 52, 16, 2, 64, softPad),
        inst("Lead", 28, 17, 2, 128, lead),
        inst("Lead echo", 46, 17, 2, 128, lead),
        inst("Chip square", 34, 19, 0, 128, chip),
        inst("Chip echo", 50, 19, 0, 128, chip),
        inst("Pluck", 20, 20, 0, 0, none),
        inst("Pluck echo", 48, 20, 0, 0, none),
        inst("Bell", 40, 21, 1, 0, none),
        inst("Bell echo", 22, 21, 1, 0, none),
        inst("Warm pad B L", 52, 22, 2, 128, pad),
        inst("Warm pad B C", 32, 22, 2, 128, pad),
        inst("Warm pad B R", 12, 22, 2, 128, pad),
        inst("Soft pad B L", 52, 23, 2, 64, softPad),
        inst("Soft pad B C", 32, 23, 2, 64, softPad),
        inst("Soft pad B R", 12, 23, 2, 64, softPad),
        inst("Reed", 36, 24, 2, 128, reed),
        inst("Reed echo", 18, 24, 2, 128, reed),
    };
    for (int i : {LEAD, LEAD_ECHO}) {
        instruments[size_t(i - 1)].highSample = 18;
        instruments[size_t(i - 1)].split = 77;   // F5 and up use the high-range sample
    }
    if (int(instruments.size()) != INSTRUMENT_COUNT) die("instrument table");

    compose();
    std::vector<uint8_t> it = writeModule(samples, instruments);

    FILE *f = std::fopen(argv[1], "wb");
    if (!f) die(std::string("cannot write ") + argv[1]);
    bool ok = std::fwrite(it.data(), 1, it.size(), f) == it.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) die(std::string("write failed: ") + argv[1]);
    return 0;
}
