// The handheld program over the simulated controller shows the desktop
// program's frames: the frame table holds for it in each display mode, and
// for a stretch of the demo's start in its ARM build under qemu.
#include <filesystem>

#include "../frame_net.h"

namespace {

class SimulatorFrameNet : public ::testing::TestWithParam<unsigned> {};

TEST_P(SimulatorFrameNet, SimulatorShowsTheFramesOfTheTable)
{
    frame_net::CheckCaptured({"sim", "'" ORV_SIM_PATH "'", ""}, ORV_SIM_PATH, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, SimulatorFrameNet, ::testing::Values(0u, 12u, 26u),
                         [](const ::testing::TestParamInfo<unsigned> &i) { return "mode" + std::to_string(i.param); });

// The ARM program is slow under qemu: the demo's first seconds on the panel,
// which take in the grey screens, the terminal and the first logo.
constexpr unsigned kArmStretchMs = 20000;

TEST(ArmFrameNet, SimulatorUnderQemuShowsTheFramesOfTheTable)
{
    ASSERT_TRUE(std::filesystem::exists(ORV_ARM_SIM_GPE)) << ORV_ARM_SIM_GPE << " is missing: make gpe builds it";
    frame_net::CheckProgram({"arm_sim", "timeout 600 qemu-arm '" ORV_ARM_SIM_GPE "'", ""}, 0,
                            [](const frame_net::Row &r) { return r.run == "Demo" && r.frame > 0 && r.time < kArmStretchMs; },
                            "ORVALITH_END=" + std::to_string(kArmStretchMs));
}

} // namespace
