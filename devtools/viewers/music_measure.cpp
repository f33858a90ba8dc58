// Plays an Impulse Tracker module through libmikmod's software mixer, the way
// the program plays the soundtrack (no interpolation, 16-bit stereo), and
// reports what came out, counted in mixed samples:
//
//   music_measure [-r RATE] [-v VOLUME] [-s CHANNELS] [-w OUT.wav] [MODULE.it]
//
// Without MODULE.it the built-in soundtrack is measured. Prints the time of
// every order change (frames mixed before it / RATE), the song's length, the
// peak and clipped samples, and the RMS level of every second. -w also writes
// the mix as a WAV file for sox; -s plays only the listed channels (counted
// from 0, separated by commas).
#include <mikmod.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/music/orv_music_data.h"

namespace {

struct MemReader {
    MREADER base;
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
    size_t left = size_t(m->size - m->pos), k = std::min(count, left);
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

void writeWav(const std::string &path, const std::vector<int16_t> &pcm, int rate)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char **argv)
{
    int rate = 44100, volume = 128;
    std::string wav, file, solo;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-r" && i + 1 < argc) rate = std::atoi(argv[++i]);
        else if (a == "-v" && i + 1 < argc) volume = std::atoi(argv[++i]);
        else if (a == "-w" && i + 1 < argc) wav = argv[++i];
        else if (a == "-s" && i + 1 < argc) solo = argv[++i];
        else if (!a.empty() && a[0] != '-') file = a;
        else {
            std::fprintf(stderr, "usage: music_measure [-r RATE] [-v VOLUME 0..128] [-s CHANNELS] [-w OUT.wav] [MODULE.it]\n");
            return 2;
        }
    }
    std::vector<unsigned char> data;
    if (file.empty()) {
        data.assign(g_MUSIC_MAIN, g_MUSIC_MAIN + g_MUSIC_MAIN_SIZE);
    } else {
        FILE *f = std::fopen(file.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }

    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterLoader(&load_it);
    md_device = UWORD(MikMod_DriverFromAlias("nosound"));
    md_mixfreq = UWORD(rate);
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    if (MikMod_Init("")) {
        std::fprintf(stderr, "MikMod_Init: %s\n", MikMod_strerror(MikMod_errno));
        return 1;
    }
    MemReader reader{{memSeek, memTell, memRead, memGet, memEof, 0, 0}, data.data(), long(data.size()), 0};
    MODULE *mod = Player_LoadGeneric(&reader.base, 32, 0);
    if (!mod) {
        std::fprintf(stderr, "Player_LoadGeneric: %s\n", MikMod_strerror(MikMod_errno));
        MikMod_Exit();
        return 1;
    }
    mod->wrap = 0;
    mod->loop = 0;
    Player_Start(mod);
    Player_SetVolume(SWORD(volume));
    if (!solo.empty()) {
        std::vector<bool> keep(size_t(mod->numchn), false);
        for (const char *p = solo.c_str(); *p;) {
            char *end = nullptr;
            long ch = std::strtol(p, &end, 10);
            if (end == p) break;
            if (ch >= 0 && ch < long(keep.size())) keep[size_t(ch)] = true;
            p = *end ? end + 1 : end;
        }
        for (int ch = 0; ch < mod->numchn; ++ch)
            if (!keep[size_t(ch)]) Player_Mute(ch);
    }

    // Small blocks, so that an order change is placed to within 16 frames.
    std::vector<int16_t> pcm, buf(32);
    int lastPos = -1;
    const size_t limit = size_t(rate) * 400;
    std::printf("rate %d volume %d, %d channels\n", rate, volume, mod->numchn);
    while (Player_Active() && pcm.size() / 2 < limit) {
        if (mod->sngpos != lastPos) {
            lastPos = mod->sngpos;
            std::printf("order %3d pattern %3d at %10.4f s (%zu frames)\n", lastPos, mod->positions[lastPos],
                        double(pcm.size() / 2) / rate, pcm.size() / 2);
        }
        ULONG bytes = VC_WriteBytes(reinterpret_cast<SBYTE *>(buf.data()), ULONG(buf.size() * 2));
        pcm.insert(pcm.end(), buf.begin(), buf.begin() + bytes / 2);
    }
    Player_Stop();
    Player_Free(mod);
    MikMod_Exit();

    const size_t frames = pcm.size() / 2;
    int peak = 0;
    size_t clipped = 0, peakAt = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const int v = pcm[i];
        if (std::abs(v) > peak) {
            peak = std::abs(v);
            peakAt = i / 2;
        }
        clipped += (v == 32767 || v == -32768) ? 1 : 0;
    }
    std::printf("length %.4f s (%zu frames), peak %d (%.2f dBFS) at %.3f s, %zu clipped samples\n",
                double(frames) / rate, frames, peak, 20 * std::log10(std::max(1, peak) / 32768.0),
                double(peakAt) / rate, clipped);
    // The loudest moment of every ten seconds, to see where the headroom goes.
    std::printf("peak per 10 s (dBFS):");
    for (size_t a = 0; a < frames; a += size_t(rate) * 10) {
        int p = 0;
        for (size_t i = a * 2; i < std::min(pcm.size(), (a + size_t(rate) * 10) * 2); ++i) p = std::max(p, std::abs(int(pcm[i])));
        std::printf(" %.1f", 20 * std::log10(std::max(1, p) / 32768.0));
    }
    std::printf("\n");
    std::printf("RMS per second (dBFS):\n");
    for (size_t s = 0; s * rate < frames; ++s) {
        double sum = 0;
        size_t a = s * size_t(rate) * 2, b = std::min(pcm.size(), (s + 1) * size_t(rate) * 2);
        for (size_t i = a; i < b; ++i) sum += double(pcm[i]) * pcm[i];
        double db = 10 * std::log10(sum / double(std::max<size_t>(1, b - a)) / (32768.0 * 32768.0) + 1e-30);
        std::printf("%4zu %7.1f%s", s, db, (s % 10 == 9) ? "\n" : "  ");
    }
    std::printf("\n");
    if (!wav.empty()) writeWav(wav, pcm, rate);
    return 0;
}
