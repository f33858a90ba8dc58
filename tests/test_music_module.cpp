// The built-in soundtrack: a well-formed Impulse Tracker module that libmikmod
// loads from memory and plays, at the program's mixing rates, for the length
// of the demo and in step with the demo parts and the cuts inside them
// (counted in mixed samples), with even sixteenths, without clicks on the
// drums and bass, without clipping at the loudest volume, and ending in a
// clean fade to silence at any volume; openmpt123 agrees on its length.
#include <gtest/gtest.h>

#include <mikmod.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/music/orv_music_data.h"

namespace {

// The music starts 2.25 s into the demo and the demo ends at 305 s.
constexpr double kMusicStart = 2.25;
constexpr double kModuleSeconds = 305.0 - kMusicStart;
// Demo times at which a new demo part takes over the picture.
constexpr double kPartStarts[] = {66.0, 106.0, 156.0, 176.0, 204.0, 238.0};
// Demo times of the cuts inside the parts: the intro's terminal gives way to
// the first logo, then come the words and logos and the title; the 3D part
// changes its foreground object; the fractals flash to grey at their half.
constexpr double kCuts[] = {16.0, 24.0, 30.0, 38.0, 44.0, 52.0, 58.0, 116.0, 126.0, 136.0, 146.0, 221.0};
// After the boot bar (1.75 s of module time) the rows are sixteenths.
constexpr double kBootSeconds = 1.75;
// Module time at which the final fade begins: nothing is struck after it.
constexpr double kFadeStart = 300.75;

uint16_t u16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char *p) { return uint32_t(u16(p)) | (uint32_t(u16(p + 2)) << 16); }

TEST(MusicModule, EmbeddedDataIsAWellFormedImpulseTrackerModule)
{
    const unsigned char *d = g_MUSIC_MAIN;
    const size_t n = g_MUSIC_MAIN_SIZE;
    ASSERT_GT(n, 0xC0u);
    EXPECT_LT(n, 1000000u);
    ASSERT_EQ(0, std::memcmp(d, "IMPM", 4));

    const unsigned ordNum = u16(d + 0x20), insNum = u16(d + 0x22), smpNum = u16(d + 0x24), patNum = u16(d + 0x26);
    ASSERT_GT(ordNum, 1u);
    ASSERT_GT(smpNum, 0u);
    ASSERT_GT(patNum, 0u);
    ASSERT_LE(0xC0 + ordNum + 4u * (insNum + smpNum + patNum), n);
    EXPECT_TRUE(u16(d + 0x2C) & 0x04) << "instrument mode";

    // The order list names existing patterns and ends with the end marker.
    const unsigned char *orders = d + 0xC0;
    EXPECT_EQ(255, orders[ordNum - 1]);
    for (unsigned i = 0; i + 1 < ordNum; ++i) EXPECT_LT(orders[i], patNum) << "order " << i;

    const unsigned char *ptrs = orders + ordNum;
    for (unsigned i = 0; i < insNum; ++i) {
        uint32_t at = u32(ptrs + 4 * i);
        ASSERT_LE(at + 554, n) << "instrument " << i;
        EXPECT_EQ(0, std::memcmp(d + at, "IMPI", 4)) << "instrument " << i;
        EXPECT_LE(u16(d + at + 0x14), 128u) << "fadeout of instrument " << i;
        // Every note plays an existing sample.
        for (int k = 0; k < 120; ++k) {
            unsigned smp = d[at + 0x40 + 2 * k + 1];
            EXPECT_TRUE(smp >= 1 && smp <= smpNum) << "instrument " << i << " note " << k;
        }
    }
    for (unsigned i = 0; i < smpNum; ++i) {
        uint32_t at = u32(ptrs + 4 * (insNum + i));
        ASSERT_LE(at + 80, n) << "sample " << i;
        EXPECT_EQ(0, std::memcmp(d + at, "IMPS", 4)) << "sample " << i;
        const unsigned flags = d[at + 0x12];
        const uint32_t length = u32(d + at + 0x30), loopBeg = u32(d + at + 0x34), loopEnd = u32(d + at + 0x38);
        const uint32_t c5speed = u32(d + at + 0x3C), data = u32(d + at + 0x48);
        const uint32_t bytes = length * ((flags & 0x02) ? 2 : 1);
        EXPECT_TRUE(flags & 0x01) << "sample " << i << " has data";
        EXPECT_FALSE(flags & 0x08) << "sample " << i << " is stored uncompressed";
        EXPECT_GT(length, 0u);
        EXPECT_LE(uint64_t(data) + bytes, n) << "sample " << i;
        EXPECT_TRUE(c5speed > 0 && c5speed <= 0x7FFFF) << "sample " << i;   // libmikmod's limit
        if (flags & 0x10) {
            EXPECT_LT(loopBeg, loopEnd) << "sample " << i;
            EXPECT_LE(loopEnd, length) << "sample " << i;
        }
    }
    // Patterns stay within the file and within 32 channels and 32..200 rows;
    // no pattern changes the global volume, which belongs to the player's
    // volume control.
    for (unsigned i = 0; i < patNum; ++i) {
        uint32_t at = u32(ptrs + 4 * (insNum + smpNum + i));
        ASSERT_LE(at + 8, n) << "pattern " << i;
        const unsigned len = u16(d + at), rows = u16(d + at + 2);
        ASSERT_LE(at + 8 + len, n) << "pattern " << i;
        EXPECT_TRUE(rows >= 32 && rows <= 200) << "pattern " << i << " has " << rows << " rows";
        unsigned rowCount = 0;
        unsigned char mask[64] = {};
        for (const unsigned char *p = d + at + 8, *end = p + len; p < end;) {
            unsigned char cv = *p++;
            if (cv == 0) { ++rowCount; continue; }
            const int ch = (cv - 1) & 63;
            EXPECT_LT(ch, 32) << "pattern " << i;
            if (cv & 0x80) mask[ch] = *p++;
            p += ((mask[ch] & 1) ? 1 : 0) + ((mask[ch] & 2) ? 1 : 0) + ((mask[ch] & 4) ? 1 : 0);
            if (mask[ch] & 8) {
                EXPECT_TRUE(p[0] != 'V' - 'A' + 1 && p[0] != 'W' - 'A' + 1)
                    << "global volume command in pattern " << i << " row " << rowCount;
                p += 2;
            }
        }
        EXPECT_EQ(rows, rowCount) << "pattern " << i;
    }
}

