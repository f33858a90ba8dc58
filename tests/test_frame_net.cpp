// The desktop program's frames against the frame table, in each display
// mode: one fixed-clock run of the whole demo and one of each entry that
// never paints in the timeline (the shared captures, frame_net.h). With
// ORVALITH_GOLDEN=write (`make golden`) the runs rewrite the table instead.
#include "frame_net.h"

namespace {

class FrameNet : public ::testing::TestWithParam<unsigned> {};

TEST_P(FrameNet, DesktopProgramShowsTheFramesOfTheTable)
{
    const frame_net::Program desktop{"desktop", "'" ORV_EXE_PATH "'", ""};
    if (frame_net::GoldenRequested())
        frame_net::WriteGolden(desktop, GetParam());
    else
        frame_net::CheckCaptured(desktop, ORV_EXE_PATH, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameNet, ::testing::Values(0u, 12u, 26u),
                         [](const ::testing::TestParamInfo<unsigned> &i) { return "mode" + std::to_string(i.param); });

} // namespace
