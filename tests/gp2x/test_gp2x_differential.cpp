// The decisive check of the handheld backend: what the simulated controller
// shows, decoded from its registers alone, equals what the desktop's
// compositor shows for the same API calls, pixel for pixel, in the panel,
// NTSC and PAL modes.
//
// Differences the hardware makes and the scenes stay clear of: the mode
// table's codes 15..18 and 29..32 are 184 and 96 pixels wide on the handheld
// (180 and 90 on the desktop), and a YUV plane's vertical step is held as
// step x source line / 1024 in whole units, so the scenes use steps that
// survive that.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "../frame_net.h"
#include "display_scene.h"
#include "gp2x_support.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir(const std::string &name)
{
    fs::path d = fs::temp_directory_path() / ("orv_gp2x_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

Image SimFrame()
{
    Image p;
    const unsigned char *f = GP2XSim_Frame(&p.w, &p.h);
    p.px.assign(f, f + (size_t)p.w * p.h * 3);
    return p;
}

void ExpectSame(const Image &desktop, const Image &sim, const std::string &what)
{
    int x = -1, y = -1;
    const int n = CountDifferences(desktop, sim, &x, &y);
    EXPECT_EQ(n, 0) << what << ": " << desktop.w << "x" << desktop.h << " against " << sim.w << "x" << sim.h
                    << ", first difference at (" << x << ", " << y << ")";
}

const struct Mode {
    unsigned code;
    const char *name;
} kModes[3] = {{0, "panel"}, {12, "ntsc"}, {26, "pal"}};

} // namespace

// ---- The display scene: every layer at once ----------------------------------------------------------

class GP2XScene : public GP2XTest, public ::testing::WithParamInterface<Mode> {
protected:
    static fs::path s_dir;
    static void SetUpTestSuite()
    {
        s_dir = TempDir("scene");
        const std::string cmd = "'" ORV_SCENE_PATH "' '" + (s_dir / "d").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(RunShell("cd '" + s_dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + cmd), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
};
fs::path GP2XScene::s_dir;

TEST_P(GP2XScene, ControlsSceneEqualsTheDesktopCompositor)
{
    const Mode m = GetParam();
    display_scene::BuildControlsScene(m.code, GP2XSim_Video());
    ZOL_WaitVSync();
    Image desktop;
    ASSERT_TRUE(LoadBMP((s_dir / ("d_controls_" + std::string(m.name) + "_000000.bmp")).string(), &desktop));
    ExpectSame(desktop, SimFrame(), std::string("controls ") + m.name);
}

TEST_P(GP2XScene, ControllerFrameEqualsTheDesktopCompositor)
{
    const Mode m = GetParam();
    display_scene::BuildDisplayScene(m.code, GP2XSim_Video());
    ZOL_WaitVSync();
    Image desktop;
    ASSERT_TRUE(LoadBMP((s_dir / ("d_" + std::string(m.name) + "_000000.bmp")).string(), &desktop));
    ExpectSame(desktop, SimFrame(), m.name);
}

INSTANTIATE_TEST_SUITE_P(Modes, GP2XScene, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode> &i) { return std::string(i.param.name); });

// ---- The whole demo, played by both programs -----------------------------------------------------------

// On the fixed clock both programs show the same frames from the title card to
// the end, the glowing lights of the second core included: a frame every
// ORV_CAPTURE_EVERY of the whole demo, byte for byte, taken from the runs
// both programs' frame nets read (frame_net.h).
const int kDemoFrames = 18301; // presented frames of a whole fixed-clock run, the title card first

class GP2XWholeDemo : public ::testing::TestWithParam<Mode> {};

TEST_P(GP2XWholeDemo, SimulatorCapturesEqualTheDesktopProgram)
{
    const Mode m = GetParam();
    std::string error;
    const fs::path desktop = frame_net::CapturedRuns("desktop", ORV_EXE_PATH, m.code, &error);
    ASSERT_FALSE(desktop.empty()) << error;
    const fs::path sim = frame_net::CapturedRuns("sim", ORV_SIM_PATH, m.code, &error);
    ASSERT_FALSE(sim.empty()) << error;
    int compared = 0;
    for (int i = 0; i < kDemoFrames; i += ORV_CAPTURE_EVERY) {
        const std::string name = frame_net::FrameFile((unsigned)i);
        const fs::path d = desktop / "Demo" / name, s = sim / "Demo" / name;
        ASSERT_TRUE(fs::exists(d) && fs::exists(s)) << m.name << " frame " << i << ": " << d << " and " << s;
        std::ifstream fd(d, std::ios::binary), fsim(s, std::ios::binary);
        const std::string bd((std::istreambuf_iterator<char>(fd)), std::istreambuf_iterator<char>());
        const std::string bs((std::istreambuf_iterator<char>(fsim)), std::istreambuf_iterator<char>());
        if (bd != bs) {
            Image pd, ps;
            LoadBMP(d.string(), &pd);
            LoadBMP(s.string(), &ps);
            ExpectSame(pd, ps, std::string(m.name) + " " + name);
            ADD_FAILURE() << m.name << " " << name << " differs (" << bd.size() << " and " << bs.size() << " bytes)";
        }
        compared++;
    }
    EXPECT_EQ(compared, (kDemoFrames + ORV_CAPTURE_EVERY - 1) / ORV_CAPTURE_EVERY);
    // Both runs ended with the demo: the next frame asked for was never presented.
    const std::string past = frame_net::FrameFile((unsigned)(compared * ORV_CAPTURE_EVERY));
    for (const fs::path &dir : {desktop, sim})
        EXPECT_FALSE(fs::exists(dir / "Demo" / past)) << dir / "Demo" / past;
}

INSTANTIATE_TEST_SUITE_P(Modes, GP2XWholeDemo, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode> &i) { return std::string(i.param.name); });

// SDL's drivers for the desktop program (the handheld program names them as ignored).
std::string SdlFor(const std::string &program)
{
    return program == ORV_EXE_PATH ? "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " : "";
}

// What a program prints after its banner line, and its status (-1: it did
// not exit by itself, 128 + n: signal n ended it).
struct Said {
    int status;
    std::string text;
};

Said RunIn(const fs::path &dir, const std::string &program, const std::string &env, const std::string &prefix = "")
{
    std::string out;
    const int status = RunCommand("cd '" + dir.string() + "' && " + prefix + " env " + SdlFor(program) +
                                      "ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_END=500 " +
                                      env + " '" + program + "' 2>&1",
                                  &out);
    const size_t banner = out.find('\n');
    return {status, banner == std::string::npos ? out : out.substr(banner + 1)};
}

// ---- Settings, signals and failures alike ---------------------------------------------------------------

// Every bad value of a setting both programs use gets the same one line and
// status 1 from both, before anything opens.
TEST(GP2XSettings, BothProgramsRefuseTheSameValues)
{
    const fs::path dir = TempDir("settings");
    const std::string clock = "ORVALITH_CLOCK must be fixed (or unset for the real clock), not \"";
    const std::string mode = "ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not \"";
    const std::string big(100000, 'c');
    const std::string deep = (dir / std::string(296 - dir.string().size() - 1, 'd')).string();
    const struct Case {
        std::string env, line;
    } cases[] = {
        {"ORVALITH_CLOCK=' '", clock + " \".\n"},
        {"ORVALITH_CLOCK=12abc", clock + "12abc\".\n"},
        {"ORVALITH_CLOCK=1e9", clock + "1e9\".\n"},
        {"ORVALITH_CLOCK=-5", clock + "-5\".\n"},
        {"ORVALITH_CLOCK=9223372036854775808", clock + "9223372036854775808\".\n"},
        {"ORVALITH_CLOCK=" + big, clock + big + "\".\n"},
        {"ORVALITH_MODE=7", mode + "7\".\n"},
        {"ORVALITH_MODE=012", mode + "012\".\n"},
        {"ORVALITH_MODE='0 '", mode + "0 \".\n"},
        {"ORVALITH_MODE=26x", mode + "26x\".\n"},
        // A list that cannot be read, also when no capture is asked for.
        {"ORVALITH_CAPTURE_FRAMES=junk",
         "ORVALITH_CAPTURE_FRAMES must be frame numbers separated by commas (at most 4096, each below 100000000).\n"},
        {"ORVALITH_CAPTURE=" + deep, "ORVALITH_CAPTURE must be a file name prefix of at most 271 characters, not 296.\n"},
    };
    for (const Case &c : cases)
        for (const char *program : {ORV_EXE_PATH, ORV_SIM_PATH}) {
            SCOPED_TRACE(std::string(program) + " with " + c.env.substr(0, 60));
            const Said said = RunIn(dir, program, c.env);
            EXPECT_EQ(said.status, 1);
            EXPECT_EQ(said.text, c.line);
            EXPECT_TRUE(fs::is_empty(dir));
        }
    fs::remove_all(dir);
}

// A setting a program does not use is named as ignored, and the program
// plays on as without it.
TEST(GP2XSettings, SettingsAProgramDoesNotUseAreNamedAsIgnored)
{
    const fs::path dir = TempDir("ignored");
    const struct {
        const char *program;
        std::vector<std::string> names;
    } cases[] = {
        {ORV_SIM_PATH, {"ORVALITH_FULLSCREEN", "ORVALITH_VIDEO", "ORVALITH_VIDEO_LAYOUT", "ORVALITH_FFMPEG",
                        "SDL_VIDEODRIVER"}},
        {ORV_EXE_PATH, {"ORVALITH_SIM_BUTTONS", "ORVALITH_SIM_MODEL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        std::string env;
        for (const std::string &name : c.names)
            env += name + "=bogus ";
        const Said said = RunIn(dir, c.program, env);
        EXPECT_EQ(said.status, 0) << said.text;
        for (const std::string &name : c.names)
            EXPECT_NE(said.text.find(name + " is ignored: this program does not use it.\n"), std::string::npos)
                << said.text;
        EXPECT_TRUE(fs::is_empty(dir)) << "no recording";
    }
    fs::remove_all(dir);
}

// Ctrl-C (SIGINT) and kill (SIGTERM) end both programs through their normal
// shutdown while they write frames: status 0, and only whole frame files.
TEST(GP2XSignals, BothProgramsEndAlike)
{
    const fs::path dir = TempDir("signals");
    for (const char *program : {ORV_EXE_PATH, ORV_SIM_PATH})
        for (int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(program) + " on signal " + std::to_string(sig));
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (chdir(dir.c_str()) != 0)
                    _exit(126);
                for (const char *v : {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ORVALITH_SOUND=nosound",
                                      "ORVALITH_CLOCK=fixed", "ORVALITH_MODE=0", "ORVALITH_CAPTURE=f",
                                      "ORVALITH_CAPTURE_EVERY=60", "ORVALITH_PART=Logo", "ORVALITH_PART_MS=600000"})
                    putenv((char *)v);
                // As a terminal starts a program, whatever this one was started with.
                signal(SIGINT, SIG_DFL);
                signal(SIGTERM, SIG_DFL);
                if (std::string(program) != ORV_EXE_PATH) {
                    unsetenv("SDL_VIDEODRIVER");
                    unsetenv("SDL_AUDIODRIVER");
                }
                freopen("/dev/null", "w", stdout);
                execl(program, program, (char *)0);
                _exit(127);
            }
            for (int i = 0; i < 3000 && !fs::exists(dir / "f_000004.bmp"); i++)
                usleep(10000);
            ASSERT_TRUE(fs::exists(dir / "f_000004.bmp")) << "frames are being written";
            usleep(200000);
            kill(pid, sig);
            int st = 0, i = 0;
            while (waitpid(pid, &st, WNOHANG) == 0 && i++ < 3000)
                usleep(10000);
            if (i >= 3000) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                ADD_FAILURE() << "did not end";
            }
            EXPECT_TRUE(WIFEXITED(st)) << "ended by signal " << (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
            EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0);
            for (auto &e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                EXPECT_EQ(name.size() - name.rfind(".bmp"), 4u) << name << ": a temporary file is left";
                fs::remove(e.path());
            }
        }
    fs::remove_all(dir);
}