// libmikmod reading the module straight from the embedded bytes.
struct MemReader {
    MREADER base;             // first, so a MREADER* is a MemReader*
    const unsigned char *data;
    long size;
    long pos;
};

int memSeek(MREADER *r, long offset, int whence)
{
    MemReader *m = reinterpret_cast<MemReader *>(r);
    long p = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : m->size + offset;
    if (p < 0 || p > m->size) return -1;
    m->pos = p;
    return 0;
}
long memTell(MREADER *r) { return reinterpret_cast<MemReader *>(r)->pos; }
BOOL memRead(MREADER *r, void *dest, size_t count)
{
    MemReader *m = reinterpret_cast<MemReader *>(r);
    size_t left = size_t(m->size - m->pos), k = count < left ? count : left;
    std::memcpy(dest, m->data + m->pos, k);
    m->pos += long(k);
    return k == count;
}
int memGet(MREADER *r)
{
    MemReader *m = reinterpret_cast<MemReader *>(r);
    return m->pos < m->size ? m->data[m->pos++] : EOF;
}
BOOL memEof(MREADER *r)
{
    MemReader *m = reinterpret_cast<MemReader *>(r);
    return m->pos >= m->size;
}

// The channels that play only drums (kick, snare, clap, tom) and bass
// instruments, found from the instrument names and the pattern data.
std::vector<int> drumAndBassChannels()
{
    const unsigned char *d = g_MUSIC_MAIN;
    const unsigned ordNum = u16(d + 0x20), insNum = u16(d + 0x22), smpNum = u16(d + 0x24), patNum = u16(d + 0x26);
    const unsigned char *ptrs = d + 0xC0 + ordNum;
    static const char *const kNames[] = {"Kick", "Snare", "Clap", "Tom", "Bass", "Sub bass", "Acid bass"};
    std::vector<bool> wanted(insNum + 1, false);
    for (unsigned i = 0; i < insNum; ++i) {
        const char *name = reinterpret_cast<const char *>(d + u32(ptrs + 4 * i) + 0x20);
        for (const char *w : kNames) wanted[i + 1] = wanted[i + 1] || std::strncmp(name, w, 26) == 0;
    }
    std::vector<int> plays(64, 0);   // 0 nothing, 1 only wanted instruments, 2 something else
    for (unsigned i = 0; i < patNum; ++i) {
        const uint32_t at = u32(ptrs + 4 * (insNum + smpNum + i));
        unsigned char mask[64] = {};
        for (const unsigned char *p = d + at + 8, *end = p + u16(d + at); p < end;) {
            const unsigned char cv = *p++;
            if (cv == 0) continue;
            const int ch = (cv - 1) & 63;
            if (cv & 0x80) mask[ch] = *p++;
            if (mask[ch] & 1) ++p;
            if (mask[ch] & 2) {
                const unsigned ins = *p++;
                const int kind = ins <= insNum && wanted[ins] ? 1 : 2;
                plays[size_t(ch)] = std::max(plays[size_t(ch)], kind);
            }
            p += ((mask[ch] & 4) ? 1 : 0) + ((mask[ch] & 8) ? 2 : 0);
        }
    }
    std::vector<int> out;
    for (int ch = 0; ch < 64; ++ch)
        if (plays[size_t(ch)] == 1) out.push_back(ch);
    return out;
}

