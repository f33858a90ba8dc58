// The real handheld program, TheOrvalith.gpe with its own access layer, on
// the model of the handheld (devtools/device): its frames are the table's,
// the model refuses to run it without the cover, and a launch state of all
// zeros leaves the image outside the program's registers and memories alone.
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "../command.h"
#include "../frame_net.h"

namespace {

namespace fs = std::filesystem;

const std::string kGpe = ORV_ARM_BUILD "/TheOrvalith.gpe";

std::string Model(const std::string &options = "")
{
    return "timeout 900 '" ORV_DEVICE_PATH "' --plugin '" ORV_DEVICE_BUS_PATH "' --core-qemu qemu-system-arm "
           "--core-shift '" ORV_DEVICE_SHIFT_PATH "' " +
           options + " '" + kGpe + "'";
}

void NeedProgram()
{
    ASSERT_TRUE(fs::exists(kGpe)) << kGpe << " is missing: make gpe builds it";
}

// The demo's first 20 s on the panel, with the title card: the grey
// screens, the terminal and the first logo, drawn through the real access
// layer and the registers alone.
TEST(DeviceFrameNet, RealProgramShowsTheTitleCardAndTheFirstSeconds)
{
    NeedProgram();
    frame_net::CheckProgram({"device", Model(), ""}, 0,
                            [](const frame_net::Row &r) { return r.run == "Demo" && r.time < 20000; },
                            "ORVALITH_END=20000");
}

// A TV mode: the encoder's two-wire bus, the interlace and progressive
// switches and the 360-pixel frames.
TEST(DeviceFrameNet, RealProgramShowsTheFramesOfATvMode)
{
    NeedProgram();
    frame_net::CheckProgram({"device", Model(), ""}, 12,
                            [](const frame_net::Row &r) { return r.run == "Demo" && r.time < 8000; },
                            "ORVALITH_END=8000");
}

// The light part: its light surfaces are summed by the second core's
// program, started by the main program through its registers.
TEST(DeviceFrameNet, RealProgramShowsTheLightPartWithTheSecondCore)
{
    NeedProgram();
    frame_net::CheckProgram({"device", Model(), ""}, 0,
                            [](const frame_net::Row &r) {
                                return r.run == "Demo" && r.time >= 66000 && r.time < 80000;
                            },
                            "ORVALITH_END=80000");
}

// Without the cover the model does not start the program: it says why and
// ends with status 2, and the program never ran (it would have printed its banner).
TEST(DeviceGuard, RefusesWithoutTheCover)
{
    NeedProgram();
    std::string out;
    const int status = RunCommand(Model("--no-cover") + " 2>&1", &out);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("the cover is missing"), std::string::npos) << out;
    EXPECT_NE(out.find("device: refused to start"), std::string::npos) << out;
    EXPECT_EQ(out.find("Orvalith"), std::string::npos) << out;
}

// All registers zero at launch (no console frame address, no display mode:
// the program takes it for another firmware and shows its warning). Left
// through the warning's two ways out, the program must end by itself and
// write nothing outside the registers and memories it is meant to map; the
// model sees every page written in the image.
struct HostileCase {
    const char *what;
    const char *buttons; // the button script
};

void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.what; }

class DeviceHostileLaunch : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DeviceHostileLaunch, EndsAndTouchesNothingOutsideItsMemories)
{
    NeedProgram();
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    const int status = RunCommand(std::string("env ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_END=2000 "
                                              "ORVALITH_SIM_BUTTONS=") +
                                      GetParam().buttons + " " + Model("--launch zeros --outside") + " 2>&1",
                                  &out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(status, 124) << GetParam().what << ": the program did not end: " << out;
    EXPECT_NE(status, 3) << GetParam().what << ": " << out;
    EXPECT_NE(out.find("nothing changed outside the program's registers and memories"), std::string::npos)
        << GetParam().what << ": " << out;
    printf("hostile launch state, %s: status %d after %.1f s\n", GetParam().what, status, seconds);
}

INSTANTIATE_TEST_SUITE_P(WarningLeft, DeviceHostileLaunch,
                         ::testing::Values(HostileCase{"both triggers", "0:0xC00"},
                                           HostileCase{"B, then the demo's first 2 s", "0:0,300:0x2000,600:0"}),
                         [](const ::testing::TestParamInfo<HostileCase> &i) {
                             return i.index == 0 ? std::string("BothTriggers") : std::string("ProceedWithB");
                         });

// The shutdown puts back every register the run changed: after a short run
// in each display mode, the model's record lists no register (other than
// those that change when read, the write ports and the second core's
// control, which it leaves stopped) that differs from its value at launch.
class DeviceShutdown : public ::testing::TestWithParam<unsigned> {};

TEST_P(DeviceShutdown, LeavesTheRegistersAsTheFirmwareLeftThem)
{
    NeedProgram();
    const fs::path log = fs::temp_directory_path() / ("orv_device_log_" + std::to_string(getpid()));
    std::string out;
    const int status = RunCommand("env ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_END=1500 ORVALITH_MODE=" +
                                      std::to_string(GetParam()) + " " + Model("--log '" + log.string() + "'") +
                                      " 2>&1",
                                  &out);
    EXPECT_EQ(status, 0) << out;
    std::ifstream in(log);
    std::string line, changed;
    bool ended = false;
    while (std::getline(in, line)) {
        ended |= line.rfind("frames ", 0) == 0;
        if (line.rfind("register ", 0) == 0)
            changed += line + "\n";
    }
    fs::remove(log);
    EXPECT_TRUE(ended) << "the model wrote no record: " << out;
    EXPECT_EQ(changed, "") << "registers not restored (offset, at launch, at the end)";
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceShutdown, ::testing::Values(0u, 12u, 26u),
                         [](const ::testing::TestParamInfo<unsigned> &i) { return "mode" + std::to_string(i.param); });

// `make device`: the whole demo in one display mode on the model, every frame
// of the table compared; one line "device MODE FRAMES-EQUAL FRAMES-COMPARED SECONDS".
class DeviceWholeDemo : public ::testing::TestWithParam<unsigned> {};

TEST_P(DeviceWholeDemo, DISABLED_EveryFrameOfTheTable)
{
    NeedProgram();
    const unsigned mode = GetParam();
    const auto start = std::chrono::steady_clock::now();
    const frame_net::Program p = {"device", Model(), ""};
    const std::vector<frame_net::Row> expected = frame_net::Expected(mode);
    ASSERT_FALSE(expected.empty());
    std::vector<frame_net::Row> got;
    frame_net::Capture(p, mode, expected, &got, frame_net::CaptureDir(p, mode));
    size_t equal = 0;
    for (size_t i = 0; i < expected.size(); i++)
        equal += got[i].digest == expected[i].digest;
    frame_net::Compare(p, expected, got, frame_net::CaptureDir(p, mode));
    fs::remove_all(frame_net::CaptureDir(p, mode));
    printf("device %u %zu %zu %.1f\n", mode, equal, expected.size(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(equal, expected.size());
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceWholeDemo, ::testing::Values(0u, 12u, 26u),
                         [](const ::testing::TestParamInfo<unsigned> &i) { return "mode" + std::to_string(i.param); });

} // namespace
