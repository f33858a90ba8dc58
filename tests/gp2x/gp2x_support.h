// Fixtures of the handheld tests: a fresh simulated machine, the backend
// started on it, and BMP files read back for comparisons.
#ifndef GP2X_SUPPORT_H
#define GP2X_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../bmp.h"
#include "../command.h"
#include "zol_lowLevelGP2X.h"
#include "zol_lowLevelGP2XSim.h"
#include "zol_lowlevel.h"

// A simulated handheld with the maker's firmware on the panel, the fixed
// clock, no capture; the backend is started in SetUp unless told otherwise.
class GP2XTest : public ::testing::Test {
protected:
    bool startBackend = true;
    void SetUp() override
    {
        for (const char *v : {"ORVALITH_CAPTURE", "ORVALITH_MODE", "ORVALITH_SIM_MODEL", "ORVALITH_SIM_VERSION",
                              "ORVALITH_SIM_FIRMWARE", "ORVALITH_SIM_BUTTONS", "ORVALITH_SIM_ROOT"})
            unsetenv(v);
        setenv("ORVALITH_CLOCK", "fixed", 1);
        GP2XSim_Reset();
        Prepare();
        if (startBackend) {
            ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
        }
    }
    void TearDown() override
    {
        if (GP2XSim_MemOpen())
            ZOL_FreeLowLevelAPI(0);
        GP2XSim_Reset(); // stops a second core the test left running
    }
    // Settings of the simulated machine before the backend starts.
    virtual void Prepare() {}
};

// Number of pixels that differ, and where the first one is.
inline int CountDifferences(const Image &a, const Image &b, int *firstX, int *firstY)
{
    if (a.w != b.w || a.h != b.h)
        return -1;
    int n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            const size_t at = ((size_t)y * a.w + x) * 3;
            if (a.px[at] != b.px[at] || a.px[at + 1] != b.px[at + 1] || a.px[at + 2] != b.px[at + 2]) {
                if (n++ == 0) {
                    *firstX = x;
                    *firstY = y;
                }
            }
        }
    return n;
}

inline int RunShell(const std::string &cmd) { return std::system(cmd.c_str()); }

#endif
