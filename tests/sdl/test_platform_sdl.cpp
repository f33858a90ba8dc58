// The SDL platform layer on its own: how start-up copes with a missing or
// unusable display and with sound that cannot start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zol_platform.h"
#include "../scoped_env.h"

namespace {


std::string VideoDriver()
{
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

TEST(PlatformStart, VideoFallsBackOnlyWhenNoDisplayIsNamed)
{
    const struct {
        const char *name;
        const char *videoDriver, *display, *audioDriver;
        int status;
        const char *driver; // in use afterwards
        const char *says;   // a line of standard output
    } cases[] = {
        {"sound cannot start", "offscreen", nullptr, "no-such-output", 0, "offscreen", ""},
        {"no display", nullptr, nullptr, "dummy", 0, "dummy", "No display could be opened: the demo plays without a window.\n"},
        {"named display that never answers", nullptr, ":987", "dummy", 1, "", "Could not open the display :987: "},
        {"named driver without a display", "x11", nullptr, "dummy", 1, "", "Could not start the video driver x11: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.Set("SDL_VIDEODRIVER", c.videoDriver);
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", nullptr);
        env.Set("SDL_AUDIODRIVER", c.audioDriver);
        testing::internal::CaptureStdout();
        const int status = PLAT_Init();
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.rfind(c.says, 0), 0u) << out;
        if (status == 0) {
            EXPECT_EQ(VideoDriver(), c.driver);
            EXPECT_NE(PLAT_OpenWindow(660, 380, 0), nullptr);
        }
        PLAT_Quit();
    }
}

TEST(PlatformStart, NobodyIsAskedWhereNoDisplayCanBeReached)
{
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    for (const char *display : {(const char *)nullptr, ":987"}) {
        env.Set("DISPLAY", display);
        EXPECT_EQ(PLAT_AskYesNo("The Orvalith", "Question?"), 0) << "the windowed default, at once";
    }
    PLAT_Quit();
}

} // namespace
