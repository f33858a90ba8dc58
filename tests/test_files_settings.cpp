// Files the program writes (the extracted module, captured frames) and the
// settings it reads: whole files or none, links at the final name replaced
// rather than followed, failures reported, bad settings refused, and a clean
// end when memory cannot be had.
#include <gtest/gtest.h>

#include "test_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform_headless.h"
#include "zol_file.h"
#include "zol_shell.h"
#include "zol_lowLevelWin.h"
#include "zol_lowLevelCommon.h"
#include "zol_settings.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteText(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

size_t CountEntries(const fs::path &dir)
{
    size_t n = 0;
    for (auto &e : fs::directory_iterator(dir))
        n += 1 + 0 * e.is_regular_file();
    return n;
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("orv_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A file-size limit makes every write past it fail, as a full disk does.
struct FileSizeLimit {
    rlimit old;
    struct sigaction oldAction;
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
};

TEST_F(Files, WholeFileOrTheEarlierOne)
{
    const fs::path target = dir / "out.bin";
    const std::string big(300000, 'n');
    // A new file, then a replacement.
    ASSERT_EQ(ZOL_WriteFileAtomic(target.c_str(), "first", 5, 0), 0);
    EXPECT_EQ(ReadAll(target), "first");
    ASSERT_EQ(ZOL_WriteFileAtomic(target.c_str(), big.data(), big.size(), 1), 0);
    EXPECT_EQ(ReadAll(target), big);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    // A write that cannot complete keeps the earlier file and leaves nothing else.
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(ZOL_WriteFileAtomic(target.c_str(), "x", 1, 0), 0); // small enough
        errno = 0;
        EXPECT_EQ(ZOL_WriteFileAtomic(target.c_str(), big.data(), big.size(), 0), -1);
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadAll(target), "x");
    EXPECT_EQ(CountEntries(dir), 1u);
    // A missing folder is an error, not a crash.
    EXPECT_EQ(ZOL_WriteFileAtomic((dir / "missing" / "f").c_str(), "x", 1, 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, LinkAtTheFinalNameIsReplacedNotFollowed)
{
    const fs::path victim = dir / "victim", link = dir / "out.bin";
    WriteText(victim, "keep");
    fs::create_symlink(victim, link);
    ASSERT_EQ(ZOL_WriteFileAtomic(link.c_str(), "new", 3, 0), 0);
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(link), "new");
}

// ---- The program -------------------------------------------------------------------------------------

TEST_F(Files, MusicExtractionOnAFullDiskKeepsTheEarlierModule)
{
    WriteText(dir / "TheOrvalith.it", "earlier");
    RunResult r = RunProgramIn(dir, "ORVALITH_CLOCK=fixed", "/MUSIC");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string module = ReadAll(dir / "TheOrvalith.it");
    ASSERT_EQ(module.compare(0, 4, "IMPM"), 0);

    // The shell's file-size limit (1024-byte blocks), its signal ignored so that writes fail.
    WriteText(dir / "TheOrvalith.it", "earlier");
    std::string cmd = "cd '" + dir.string() + "' && trap '' XFSZ && ulimit -f 256 && env SDL_VIDEODRIVER=dummy "
                      "SDL_AUDIODRIVER=dummy ORVALITH_CLOCK=fixed '" ORV_EXE_PATH "' /MUSIC > out.txt 2>&1";
    int st = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(ReadAll(dir / "out.txt").find("Error: could not write on disk (File too large).\n"), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "TheOrvalith.it"), "earlier");
    EXPECT_EQ(CountEntries(dir), 2u); // the module and out.txt, no temporary file

    // A link at the final name is replaced; what it pointed to stays.
    fs::remove(dir / "TheOrvalith.it");
    WriteText(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "TheOrvalith.it");
    r = RunProgramIn(dir, "ORVALITH_CLOCK=fixed", "/MUSIC");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadAll(dir / "victim"), "keep");
    EXPECT_EQ(ReadAll(dir / "TheOrvalith.it"), module);
}