// libmikmod playbacks of the whole module through the silent driver, mixed
// with VC_WriteBytes as the output drivers do: at the desktop's rate with the
// loudest volume and at the handheld's rate with the menu's default volume;
// optionally with only some channels heard.
struct Playback {
    int rate = 0, volume = 0;
    bool loaded = false;
    std::string error;
    int channels = 0;
    std::vector<int16_t> pcm;            // interleaved stereo
    std::vector<double> positionTimes;   // mixed frames / rate at each new order position
    std::vector<double> rowTimes;        // mixed frames / rate at each new row
    bool stopped = false;                // the song ended by itself

    double seconds() const { return double(pcm.size() / 2) / rate; }
    // RMS level in dBFS of the module time span [a, b).
    double rmsDb(double a, double b) const
    {
        size_t i0 = size_t(std::max(0.0, a) * rate) * 2, i1 = std::min(pcm.size(), size_t(b * rate) * 2);
        double sum = 0;
        for (size_t i = i0; i < i1; ++i) sum += double(pcm[i]) * pcm[i];
        return 10 * std::log10(sum / double(std::max<size_t>(1, i1 - i0)) / (32768.0 * 32768.0) + 1e-30);
    }
};

void play(Playback &s, int rate, int volume, const std::vector<int> &only = {})
{
    s.rate = rate;
    s.volume = volume;
    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterLoader(&load_it);
    md_device = UWORD(MikMod_DriverFromAlias("nosound"));
    md_mixfreq = UWORD(rate);
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    if (MikMod_Init("")) {
        s.error = std::string("MikMod_Init: ") + MikMod_strerror(MikMod_errno);
        return;
    }
    MemReader reader{{memSeek, memTell, memRead, memGet, memEof, 0, 0}, g_MUSIC_MAIN, long(g_MUSIC_MAIN_SIZE), 0};
    MODULE *mod = Player_LoadGeneric(&reader.base, 32, 0);
    if (!mod) {
        s.error = std::string("Player_LoadGeneric: ") + MikMod_strerror(MikMod_errno);
        MikMod_Exit();
        return;
    }
    s.loaded = true;
    s.channels = mod->numchn;
    mod->wrap = 0;
    Player_Start(mod);
    Player_SetVolume(SWORD(volume));
    if (!only.empty()) {
        Player_Mute(MUTE_INCLUSIVE, 0, mod->numchn - 1);
        for (int ch : only) Player_Unmute(ch);
    }
    // Blocks of 4 frames place each row change to within 0.2 ms.
    std::vector<int16_t> buf(8);
    int lastPos = -1, lastRow = -1;
    const size_t maxFrames = size_t(rate) * size_t(kModuleSeconds + 20);
    s.pcm.reserve(size_t(rate) * size_t(kModuleSeconds + 1) * 2);
    while (Player_Active() && s.pcm.size() / 2 < maxFrames) {
        const double now = double(s.pcm.size() / 2) / rate;
        if (mod->sngpos != lastPos) s.positionTimes.push_back(now);
        if (mod->sngpos != lastPos || mod->patpos != lastRow) s.rowTimes.push_back(now);
        lastPos = mod->sngpos;
        lastRow = mod->patpos;
        ULONG bytes = VC_WriteBytes(reinterpret_cast<SBYTE *>(buf.data()), ULONG(buf.size() * 2));
        s.pcm.insert(s.pcm.end(), buf.begin(), buf.begin() + bytes / 2);
    }
    s.stopped = !Player_Active();
    Player_Stop();
    Player_Free(mod);
    MikMod_Exit();
}

