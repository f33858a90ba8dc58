// The shell: command line, the timeline table, and whole runs of the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform_headless.h"
#include "scoped_env.h"
#include "test_support.h"
#include "zol_shell.h"

#include <SDL.h>

namespace fs = std::filesystem;

namespace {

// Runs the real program in the temporary folder.
RunResult RunProgram(const std::string &env, const std::string &args)
{
    return RunProgramIn(fs::temp_directory_path(), env, args);
}

size_t CountFiles(const fs::path &dir)
{
    size_t n = 0;
    for (auto &e : fs::directory_iterator(dir))
        n += e.is_regular_file();
    return n;
}

TEST(CommandLine, HelpPrintsBannerAndUsageOnly)
{
    RunResult r = RunProgram("", "'/?'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "TheOrvalith.exe [/?] [/music]\n"
                     "  /?       HELP (this note)\n"
                     "  /music   Extract music module to disk.\n\n");
}

TEST(Timeline, TableOrderAndWindows)
{
    const unsigned expected[ZOL_TIMELINE_ENTRIES][2] = {
        {0, 0},           {305000, 305000}, {305000, 305000}, {156000, 156000}, {106000, 156000}, {176000, 204000},
        {238000, 305000}, {204000, 238000}, {156000, 176000}, {66000, 106000},  {0, 66000}};
    for (int i = 0; i < ZOL_TIMELINE_ENTRIES; i++) {
        EXPECT_EQ(g_ZOL_TIMELINE[i].start, expected[i][0]) << i;
        EXPECT_EQ(g_ZOL_TIMELINE[i].end, expected[i][1]) << i;
    }
    // At most one part paints at any time, and every time before the end has one.
    for (unsigned t = 0; t < ZOL_DEMO_END_MS; t += 250) {
        int painting = 0;
        for (const auto &e : g_ZOL_TIMELINE)
            painting += e.start <= t && t < e.end;
        EXPECT_EQ(painting, 1) << t;
    }
}

class CaptureDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("orv_shell_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                                                std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The virtual clock makes the run exact: the title card is frame 0, the loop
// starts at 16 ms and its last iteration is the first with demo time >= 305000,
// which is presented frame 18301. Keeping every 600th frame gives 31 files.
TEST_F(CaptureDir, FixedClockRunPlaysTheWholeTimelineAndEndsByItself)
{
    RunResult r = RunProgram("ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_CAPTURE_EVERY=600 ORVALITH_CAPTURE='" +
                                 (dir / "f").string() + "'",
                             "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("TheOrvalith.exe [/?] [/music]\n"), 0u);
    EXPECT_EQ(CountFiles(dir), 31u);
    EXPECT_TRUE(fs::exists(dir / "f_000030.bmp"));
}

// Escape in button mode, and closing the window in either input mode, end
// the loop before the next paint.
TEST_F(CaptureDir, ExitRequestEndsTheLoopBeforeTheFirstPaint)
{
    const struct {
        const char *name;
        std::vector<int> keys; // pressed and released in order
        bool close;
    } cases[] = {
        {"Escape", {SDLK_ESCAPE}, false},
        {"window closed", {}, true},
        {"window closed in keyboard mode", {SDLK_SCROLLOCK, SDLK_ESCAPE}, true},
    };
    setenv("ORVALITH_CLOCK", "fixed", 1);
    setenv("ORVALITH_MODE", "0", 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Headless_Reset();
        for (int key : c.keys) {
            Headless_PushKey(key, 1);
            if (key == SDLK_SCROLLOCK)
                Headless_PushKey(key, 0);
        }
        if (c.close)
            Headless_PushQuit();
        std::string prefix = (dir / "f").string();
        setenv("ORVALITH_CAPTURE", prefix.c_str(), 1);
        char name[] = "TheOrvalith.exe";
        char *argv[] = {name, nullptr};
        EXPECT_EQ(ZOL_DemoMain(1, argv), 0);
        EXPECT_EQ(CountFiles(dir), 1u) << "only the title card was presented";
    }
    unsetenv("ORVALITH_CAPTURE");
    unsetenv("ORVALITH_CLOCK");
    unsetenv("ORVALITH_MODE");
}

// Runs ZOL_DemoMain here, in this process, over the headless platform with
// the given settings; returns its status and what it printed.
RunResult RunHere(const std::vector<std::pair<const char *, const char *>> &env)
{
    ScopedEnv scoped;
    for (const char *v : {"ORVALITH_CAPTURE", "ORVALITH_CAPTURE_EVERY", "ORVALITH_CLOCK", "ORVALITH_PART"})
        scoped.Set(v, nullptr);
    for (const auto &[name, value] : env)
        scoped.Set(name, value);
    Headless_Reset();
    char name[] = "TheOrvalith.exe";
    char *argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    const int status = ZOL_DemoMain(1, argv);
    return {status, testing::internal::GetCapturedStdout()};
}

// A run that ends inside the glow phase of the light part, on the real clock,
// where the second core is still summing a light surface when the loop ends:
// shutdown waits for it before it clears video memory. (The thread sanitizer
// run, `make tsan`, sees the two cores touch the memory at once otherwise.)
TEST(DualCoreShutdown, EndInTheGlowPhaseWaitsForTheSecondCore)
{
    const RunResult r = RunHere({{"ORVALITH_MODE", "0"}, {"ORVALITH_SOUND", "nosound"},
                                 {"ORVALITH_START", "70000"}, {"ORVALITH_END", "70600"}});
    EXPECT_EQ(r.status, 0) << r.out;
}

// Sound through SDL's audio thread while the demo plays and the music starts
// and stops: libmikmod's lock and SDL's audio lock are only ever taken in one
// order (the thread sanitizer run checks it).
TEST(SoundStartUp, MusicPlaysThroughSDLAndStops)
{
    const RunResult r = RunHere({{"SDL_AUDIODRIVER", "dummy"}, {"ORVALITH_MODE", "0"}, {"ORVALITH_SOUND", "sdl"},
                                 {"ORVALITH_START", "2000"}, {"ORVALITH_END", "3500"}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Sound output: SDL\n"), std::string::npos) << r.out;
}

} // namespace
