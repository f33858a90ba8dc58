// Shared fixtures of the test suites: a fresh low-level API over cleared
// video memory, and runs of the real program.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command.h"
#include "platform_headless.h"
#include "zol_coproc_layout.h"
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

// The low-level API on the virtual clock with the emulated second core
// started and no lights set; *cp is the coprocessor memory.
inline void StartSecondCoreOnTheVirtualClock(unsigned **cp)
{
    Headless_Reset();
    setenv("ORVALITH_CLOCK", "fixed", 1);
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    unsetenv("ORVALITH_CLOCK");
    void *p = nullptr;
    ASSERT_EQ(ZOL_GetDualCoreMemPtr(&p), 0);
    *cp = (unsigned *)p;
    (*cp)[ZOL_CP_LIGHT_COUNT] = 0;
    ASSERT_EQ(ZOL_DualCoreStart(nullptr, 0), 0);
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
    r.status = RunCommand(cmd, &r.out);
    return r;
}

// The real program started as a terminal starts a job: in a process group of
// its own (its id is the program's), in `dir`, with extra environment
// settings; standard output and error go to `outFile`.
inline pid_t StartProgramJob(const std::filesystem::path &dir,
                             const std::vector<std::pair<std::string, std::string>> &env,
                             const std::filesystem::path &outFile)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0)
        _exit(126);
    for (const auto &e : env)
        setenv(e.first.c_str(), e.second.c_str(), 1);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    execl(ORV_EXE_PATH, ORV_EXE_PATH, (char *)0);
    _exit(127);
}

// Waits up to `seconds` for the job to end; kills its group when it does not.
// Returns its exit status, 128 + the signal that ended it, or -1 on timeout.
inline int WaitProgramJob(pid_t pid, double seconds)
{
    int st = 0;
    for (int i = 0; i < seconds * 100; i++) {
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

inline std::string ReadText(const std::filesystem::path &file)
{
    std::string text;
    if (FILE *f = fopen(file.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
    }
    return text;
}

#endif
