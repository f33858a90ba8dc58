// The SDL platform layer on its own: how start-up copes with a missing or
// unusable display and with sound that cannot start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform_sdl.h"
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

// The start-up question's box as drawn: which buttons are lit (the middle
// of each button's face).
std::vector<bool> LitButtons(const QuestionBox &q, int chosen, int hover)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, q.width, q.height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    QuestionDraw(s, q, chosen, hover);
    std::vector<bool> lit;
    for (int b = 0; b < 2; b++) {
        const int x = q.buttonX[b] + 4, y = q.buttonY + QUESTION_BUTTON_H / 2;
        const Uint32 pixel = ((const Uint32 *)s->pixels)[y * (s->pitch / 4) + x];
        lit.push_back(pixel == SDL_MapRGB(s->format, 90, 140, 220));
    }
    SDL_FreeSurface(s);
    return lit;
}

// The button shown chosen is the one Enter answers: Yes at first, No after
// Tab or an arrow key; Y, N and Escape answer whatever is chosen.
TEST(PlatformQuestion, EnterAnswersTheButtonShownChosen)
{
    const QuestionBox q = QuestionLayout("Do you want to see it in Fullscreen?\nYes: Fullscreen, No: the window");
    ASSERT_EQ(q.count, 2);
    const struct {
        std::vector<int> keys; // the last one answers
        bool yesLit, noLit;    // before the last key
        int answer;            // 1 Yes, 0 No
    } cases[] = {
        {{SDLK_RETURN}, true, false, 1},
        {{SDLK_KP_ENTER}, true, false, 1},
        {{SDLK_TAB, SDLK_RETURN}, false, true, 0},
        {{SDLK_RIGHT, SDLK_LEFT, SDLK_RETURN}, true, false, 1},
        {{SDLK_a, SDLK_RETURN}, true, false, 1},
        {{SDLK_TAB, SDLK_y}, false, true, 1},
        {{SDLK_n}, true, false, 0},
        {{SDLK_ESCAPE}, true, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        int chosen = 0;
        for (size_t i = 0; i + 1 < c.keys.size(); i++)
            EXPECT_EQ(QuestionKey(c.keys[i], &chosen), -1) << "answers nothing";
        EXPECT_EQ(LitButtons(q, chosen, -1), (std::vector<bool>{c.yesLit, c.noLit}));
        EXPECT_EQ(QuestionKey(c.keys.back(), &chosen), c.answer);
    }
    // The mouse lights the button under it as well; clicks answer that one.
    EXPECT_EQ(LitButtons(q, 0, 1), (std::vector<bool>{true, true}));
    EXPECT_EQ(QuestionButtonAt(q, q.buttonX[1] + 1, q.buttonY + 1), 1);
    EXPECT_EQ(QuestionButtonAt(q, q.buttonX[0] + QUESTION_BUTTON_W, q.buttonY + 1), -1);
}

} // namespace
