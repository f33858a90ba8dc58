// libFuzzer target for the module reader: a sequence of seeks, tells, reads,
// single-byte gets and end tests from the input, over data also taken from
// the input, checked against a model of the reader after every step; then the
// same data loaded as a module through the reader by libmikmod's Impulse
// Tracker loader, which must end with a module or a clean refusal.
//
//   fuzz_module_reader -max_total_time=600 corpus/module_reader
#include "fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zol_music.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

bool s_mikmod = false;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterLoader(&load_it);
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    s_mikmod = MikMod_Init("") == 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const size_t ops = in.ConsumeIntegralInRange<size_t>(0, 64);
    std::vector<uint8_t> script = in.ConsumeBytes<uint8_t>(ops * 10);
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    IncMikMod_PrepareMainMusicMREADER();
    g_pMainMusic = bytes.data();
    g_nMainMusicLength = (int)bytes.size();
    const long length = (long)bytes.size();
    long pos = 0; // the model
    FuzzInput s(script.data(), script.size());
    std::vector<uint8_t> buf;
    MREADER other = g_MainMusic; // a reader that is not the built-in one
    while (s.remaining_bytes() > 0) {
        const unsigned op = s.ConsumeIntegralInRange<unsigned>(0, 5);
        switch (op) {
        case 0: { // seek
            const long offset = s.ConsumeBool() ? s.ConsumeIntegralInRange<long>(-70000, 70000)
                                                : s.ConsumeIntegral<int32_t>();
            const int whence = s.ConsumeIntegralInRange<int>(-1, 3);
            const int r = MIKMOD_MEM_SEEK(&g_MainMusic, offset, whence);
            if (whence < 0 || whence > 2) {
                Check(r == 1);
            } else {
                Check(r == 0);
                long want = whence == 0 ? offset : (whence == 1 ? pos + offset : length + offset);
                pos = want > length ? length : (want < 0 ? 0 : want);
            }
            break;
        }
        case 1: // tell
            Check(MIKMOD_MEM_TELL(&g_MainMusic) == pos);
            break;
        case 2: { // read
            const size_t count = s.ConsumeIntegralInRange<size_t>(0, 70000);
            buf.assign(count + 1, 0xA5);
            const long n = (long)MIKMOD_MEM_READ(&g_MainMusic, buf.data(), count);
            const long want = (long)count < length - pos ? (long)count : length - pos;
            Check(n == want);
            Check(n == 0 || memcmp(buf.data(), bytes.data() + pos, (size_t)n) == 0);
            Check(buf[(size_t)n] == 0xA5 || (size_t)n < count); // nothing past what was read
            pos += n;
            break;
        }
        case 3: { // get
            const int c = MIKMOD_MEM_GET(&g_MainMusic);
            if (pos >= length) {
                Check(c == EOF);
            } else {
                Check(c == bytes[(size_t)pos]);
                if (pos + 1 < length)
                    pos++;
            }
            break;
        }
        case 4: // end
            Check(MIKMOD_MEM_EOF(&g_MainMusic) == (pos >= length));
            break;
        default: // a foreign reader is an empty source and moves nothing
            Check(MIKMOD_MEM_SEEK(&other, 5, 0) == 1);
            Check(MIKMOD_MEM_TELL(&other) == 0);
            Check(MIKMOD_MEM_READ(&other, buf.data(), 0) == 0);
            Check(MIKMOD_MEM_GET(&other) == 0);
            Check(MIKMOD_MEM_EOF(&other) == 1);
            break;
        }
        Check(g_nMainMusicPtr == pos && pos >= 0 && pos <= length);
    }

    if (s_mikmod) {
        IncMikMod_PrepareMainMusicMREADER();
        MODULE *m = Player_LoadGeneric(&g_MainMusic, 32, 0);
        if (m)
            Player_Free(m);
    }
    g_pMainMusic = nullptr;
    g_nMainMusicLength = 0;
    return 0;
}
