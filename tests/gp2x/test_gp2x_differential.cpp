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
                RunShell("cd '" + dir.string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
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