class MikmodPlayback : public ::testing::TestWithParam<int> {
protected:
    // Desktop and handheld: the whole mix, then the drums and bass alone
    // (played on first use only).
    static Playback *s_runs;

    static void SetUpTestSuite()
    {
        s_runs = new Playback[4];
        play(s_runs[0], 44100, 128);
        play(s_runs[1], 22050, 64);
    }
    static void TearDownTestSuite()
    {
        delete[] s_runs;
        s_runs = nullptr;
    }
    const Playback &run() const { return s_runs[GetParam()]; }
    const Playback &drumsAndBass() const
    {
        Playback &p = s_runs[GetParam() + 2];
        const std::vector<int> stem = drumAndBassChannels();
        if (p.rate == 0 && !stem.empty()) play(p, run().rate, run().volume, stem);
        return p;
    }
    void SetUp() override { ASSERT_TRUE(run().loaded) << run().error; }
};
Playback *MikmodPlayback::s_runs = nullptr;

INSTANTIATE_TEST_SUITE_P(Rates, MikmodPlayback, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param ? "Handheld22050" : "Desktop44100"; });

TEST_P(MikmodPlayback, LoadsWithinTheChannelLimit)
{
    EXPECT_GE(run().channels, 8);
    EXPECT_LE(run().channels, 32);
}

// Counted in mixed samples, the song ends with the demo and every part's
// music begins where its picture does.
TEST_P(MikmodPlayback, SectionsChangeWhereTheDemoPartsChangeInMixedSamples)
{
    const Playback &s = run();
    EXPECT_TRUE(s.stopped) << "the song should end rather than loop";
    EXPECT_NEAR(kModuleSeconds, s.seconds(), 0.010);
    for (double part : kPartStarts) {
        const double t = part - kMusicStart;
        double nearest = 1e9;
        for (double p : s.positionTimes)
            if (std::fabs(p - t) < std::fabs(nearest - t)) nearest = p;
        EXPECT_NEAR(t, nearest, 0.010) << "no new pattern where the part at " << part << " s starts";
    }
}

TEST_P(MikmodPlayback, MixIsAudibleAndNeverClips)
{
    const Playback &s = run();
    int peak = 0;
    size_t clipped = 0;
    for (int16_t v : s.pcm) {
        peak = std::max(peak, std::abs(int(v)));
        if (v == 32767 || v == -32768) ++clipped;
    }
    EXPECT_EQ(0u, clipped);
    // The loudest volume uses the headroom; the default one is half of it.
    const int top = s.volume == 128 ? 32000 : 16000;
    EXPECT_LT(peak, top);
    EXPECT_GT(peak, top / 2);
    // No stretch of the song is silent until the final fade.
    for (double t = 0; t + 4 <= kModuleSeconds - 3; t += 4)
        EXPECT_GT(s.rmsDb(t, t + 4), -40.0 + 20 * std::log10(s.volume / 128.0)) << "at " << t << " s";
}