// A capture that cannot be written is reported once, stops, lets the demo
// play to its end, leaves no partial file and makes the run a failure.
TEST_F(Files, FailedCaptureIsReportedOnceAndFailsTheRun)
{
    RunResult r = RunProgramIn(dir, "ORVALITH_CLOCK=fixed ORVALITH_MODE=26 ORVALITH_CAPTURE_EVERY=5000 "
                                    "ORVALITH_CAPTURE='" + (dir / "missing" / "f").string() + "'", "");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(Count(r.out, "Capture stopped: could not write "), 1u) << r.out;
    EXPECT_NE(r.out.find("missing/f_000000.bmp (No such file or directory).\n"), std::string::npos) << r.out;

    // A PAL frame is 1244214 bytes: with 100 KB allowed not one fits. (In the
    // test program, which ends the demo with Escape before its first paint.)
    fs::remove_all(dir);
    fs::create_directories(dir);
    Headless_Reset();
    Headless_PushKey(SDLK_ESCAPE, 1);
    setenv("ORVALITH_CLOCK", "fixed", 1);
    setenv("ORVALITH_MODE", "26", 1);
    const std::string prefix = (dir / "f").string();
    setenv("ORVALITH_CAPTURE", prefix.c_str(), 1);
    char name[] = "TheOrvalith.exe";
    char *argv[] = {name, nullptr};
    int status;
    {
        FileSizeLimit limit(100 * 1024);
        status = ZOL_DemoMain(1, argv);
    }
    unsetenv("ORVALITH_CAPTURE");
    unsetenv("ORVALITH_CLOCK");
    unsetenv("ORVALITH_MODE");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(CountEntries(dir), 0u) << "no partial or temporary BMP";
}

