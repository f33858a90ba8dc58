// The handheld's word copies and fill (tools/wordcopy/wordcopy_arm920.S),
// built for ARMv4T and run under qemu-arm: every length from 0 to 300 bytes
// and each source and destination word offset within an 8-word block,
// compared with a plain word loop; nothing outside the whole words may
// change. Prints "ok N" (N cases) or the first case that differs, and ends
// with status 0 only when every case agreed.
#include <stdio.h>
#include <string.h>

#include "zol_basictools.h"

namespace {

const unsigned kGuard = 0xA5A5A5A5u;
unsigned s_src[128], s_dst[128], s_want[128];

void Fill(unsigned *words, unsigned n, unsigned seed)
{
    for (unsigned i = 0; i < n; i++)
        words[i] = seed * 2654435761u + i * 40503u;
}

} // namespace

int main()
{
    unsigned cases = 0;
    for (unsigned bytes = 0; bytes <= 300; bytes++) {
        for (unsigned so = 0; so < 8; so++) {
            for (unsigned dof = 0; dof < 8; dof++) {
                Fill(s_src, 128, bytes + so);
                for (unsigned i = 0; i < 128; i++)
                    s_dst[i] = s_want[i] = kGuard;
                for (unsigned i = 0; i < bytes / 4; i++)
                    s_want[dof + i] = s_src[so + i];
                ZOL_MEMORY_XFER_32BIT_FUNC(s_src + so, s_dst + dof, bytes);
                if (memcmp(s_dst, s_want, sizeof s_dst) != 0) {
                    printf("copy differs: %u bytes, source word %u, destination word %u\n", bytes, so, dof);
                    return 1;
                }
                cases++;
            }
            // The copy that refills its source: the same copy, and the
            // source's whole words copied become value.
            for (unsigned dof = 0; dof < 8; dof += 7) {
                static unsigned wantSrc[128];
                Fill(s_src, 128, bytes * 3 + so);
                memcpy(wantSrc, s_src, sizeof s_src);
                for (unsigned i = 0; i < 128; i++)
                    s_dst[i] = s_want[i] = kGuard;
                for (unsigned i = 0; i < bytes / 4; i++) {
                    s_want[dof + i] = s_src[so + i];
                    wantSrc[so + i] = 0x52BF52BFu;
                }
                ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(s_src + so, s_dst + dof, bytes, 0x52BF52BFu);
                if (memcmp(s_dst, s_want, sizeof s_dst) != 0 || memcmp(s_src, wantSrc, sizeof s_src) != 0) {
                    printf("copy and refill differs: %u bytes, source word %u, destination word %u\n", bytes, so, dof);
                    return 1;
                }
                cases++;
            }
            for (unsigned i = 0; i < 128; i++)
                s_dst[i] = s_want[i] = kGuard;
            const unsigned value = 0x12345678u ^ bytes;
            for (unsigned i = 0; i < bytes / 4; i++)
                s_want[so + i] = value;
            ZOL_FAST_MEMSET(s_dst + so, value, bytes);
            if (memcmp(s_dst, s_want, sizeof s_dst) != 0) {
                printf("fill differs: %u bytes, destination word %u\n", bytes, so);
                return 1;
            }
            cases++;
        }
    }
    printf("ok %u\n", cases);
    return 0;
}