// Every voice is released and faded on its own channel: the last half second
// is digital silence, so whatever master volume the player has, nothing rings
// on when the song stops. Nothing comes back during the fade either (a voice
// silenced long before must stay so when channel volumes are ramped): from
// the quarter second before the fade on, the lows, mids and highs each get
// quieter with every quarter second.
TEST_P(MikmodPlayback, EndsInSilenceAfterAFade)
{
    const Playback &s = run();
    const size_t tail = size_t(0.4 * s.rate) * 2;
    ASSERT_GT(s.pcm.size(), tail);
    size_t loud = 0;
    for (size_t i = s.pcm.size() - tail; i < s.pcm.size(); ++i) loud += s.pcm[i] != 0;
    EXPECT_EQ(0u, loud) << "non-zero samples in the last 0.4 s";

    // Bands split by one-pole filters at 300 Hz and 5 kHz; energy per band
    // in quarter seconds.
    const double a1 = 1 - std::exp(-2 * M_PI * 300.0 / s.rate), a2 = 1 - std::exp(-2 * M_PI * 5000.0 / s.rate);
    double lp1[2] = {}, lp2[2] = {};
    const size_t block = size_t(s.rate / 4), first = size_t((kFadeStart - 0.25) * s.rate);
    std::vector<std::array<double, 3>> energy;
    for (size_t n = 0; n < s.pcm.size() / 2; ++n) {
        std::array<double, 3> e{};
        for (int c = 0; c < 2; ++c) {
            const double x = s.pcm[2 * n + size_t(c)] / 32768.0;
            lp1[c] += a1 * (x - lp1[c]);
            lp2[c] += a2 * (x - lp2[c]);
            e[0] += lp1[c] * lp1[c];
            e[1] += (lp2[c] - lp1[c]) * (lp2[c] - lp1[c]);
            e[2] += (x - lp2[c]) * (x - lp2[c]);
        }
        if (n < first) continue;
        if ((n - first) % block == 0) energy.push_back({});
        for (int k = 0; k < 3; ++k) energy.back()[size_t(k)] += e[size_t(k)];
    }
    ASSERT_GE(energy.size(), 6u);
    const char *const names[3] = {"lows", "mids", "highs"};
    const double floor = block * std::pow(10.0, -90 / 10.0);   // -90 dBFS: inaudible
    for (size_t w = 1; w < energy.size(); ++w)
        for (int k = 0; k < 3; ++k)
            if (energy[w][size_t(k)] > floor) {
                EXPECT_LT(10 * std::log10(energy[w][size_t(k)] / energy[w - 1][size_t(k)]), 0.5)
                    << names[k] << " grow in the fade at " << kFadeStart - 0.25 + 0.25 * double(w) << " s";
            }
}

// After the boot bar every row is a sixteenth of a 2 s bar: rows lie within
// 3 ms of each other in length, and every bar starts exactly on its time.
TEST_P(MikmodPlayback, RowsAreEvenSixteenthsOfExactBars)
{
    const Playback &s = run();
    std::vector<double> rows;
    for (double t : s.rowTimes)
        if (t > kBootSeconds - 0.001) rows.push_back(t);
    ASSERT_GT(rows.size(), 2000u);
    double shortest = 1e9, longest = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        shortest = std::min(shortest, rows[i] - rows[i - 1]);
        longest = std::max(longest, rows[i] - rows[i - 1]);
    }
    EXPECT_LT((longest - shortest) * 1000, 3.0) << "rows from " << shortest * 1000 << " to " << longest * 1000 << " ms";
    for (size_t i = 0; i < rows.size(); i += 16)
        ASSERT_NEAR(kBootSeconds + 2.0 * double(i / 16), rows[i], 0.0005) << "bar " << i / 16;
}

// Each cut inside a part falls on a row and is marked by the strongest onset
// of the mix within a second around it: the energy of the next 20 ms against
// the 30 ms before rises more within 10 ms of the cut than anywhere else
// (more than 30 ms away).
TEST_P(MikmodPlayback, CutsInsideThePartsFallOnAccents)
{
    const Playback &s = run();
    auto rise = [&](double t) { return s.rmsDb(t, t + 0.02) - s.rmsDb(t - 0.03, t); };
    for (double cut : kCuts) {
        const double t = cut - kMusicStart;
        double nearest = 1e9;
        for (double r : s.rowTimes)
            if (std::fabs(r - t) < std::fabs(nearest - t)) nearest = r;
        EXPECT_NEAR(t, nearest, 0.010) << "no row where the cut at " << cut << " s falls";
        double at = 0, around = -1e9;
        for (int ms = -1000; ms <= 1000; ++ms) {
            const double r = rise(t + ms / 1000.0);
            if (std::abs(ms) <= 10) at = std::max(at, r);
            else if (std::abs(ms) > 30) around = std::max(around, r);
        }
        EXPECT_GT(at, around) << "the cut at " << cut << " s";
    }
}

