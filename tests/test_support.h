// Shared fixtures of the test suites: a fresh low-level API over cleared
// video memory, and runs of the real program.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform_headless.h"
#include "zol_lowlevel.h"

// Starts the low-level API on a freshly reset headless platform, with the
// clock and capture settings of earlier runs cleared from the environment.
// Returns what ZOL_InitLowLevelAPI returns.
inline int StartHeadlessAPI(const char *name = "test")
{
    unsetenv("ORVALITH_CAPTURE");
    unsetenv("ORVALITH_CLOCK");
    Headless_Reset();
    return ZOL_InitLowLevelAPI(name);
}

// The low-level API initialised on the headless platform, video memory zeroed.
class VideoMemoryTest : public ::testing::Test {
protected:
    unsigned char *mem = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(StartHeadlessAPI(), 0);
        void *base = nullptr;
        ZOL_GetVideoBasePtr(&base);
        mem = (unsigned char *)base;
        memset(mem, 0, ZOL_VIDEO_MEM_SIZE);
    }
    void TearDown() override { ZOL_FreeLowLevelAPI(0); }
};

struct RunResult {
    int status;
    std::string out;
};

// Runs the real program in `dir` on SDL's dummy drivers, with extra
// environment assignments and arguments (both already shell-quoted); its
// standard error goes to `errFile`.
inline RunResult RunProgramIn(const std::filesystem::path &dir, const std::string &env, const std::string &args,
                              const std::string &errFile = "/dev/null")
{
    std::string cmd = "cd '" + dir.string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " '" ORV_EXE_PATH
                      "' " + args + " 2>'" + errFile + "'";
    RunResult r{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

#endif
