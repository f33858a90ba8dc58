// The channel to the second core (queue, thread, counters, done flag) and the
// coprocessor's light-surface command. The threaded cases also run under
// ThreadSanitizer (make tsan runs every DualCore and Coprocessor test).
#include <chrono>
#include <thread>
#include <vector>

#include "test_support.h"
#include "thread_cpu.h"
#include "zol_coproc_layout.h"
#include "zol_lowLevelWin.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to a second for a condition another thread makes true.
template <class F> bool Eventually(F f)
{
    auto end = Clock::now() + std::chrono::seconds(1);
    while (!f()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A fresh API with the coprocessor memory and video memory cleared; the
// coprocessor thread runs without pauses unless a test restores them.
class DualCoreTest : public VideoMemoryTest {
protected:
    unsigned *cp = nullptr;
    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        void *p = nullptr;
        ASSERT_EQ(ZOL_GetDualCoreMemPtr(&p), 0);
        cp = (unsigned *)p;
        ZOL_DualCoreSetPacing(0, 0);
    }
    void TearDown() override
    {
        ZOL_DualCoreStop();
        ZOL_DualCoreSetPacing(2, 5);
        VideoMemoryTest::TearDown();
    }
    unsigned *Words(unsigned byteOffset) { return (unsigned *)(mem + byteOffset); }
    // A 4x4 light image of type 0 with distinct words and full rows, one light
    // at (x, y) on an 8x6 surface 0.
    void SetUpSmallLight(int x, int y)
    {
        cp[ZOL_CP_SURF_WIDTH] = 8;
        cp[ZOL_CP_SURF_HEIGHT] = 6;
        cp[ZOL_CP_IMAGE_SIZE] = 4;
        cp[ZOL_CP_LIGHT_COUNT] = 1;
        cp[ZOL_CP_SURF_SELECT] = 0;
        cp[ZOL_CP_SLOTS_X(0)] = (unsigned)x;
        cp[ZOL_CP_SLOTS_Y(0)] = (unsigned)y;
        cp[ZOL_CP_SLOTS_TYPE(0)] = 0;
        for (unsigned i = 0; i < 16; i++)
            Words(ZOL_CP_IMAGE0)[i] = 1 + i;
        for (unsigned r = 0; r < 4; r++) {
            cp[ZOL_CP_RUN_START + r] = 0;
            cp[ZOL_CP_RUN_LENGTH + r] = 4;
        }
    }
};

TEST_F(DualCoreTest, QueueWrapsAfterThousandCommandsAndKeepsWorking)
{
    unsigned n = 0;
    EXPECT_EQ(ZOL_WaitArm940T(), 0); // empty queue: returns at once
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    for (unsigned i = 0; i < 1500; i++)
        ASSERT_EQ(ZOL_DualCoreSendCmd(7), 0); // unknown: only raises the done flag
    EXPECT_EQ(ZOL_WaitArm940T(), 0);
    EXPECT_EQ(g_dualCoreItemHdr->write.load(), 500u);
    EXPECT_EQ(g_dualCoreItemHdr->read.load(), 500u);
    EXPECT_EQ(g_dualCoreItemHdr->count.load(), 0u);
    ZOL_DualCoreGetSendCmdCount(&n);
    EXPECT_EQ(n, 1500u);
    ZOL_DualCoreGetCmdProcessedCount(&n);
    EXPECT_EQ(n, 1500u);
    EXPECT_EQ(ZOL_CP_GetDone(cp), 1u);
    EXPECT_EQ(Words(ZOL_CP_SURFACE0)[0], 0u);

    // A light-surface command in a slot reached after the wrap still runs.
    SetUpSmallLight(2, 2);
    ZOL_CP_SetDone(cp, 0);
    ASSERT_EQ(ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE), 0);
    EXPECT_EQ(ZOL_WaitArm940T(), 0);
    EXPECT_EQ(ZOL_CP_GetDone(cp), 1u);
    EXPECT_EQ(Words(ZOL_CP_SURFACE0)[0], 1u);
    EXPECT_EQ(Words(ZOL_CP_SURFACE0)[8 * 3 + 3], 16u);
}

TEST_F(DualCoreTest, FullQueueWaitsForTheCoprocessorAndStopNeverHangs)
{
    // Queued before the thread starts: they wait in the queue.
    for (unsigned i = 0; i < ZOL_CP_QUEUE_CAPACITY; i++)
        ASSERT_EQ(ZOL_DualCoreSendCmd(0), 0);
    EXPECT_EQ(g_dualCoreItemHdr->count.load(), 1000u);
    EXPECT_EQ(g_dualCoreItemHdr->write.load(), 0u);
    // Full and nobody to empty it: refused instead of waiting forever.
    EXPECT_EQ(ZOL_DualCoreSendCmd(0), ZOL_ERR_NOT_AVAILABLE);
    EXPECT_EQ(ZOL_WaitArm940T(), ZOL_ERR_NOT_AVAILABLE);

    ZOL_DualCoreSetPacing(2, 5); // the real pace: one command every 5 ms
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    ASSERT_EQ(ZOL_DualCoreSendCmd(0), 0); // waits until the thread took one
    unsigned processed = 0, sent = 0;
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    ZOL_DualCoreGetSendCmdCount(&sent);
    EXPECT_GE(processed, 1u);
    EXPECT_EQ(sent, 1001u);
    EXPECT_LE(g_dualCoreItemHdr->count.load(), 1000u);

    // Stopping with hundreds of commands queued leaves at once.
    auto t0 = Clock::now();
    ZOL_DualCoreStop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(ZOL_DualCoreThreadsRunning(), 0);
    EXPECT_GT(g_dualCoreItemHdr->count.load(), 900u);
}