TEST(Settings, CaptureEveryTakesWholeNumbersInItsRange)
{
    struct Case {
        const char *text;
        int expected;
    } cases[] = {{"1", 1}, {"60", 60}, {"1000000", 1000000}, {"abc", -1}, {"0", -1}, {"-1", -1},
                 {"3000000000", -1}, {"1000001", -1}, {"1x", -1}, {" 1", -1}, {"", -1}, {"00000000000001", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(ZOL_ParseCaptureEvery(c.text), c.expected) << c.text;
}

// The sound outputs a program names are its own: the browser's are two.
TEST(Settings, SoundValuesAreTheProgramsOwn)
{
    static const char *const desktop[] = {"sdl", "pulseaudio", "alsa", "nosound", nullptr};
    static const char *const page[] = {"sdl", "nosound", nullptr};
    struct Case {
        const char *const *sounds;
        const char *value, *line;
    } cases[] = {
        {page, "alsa", "ORVALITH_SOUND must be sdl or nosound, not \"alsa\".\n"},
        {page, "nosound", ""},
        {desktop, "oss", "ORVALITH_SOUND must be sdl, pulseaudio, alsa or nosound, not \"oss\".\n"},
        {desktop, "alsa", ""},
    };
    const char *old = getenv("ORVALITH_SOUND");
    const std::string saved = old ? old : "";
    for (const Case &c : cases) {
        setenv("ORVALITH_SOUND", c.value, 1);
        testing::internal::CaptureStdout();
        const int r = ZOL_CheckSettings(ZOL_USES_SOUND, c.sounds);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.value;
        EXPECT_EQ(r, *c.line ? 1 : 0) << c.value;
    }
    if (old)
        setenv("ORVALITH_SOUND", saved.c_str(), 1);
    else
        unsetenv("ORVALITH_SOUND");
}

TEST(Settings, CaptureFramesTakesAListOfFrameNumbers)
{
    struct Case {
        const char *text;
        std::vector<unsigned> expected; // empty: refused
    } cases[] = {{"0", {0}},
                 {"7,3,3,99999999", {3, 7, 99999999}},
                 {"100000000", {}},
                 {"", {}},
                 {"1,,2", {}},
                 {"1,", {}},
                 {",1", {}},
                 {"1 2", {}},
                 {"-1", {}},
                 {"1,2,3,4,5", {}}}; // more than the room given
    for (const Case &c : cases) {
        unsigned frames[4];
        const int n = ZOL_ParseCaptureFrames(c.text, frames, 4);
        if (c.expected.empty())
            EXPECT_EQ(n, -1) << c.text;
        else
            EXPECT_EQ(std::vector<unsigned>(frames, frames + std::max(n, 0)), c.expected) << c.text;
    }
    const unsigned listed[] = {2, 5, 9};
    for (unsigned f = 0; f < 11; f++)
        EXPECT_EQ(ZOL_CaptureFrameListed(listed, 3, f), f == 2 || f == 5 || f == 9) << f;
}

// Only the listed frames are written, under their own numbers.
TEST_F(Files, CaptureFramesWritesTheListedFramesOnly)
{
    RunResult r = RunProgramIn(dir, "ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_END=4000 ORVALITH_CAPTURE=f "
                                    "ORVALITH_CAPTURE_FRAMES=61,0,200", "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountEntries(dir), 3u);
    for (const char *name : {"f_000000.bmp", "f_000061.bmp", "f_000200.bmp"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(Files, BadSettingsAreRefusedBeforeAnythingRuns)
{
    struct Case {
        std::string env, message;
    } cases[] = {
        {"ORVALITH_MODE=0 ORVALITH_CAPTURE=f ORVALITH_CAPTURE_EVERY=abc",
         "ORVALITH_CAPTURE_EVERY must be a whole number from 1 to 1000000, not \"abc\".\n"},
        {"ORVALITH_MODE=0 ORVALITH_CAPTURE=f ORVALITH_CAPTURE_EVERY=3000000000", "from 1 to 1000000"},
        {"ORVALITH_MODE=0 ORVALITH_CAPTURE=f ORVALITH_CAPTURE_FRAMES=1,x",
         "ORVALITH_CAPTURE_FRAMES must be frame numbers separated by commas (at most 4096, each below 100000000).\n"},
        {"ORVALITH_MODE=abc", "ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not "
                              "\"abc\".\n"},
        {"ORVALITH_MODE=-1", "must be 0 (panel 320x240)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        RunResult r = RunProgramIn(dir, "ORVALITH_CLOCK=fixed " + c.env, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(CountEntries(dir), 0u);
    }
}

// Every documented setting: a bad value is the one line after the banner and
// status 1, before any question, window or sound. (The runs end after a second
// of demo time should a value slip through.)
TEST_F(Files, EveryBadSettingIsOneLineBeforeTheWindow)
{
    const std::string longPrefix = (dir / std::string(280, 'p')).string();
    struct Case {
        std::string env, line;
    } cases[] = {
        {"ORVALITH_CLOCK=fixd", "ORVALITH_CLOCK must be fixed (or unset for the real clock), not \"fixd\".\n"},
        {"ORVALITH_CLOCK=FIXED", "ORVALITH_CLOCK must be fixed (or unset for the real clock), not \"FIXED\".\n"},
        {"ORVALITH_CLOCK=fixed ORVALITH_FULLSCREEN=maybe", "ORVALITH_FULLSCREEN must be yes or no, not \"maybe\".\n"},
        {"ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_SOUND=bogus",
         "ORVALITH_SOUND must be sdl, pulseaudio, alsa or nosound, not \"bogus\".\n"},
        {"ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_CAPTURE_EVERY=abc",
         "ORVALITH_CAPTURE_EVERY must be a whole number from 1 to 1000000, not \"abc\".\n"},
        {"ORVALITH_CLOCK=fixed ORVALITH_CAPTURE_EVERY=0 ORVALITH_CAPTURE=" + (dir / "f").string(),
         "ORVALITH_CAPTURE_EVERY must be a whole number from 1 to 1000000, not \"0\".\n"},
        {"ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_CAPTURE=" + longPrefix,
         "ORVALITH_CAPTURE must be a file name prefix of at most 271 characters, not " +
             std::to_string(longPrefix.size()) + ".\n"},
        // A frame list that cannot be read, before the start-up question.
        {"ORVALITH_CLOCK=fixed ORVALITH_CAPTURE=f ORVALITH_CAPTURE_FRAMES=1,x",
         "ORVALITH_CAPTURE_FRAMES must be frame numbers separated by commas (at most 4096, each below 100000000).\n"},
        {"ORVALITH_MODE=7 ORVALITH_VIDEO=" + (dir / "v.mp4").string(),
         "ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not \"7\".\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        RunResult r = RunProgramIn(dir, "ORVALITH_END=1000 " + c.env, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "TheOrvalith.exe [/?] [/music]\n" + c.line);
        EXPECT_EQ(CountEntries(dir), 0u);
    }
}

// Under a file-size limit whose signal is left as it comes, writes fail
// rather than kill the program: the frame capture and the music extraction
// say so and leave no temporary file behind.
TEST_F(Files, FileSizeLimitFailsTheWriteNotTheProgram)
{
    struct Case {
        std::string env, args, message;
        int status;
    } cases[] = {
        {"ORVALITH_MODE=26 ORVALITH_END=100 ORVALITH_CAPTURE=f", "", "Capture stopped: could not write f_000000.bmp", 1},
        {"", "/MUSIC", "Error: could not write on disk (File too large).\n", 1},
    };
    // The program inherits the signal's default action (a shell cannot reset
    // one its parent ignores).
    struct sigaction dfl = {}, old;
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &dfl, &old);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env + c.args);
        std::string cmd = "cd '" + dir.string() + "' && ulimit -f 100 && env SDL_VIDEODRIVER=dummy "
                          "SDL_AUDIODRIVER=dummy ORVALITH_CLOCK=fixed " + c.env + " '" ORV_EXE_PATH "' " + c.args +
                          " > out.txt 2>/dev/null";
        int st = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        const std::string out = ReadAll(dir / "out.txt");
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(CountEntries(dir), 1u) << "only out.txt";
        fs::remove(dir / "out.txt");
    }
    sigaction(SIGXFSZ, &old, nullptr);
}

// Lines printed at start-up reach a file at once, not only when the program ends.
TEST_F(Files, StartUpLinesAreWrittenAtOnce)
{
    std::string cmd = "cd '" + dir.string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_MODE=0 "
                      "ORVALITH_PART=SplashZol ORVALITH_PART_MS=3600000 timeout -s KILL 8 '" ORV_EXE_PATH
                      "' > out.txt 2>/dev/null";
    int st = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 137) << "killed while playing";
    EXPECT_EQ(ReadAll(dir / "out.txt").rfind("TheOrvalith.exe [/?] [/music]\n", 0), 0u);
}

// Under a limit on the address space the video and coprocessor memory cannot
// be had: the program says so and ends with a failure status, never a crash.
TEST_F(Files, MemoryThatCannotBeHadEndsTheProgramCleanly)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#else
    bool reported = false;
    for (int mb = 24; mb <= 64; mb += 4) {
        SCOPED_TRACE(mb);
        std::string cmd = "cd '" + dir.string() + "' && ulimit -v " + std::to_string(mb * 1024) +
                          " && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_CLOCK=fixed '" ORV_EXE_PATH
                          "' /MUSIC > out.txt 2>&1";
        int st = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        const int status = WEXITSTATUS(st);
        const std::string out = ReadAll(dir / "out.txt");
        // 127: the system could not even load the program's libraries.
        EXPECT_TRUE(status == 0 || status == 1 || status == 127) << status << " " << out;
        if (status == 1) {
            EXPECT_TRUE(out.find("Could not allocate the video memory (8388608 bytes).\n") != std::string::npos ||
                        out.find("Could not allocate the coprocessor memory (5242880 bytes).\n") != std::string::npos ||
                        out.find("Could not open a 660x380 window: ") != std::string::npos)
                << out;
            reported = true;
        }
    }
    EXPECT_TRUE(reported) << "no limit in the range made the allocations fail";
#endif
}

} // namespace