// The drums and the bass, heard alone, start and end their notes without a
// click: no step from one sample to the next is larger than 1/16 of full
// scale (at the loudest volume) while being four times the largest step of
// the millisecond before it.
TEST_P(MikmodPlayback, DrumsAndBassHaveNoClicks)
{
    const Playback &s = drumsAndBass();
    ASSERT_TRUE(s.loaded) << "no drum and bass channels found";
    const double threshold = 32768.0 / 16 * s.volume / 128;
    const size_t window = size_t(s.rate / 1000), frames = s.pcm.size() / 2;
    size_t clicks = 0;
    std::string where;
    for (int c = 0; c < 2; ++c)
        for (size_t n = window + 1; n < frames; ++n) {
            const double d = std::abs(s.pcm[2 * n + size_t(c)] - s.pcm[2 * (n - 1) + size_t(c)]);
            if (d < threshold) continue;
            double before = 0;
            for (size_t k = n - window; k < n; ++k)
                before = std::max(before, double(std::abs(s.pcm[2 * k + size_t(c)] - s.pcm[2 * (k - 1) + size_t(c)])));
            if (d <= 4 * before) continue;
            if (++clicks <= 8) where += " " + std::to_string(double(n) / s.rate);
        }
    EXPECT_EQ(0u, clicks) << "clicks at" << where << " s";
}

TEST_P(MikmodPlayback, LoudnessFollowsTheSections)
{
    const Playback &s = run();
    const double boot = s.rmsDb(0, 8);
    const double scenes3d = s.rmsDb(kPartStarts[1] - kMusicStart, kPartStarts[2] - kMusicStart);
    const double blobs = s.rmsDb(kPartStarts[2] - kMusicStart, kPartStarts[3] - kMusicStart);
    const double ending = s.rmsDb(kModuleSeconds - 3, s.seconds());
    EXPECT_LT(boot, scenes3d - 8) << "the boot-up start is quiet";
    EXPECT_LT(blobs, scenes3d - 4) << "the blobs are a breakdown";
    // The lights' answer starts in a breakdown and builds back up.
    const double lights = kPartStarts[0] - kMusicStart;
    const double breakdown = s.rmsDb(lights + 24, lights + 26), build = s.rmsDb(lights + 30, lights + 32);
    EXPECT_LT(breakdown, s.rmsDb(lights + 8, lights + 24) - 3) << "the lights' breakdown";
    EXPECT_GT(build, breakdown + 2) << "the build after it";
    EXPECT_LT(ending, scenes3d - 3) << "the ending fades";
}

TEST(MusicModule, OpenmptReportsTheDemoLength)
{
    const char *tool = "/usr/bin/openmpt123";
    if (access(tool, X_OK) != 0) GTEST_SKIP() << "openmpt123 is not installed";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvalith_music_" + std::to_string(getpid()) + ".it");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(g_MUSIC_MAIN), std::streamsize(g_MUSIC_MAIN_SIZE));
        ASSERT_TRUE(out.good());
    }
    std::string output;
    FILE *p = popen((std::string(tool) + " --info '" + file.string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, p);
    char line[512];
    while (std::fgets(line, sizeof line, p)) output += line;
    pclose(p);
    std::filesystem::remove(file);

    size_t at = output.find("Duration");
    ASSERT_NE(std::string::npos, at) << output;
    at = output.find(':', at);
    int minutes = 0;
    double secs = 0;
    ASSERT_EQ(2, std::sscanf(output.c_str() + at + 1, " %d:%lf", &minutes, &secs)) << output;
    EXPECT_NEAR(kModuleSeconds, minutes * 60 + secs, 1.0) << output;
}

}  // namespace