// A second core whose thread cannot be created (each thread's stack would
// take more than the machine has) ends either program with one clear line
// and status 1, rather than playing without it or waiting for it for ever.
TEST(GP2XSecondCoreStart, AThreadThatCannotStartEndsTheProgram)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own threads need stacks of that size too";
#else
    const fs::path dir = TempDir("core_start");
    for (const char *program : {ORV_EXE_PATH, ORV_SIM_PATH}) {
        SCOPED_TRACE(program);
        const Said said = RunIn(dir, program, "ORVALITH_START=66000 ORVALITH_END=67000",
                                "ulimit -s 4000000000 && timeout -s KILL 60");
        EXPECT_EQ(said.status, 1) << said.text;
        EXPECT_NE(said.text.find("Could not start the second core: no thread could be created for it.\n"),
                  std::string::npos)
            << said.text;
    }
    fs::remove_all(dir);
#endif
}

// ---- Captures fail alike -----------------------------------------------------------------------------------

// Both programs refuse the same capture settings, and report a frame they
// cannot write the same way: one line, no more attempts, the run fails.
TEST(GP2XCapture, BothProgramsFailAlike)
{
    const fs::path dir = TempDir("capture_failure");
    const std::string missing = (dir / "missing" / "f").string();
    const struct Case {
        std::string env, says;
    } cases[] = {
        {"ORVALITH_CAPTURE=f ORVALITH_CAPTURE_EVERY=abc",
         "ORVALITH_CAPTURE_EVERY must be a whole number from 1 to 1000000, not \"abc\".\n"},
        {"ORVALITH_CAPTURE=f ORVALITH_CAPTURE_EVERY=0",
         "ORVALITH_CAPTURE_EVERY must be a whole number from 1 to 1000000, not \"0\".\n"},
        {"ORVALITH_CAPTURE_EVERY=20 ORVALITH_CAPTURE='" + missing + "'",
         "Capture stopped: could not write " + missing + "_000000.bmp (No such file or directory).\n"},
    };
    for (const Case &c : cases)
        for (const char *program : {ORV_EXE_PATH, ORV_SIM_PATH}) {
            SCOPED_TRACE(std::string(program) + " with " + c.env);
            const fs::path out = dir / "out.txt";
            const int status =
                RunShell("cd '" + dir.string() + "' && env " + SdlFor(program) +
                         "ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_END=1500 " +
                         c.env + " '" + program + "' >'" + out.string() + "' 2>&1");
            std::ifstream f(out);
            std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            // The desktop names its sound output (the handheld has only one),
            // and the display layer's banner comes before or after the
            // settings are checked.
            for (const char *line : {"Sound output: ", "Orvalith low-level display layer"}) {
                const size_t at = text.find(line);
                if (at != std::string::npos)
                    text.erase(at, text.find('\n', at) + 1 - at);
            }
            ASSERT_TRUE(WIFEXITED(status)) << text;
            EXPECT_EQ(WEXITSTATUS(status), 1) << text;
            // After the program's banner line, the one line and nothing else.
            const size_t banner = text.find('\n');
            ASSERT_NE(banner, std::string::npos) << text;
            EXPECT_EQ(text.substr(banner + 1), c.says) << text;
            fs::remove(out);
            EXPECT_TRUE(fs::is_empty(dir)) << "no frame file, no temporary file";
        }
    fs::remove_all(dir);
}