TEST_F(DualCoreTest, TwoStartsLeaveOneThread)
{
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    EXPECT_TRUE(Eventually([] { return ZOL_DualCoreThreadsRunning() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ZOL_DualCoreThreadsRunning(), 1);
    for (unsigned i = 0; i < 50; i++)
        ZOL_DualCoreSendCmd(0);
    EXPECT_EQ(ZOL_WaitArm940T(), 0);
    unsigned processed = 0;
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    EXPECT_EQ(processed, 50u);
    ZOL_DualCoreStop();
    EXPECT_EQ(ZOL_DualCoreThreadsRunning(), 0);
    // Freeing the API with a thread running stops it too.
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    EXPECT_TRUE(Eventually([] { return ZOL_DualCoreThreadsRunning() == 1; }));
}

// The way the light-and-shadow part drives the coprocessor: clear the done
// flag, write the parameters, send, and read the surface once the flag is up.
// Everything the command wrote must be there when the flag reads 1.
TEST_F(DualCoreTest, SurfaceIsCompleteWhenDoneFlagRises)
{
    SetUpSmallLight(2, 2);
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    for (unsigned round = 1; round <= 300; round++) {
        const unsigned sel = round & 1;
        ZOL_CP_SetDone(cp, 0);
        cp[ZOL_CP_SURF_SELECT] = sel;
        cp[ZOL_CP_SLOTS_X(sel)] = 4;
        cp[ZOL_CP_SLOTS_Y(sel)] = 3;
        cp[ZOL_CP_SLOTS_TYPE(sel)] = 0;
        ASSERT_EQ(ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE), 0);
        while (ZOL_CP_GetDone(cp) == 0)
            std::this_thread::yield();
        const unsigned *s = Words(sel ? ZOL_CP_SURFACE1 : ZOL_CP_SURFACE0);
        const unsigned times = (round + sel) / 2; // rounds so far on this select
        ASSERT_EQ(s[8 * 1 + 2], 1u * times) << round;
        ASSERT_EQ(s[8 * 4 + 5], 16u * times) << round;
    }
    EXPECT_EQ(ZOL_WaitArm940T(), 0);
}

// ---- The light-surface command itself, run directly ----------------------------

class CoprocessorLightSurface : public DualCoreTest {};

// Where each image word lands, worked out pixel by pixel: the reference the
// row-run command must match for every position.
std::vector<unsigned> ReferenceSurface(int w, int h, int size, int x, int y, const unsigned *image,
                                       const std::vector<std::pair<int, int>> &runs)
{
    std::vector<unsigned> s(w * h, 0);
    for (int r = 0; r < size; r++)
        for (int col = runs[r].first; col < runs[r].first + runs[r].second && col < size; col++) {
            int sx = x - size / 2 + col, sy = y - size / 2 + r;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                s[sy * w + sx] += image[r * size + col];
        }
    return s;
}

TEST_F(CoprocessorLightSurface, ClipsOnAllSidesAndSkipsEmptyRows)
{
    const int w = 16, h = 12, size = 8;
    // Row runs of a small disc: an empty first row (start = size, length 0),
    // middle runs, and a row starting at 0.
    const std::vector<std::pair<int, int>> runs = {{8, 0}, {3, 2}, {2, 4}, {1, 6}, {0, 8}, {1, 6}, {2, 4}, {3, 2}};
    struct Case {
        const char *what;
        int x, y;
    } cases[] = {
        {"inside", 8, 6},         {"cut left", 1, 6},        {"cut right", 15, 6},     {"cut top", 8, 1},
        {"cut bottom", 8, 11},    {"top-left corner", 0, 0}, {"bottom-right", 16, 12}, {"off left", -4, 6},
        {"off right", 20, 6},     {"off top", 8, -4},        {"off bottom", 8, 16},    {"far off", -2000000000, 5},
        {"just in left", -3, 6}, {"just in bottom", 8, 15},
    };
    for (unsigned type = 0; type < 2; type++)
        for (const Case &c : cases) {
            memset(mem, 0, 0x200000);
            unsigned *image = Words(type ? ZOL_CP_IMAGE1 : ZOL_CP_IMAGE0);
            for (int i = 0; i < size * size; i++)
                image[i] = 0x100u * (type + 1) + i;
            cp[ZOL_CP_SURF_WIDTH] = w;
            cp[ZOL_CP_SURF_HEIGHT] = h;
            cp[ZOL_CP_IMAGE_SIZE] = size;
            cp[ZOL_CP_LIGHT_COUNT] = 1;
            cp[ZOL_CP_SURF_SELECT] = type; // select 1 uses surface 1 and its own slots
            cp[ZOL_CP_SLOTS_X(type)] = (unsigned)c.x;
            cp[ZOL_CP_SLOTS_Y(type)] = (unsigned)c.y;
            cp[ZOL_CP_SLOTS_TYPE(type)] = type ? 5 : 0;
            for (int r = 0; r < size; r++) {
                cp[ZOL_CP_RUN_START + r] = runs[r].first;
                cp[ZOL_CP_RUN_LENGTH + r] = runs[r].second;
            }
            ZOL_Arm940T_Main(ZOL_CP_CMD_LIGHT_SURFACE, cp, mem);
            const unsigned *surface = Words(type ? ZOL_CP_SURFACE1 : ZOL_CP_SURFACE0);
            std::vector<unsigned> want = ReferenceSurface(w, h, size, c.x, c.y, image, runs);
            std::vector<unsigned> got(surface, surface + w * h);
            EXPECT_EQ(got, want) << c.what << " type " << type;
            // Nothing beyond the surface, nothing on the other surface.
            EXPECT_EQ(surface[w * h], 0u) << c.what;
            EXPECT_EQ(Words(type ? ZOL_CP_SURFACE0 : ZOL_CP_SURFACE1)[0], 0u) << c.what;
            EXPECT_EQ(ZOL_CP_GetDone(cp), 1u);
        }
}

TEST_F(CoprocessorLightSurface, BadParametersStayInsideTheirMemory)
{
    SetUpSmallLight(2, 2);
    // Runs longer than the image, a start beyond it: clamped to the image row.
    cp[ZOL_CP_RUN_START + 0] = 2;
    cp[ZOL_CP_RUN_LENGTH + 0] = 0xFFFFFFF0u;
    cp[ZOL_CP_RUN_START + 1] = 900;
    cp[ZOL_CP_RUN_LENGTH + 1] = 3;
    DrawLightSurface940(cp, mem);
    const unsigned *s = Words(ZOL_CP_SURFACE0);
    EXPECT_EQ(s[2], 3u);
    EXPECT_EQ(s[3], 4u);
    EXPECT_EQ(s[4], 0u);
    EXPECT_EQ(s[8 + 0], 0u);

    // A surface too large for its room, or of zero size: nothing drawn.
    memset(mem + ZOL_CP_SURFACE0, 0, 0x70000);
    for (unsigned wh : {0u, 5000u, 0x80000000u}) {
        cp[ZOL_CP_SURF_WIDTH] = wh;
        cp[ZOL_CP_SURF_HEIGHT] = 400;
        DrawLightSurface940(cp, mem);
        EXPECT_EQ(s[0] | s[9], 0u) << wh;
    }
    // A light count beyond the 16 slots and an image size beyond the 192-row
    // tables are clamped: nothing lands past the 8x6 surface.
    cp[ZOL_CP_SURF_WIDTH] = 8;
    cp[ZOL_CP_SURF_HEIGHT] = 6;
    cp[ZOL_CP_LIGHT_COUNT] = 0xFFFFFFFFu;
    cp[ZOL_CP_IMAGE_SIZE] = 100000;
    for (unsigned r = 0; r < 192; r++) {
        cp[ZOL_CP_RUN_START + r] = 0;
        cp[ZOL_CP_RUN_LENGTH + r] = 192;
    }
    DrawLightSurface940(cp, mem);
    for (unsigned i = 8 * 6; i < 8 * 6 + 256; i++)
        ASSERT_EQ(s[i], 0u) << i;
}

// On the virtual clock the thread takes nothing before the frame ends: a
// command sent stays queued however long the frame lasts, the frame's end
// finds it done, and the idle thread sleeps (no measurable processor time).
TEST(DualCoreVirtualClock, CommandsRunAtTheFrameEndAndTheIdleThreadSleeps)
{
    unsigned *cp = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSecondCoreOnTheVirtualClock(&cp));

    const double before = OtherThreadsCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double idle = OtherThreadsCpuMs() - before;
    EXPECT_LT(idle, 10.0) << "ms of processor time of the idle thread in one second";

    for (int frame = 0; frame < 3; frame++) {
        ZOL_CP_SetDone(cp, 0);
        ASSERT_EQ(ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(ZOL_CP_GetDone(cp), 0u) << "taken before the frame ended";
        ZOL_WaitVSync();
        EXPECT_EQ(ZOL_CP_GetDone(cp), 1u);
    }
    unsigned processed = 0;
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    EXPECT_EQ(processed, 3u);
    ZOL_DualCoreStop();
    ZOL_FreeLowLevelAPI(0);
}

} // namespace
