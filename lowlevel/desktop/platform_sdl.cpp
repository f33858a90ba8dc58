// Platform layer over SDL 1.2: the real window, keyboard, mouse and clock.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "zol_lowLevelDbg.h"
#include "platform_sdl.h"
#include "zol_platform.h"

static SDL_Surface *s_Window = 0;
// SDL's dummy and offscreen video drivers show nothing: updating their window
// would only spend time converting pixels for nobody, and nobody can answer a
// question asked there.
static bool s_bInvisible = false;

static bool InvisibleDriver()
{
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name))
        return true;
    return strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0;
}

// The video driver the user named in SDL_VIDEODRIVER, or 0.
static const char *NamedDriver()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    return driver && *driver ? driver : 0;
}

static bool DisplayNamed()
{
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The display the window should appear on, as named in the environment.
static const char *DisplayName()
{
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return x11 && *x11 ? x11 : wayland && *wayland ? wayland : "";
}

// SDL's driver for the display that is named: X11 where DISPLAY names one,
// else Wayland. Left to itself, SDL goes on to its other drivers when the
// display refuses, and Wayland's library, probed without a runtime folder,
// prints a line of its own on standard error for every try.
static const char *DriverOfDisplay()
{
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return x11 && *x11 ? "x11" : wayland && *wayland ? "wayland" : 0;
}

// A display answers most of the time but not always: a busy X server refuses
// some connections, and the program connects twice in a row (the start-up
// question, then the window). Tries again for a while before giving up; a
// display that did not answer that long is tried only once more, so the
// program ends after those two seconds.
static const unsigned VIDEO_TRIES_MS = 2000, VIDEO_RETRY_PAUSE_MS = 50;
static char s_DisplayGaveUp[256] = ""; // the display given up on

static double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// One start of SDL's video, on the driver of the named display unless the
// user named a driver. A start that leaves no driver in use (SDL can report
// success on a try after a failed one) is no start.
static int InitVideo(bool subsystem)
{
    const char *pin = NamedDriver() ? 0 : DriverOfDisplay();
    if (pin)
        setenv("SDL_VIDEODRIVER", pin, 1);
    int status = subsystem ? SDL_InitSubSystem(SDL_INIT_VIDEO) : SDL_Init(SDL_INIT_VIDEO);
    if (pin)
        unsetenv("SDL_VIDEODRIVER");
    char name[32] = "";
    if (status == 0 && !SDL_VideoDriverName(name, sizeof name)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("the display did not answer");
        status = -1;
    }
    return status;
}

static int StartVideo(bool subsystem)
{
    const bool retry = DisplayNamed() && strcmp(DisplayName(), s_DisplayGaveUp) != 0;
    const double until = NowMs() + (retry ? VIDEO_TRIES_MS : 0);
    for (;;) {
        if (InitVideo(subsystem) == 0) {
            // Refused by the display, SDL may settle for a driver that shows
            // nothing; unless one was asked for, that is no window either.
            if (NamedDriver() || !InvisibleDriver())
                return 0;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetError("the display did not answer");
        }
        if (NowMs() >= until) {
            if (retry)
                snprintf(s_DisplayGaveUp, sizeof s_DisplayGaveUp, "%s", DisplayName());
            return -1;
        }
        usleep(VIDEO_RETRY_PAUSE_MS * 1000);
    }
}

// Video first: a window on the display named in DISPLAY or WAYLAND_DISPLAY,
// SDL's dummy driver (announced in one line) where none is named. A named
// display, or a video driver the user named, must work. Sound and joystick
// are optional: when SDL's audio cannot start, the music tries its other
// outputs.
int PLAT_Init(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    const char *named = NamedDriver();
    bool fallBack = !named && !DisplayNamed();
    if (!fallBack) {
        if (StartVideo(false) != 0) {
            if (named)
                printf("Could not start the video driver %s: %s\n", named, SDL_GetError());
            else
                printf("Could not open the display %s: %s\n", DisplayName(), SDL_GetError());
            return 1;
        }
    }
    if (fallBack) {
        printf("No display could be opened: the demo plays without a window.\n");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            printf("Could not start the video driver dummy: %s\n", SDL_GetError());
            return 1;
        }
    }
    s_bInvisible = InvisibleDriver();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    return 0;
}

// ---- A window destroyed from outside ------------------------------------------------------
// Another X client can destroy the window (a window manager's kill, xdotool
// windowclose). SDL 1.2 has no event for that: the next drawing into the window
// raises an X error, and Xlib's default handler ends the process from inside
// the library. Errors about a window or drawable that no longer exists are
// taken here as the window having been closed; the frame loop then ends as on
// a normal close. libX11 is only reached when SDL's X11 driver loaded it.
struct XErrorInfo {
    int type;
    void *display;
    unsigned long resourceid, serial;
    unsigned char error_code, request_code, minor_code;
};
typedef int (*XErrorHandler)(void *, XErrorInfo *);
typedef XErrorHandler (*XSetErrorHandlerFn)(XErrorHandler);
typedef int (*XIOErrorHandler)(void *);
typedef XIOErrorHandler (*XSetIOErrorHandlerFn)(XIOErrorHandler);
enum { X_BAD_WINDOW = 3, X_BAD_DRAWABLE = 9 };

static void *s_pX11 = 0;
static XErrorHandler s_PreviousXError = 0;
static XIOErrorHandler s_PreviousXIOError = 0;
static bool s_bWindowLost = false, s_bLossReported = false;

static int OnXError(void *display, XErrorInfo *e)
{
    if (e->error_code == X_BAD_WINDOW || e->error_code == X_BAD_DRAWABLE) {
        s_bWindowLost = true;
        return 0;
    }
    return s_PreviousXError ? s_PreviousXError(display, e) : 0;
}

// The connection itself is gone (the client was killed off the display):
// nothing more can be drawn or asked, and Xlib does not let the program go
// on. It ends here, as after a normal close; capture files are only ever
// complete or absent.
static int OnXIOError(void *)
{
    printf("The window was closed from outside: the demo ends.\n");
    fflush(stdout);
    _exit(0);
}

// After every opening of the window: SDL may have put its own handlers in
// place meanwhile; they stay behind ours.
static void WatchX11Window()
{
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name) || strcmp(name, "x11") != 0)
        return;
    if (!s_pX11)
        s_pX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!s_pX11)
        return;
    XSetErrorHandlerFn setError = (XSetErrorHandlerFn)dlsym(s_pX11, "XSetErrorHandler");
    XSetIOErrorHandlerFn setIOError = (XSetIOErrorHandlerFn)dlsym(s_pX11, "XSetIOErrorHandler");
    if (setError) {
        XErrorHandler previous = setError(OnXError);
        if (previous != OnXError)
            s_PreviousXError = previous;
    }
    if (setIOError) {
        XIOErrorHandler previous = setIOError(OnXIOError);
        if (previous != OnXIOError)
            s_PreviousXIOError = previous;
    }
}

static void UnwatchX11Window()
{
    if (!s_pX11)
        return;
    XSetErrorHandlerFn setError = (XSetErrorHandlerFn)dlsym(s_pX11, "XSetErrorHandler");
    XSetIOErrorHandlerFn setIOError = (XSetIOErrorHandlerFn)dlsym(s_pX11, "XSetIOErrorHandler");
    if (setError)
        setError(s_PreviousXError);
    if (setIOError)
        setIOError(s_PreviousXIOError);
    dlclose(s_pX11);
    s_pX11 = 0;
    s_PreviousXError = 0;
    s_PreviousXIOError = 0;
}

void PLAT_Quit(void)
{
    s_Window = 0;
    if (s_bWindowLost) {
        // SDL would destroy the window again and then close the display
        // with Xlib's own handler back in place, which ends the process over
        // the error. Its video is left to the end of the process instead.
        SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK);
        return;
    }
    SDL_Quit();
    UnwatchX11Window();
}

SDL_Surface *PLAT_OpenWindow(int width, int height, int fullscreen)
{
    s_Window = SDL_SetVideoMode(width, height, 24, fullscreen ? SDL_FULLSCREEN : 0);
    if (!s_Window && fullscreen)
        s_Window = SDL_SetVideoMode(width, height, 24, 0);
    if (!s_Window)
        printf("Could not open a %dx%d window: %s\n", width, height, SDL_GetError());
    else
        WatchX11Window();
    return s_Window;
}

void PLAT_SetCaption(const char *caption) { SDL_WM_SetCaption(caption, 0); }
void PLAT_SetIcon(SDL_Surface *icon) { SDL_WM_SetIcon(icon, 0); }
void PLAT_ShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void PLAT_UpdateRect(int x, int y, int width, int height)
{
    if (s_Window && !s_bInvisible && !s_bWindowLost)
        SDL_UpdateRect(s_Window, x, y, width, height);
}

int PLAT_PollEvent(PlatEvent *event)
{
    if (s_bWindowLost && !s_bLossReported) {
        s_bLossReported = true;
        event->type = PLAT_EV_QUIT;
        event->key = event->x = event->y = 0;
        return 1;
    }
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return 0;
    PLAT_FromSdlEvent(&e, event);
    return 1;
}

void PLAT_Delay(unsigned ms) { SDL_Delay(ms); }

// ---- The start-up question, drawn with the console font ----------------------------------
static void FillRect(SDL_Surface *s, int x, int y, int w, int h, Uint32 colour)
{
    SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(s, &r, colour);
}

static void DrawText(SDL_Surface *s, int x, int y, const char *text, Uint32 colour)
{
    for (; *text; text++, x += 8) {
        const unsigned char *glyph = g_uc_ZOL_DBG_CHARSET + 8 * (unsigned char)*text;
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++)
                if (glyph[row] & (0x80 >> col))
                    FillRect(s, x + col, y + row, 1, 1, colour);
    }
}

// The question's box for this text: lines (at most four, the longest sets the
// width) and where the buttons are.
QuestionBox QuestionLayout(const char *text)
{
    QuestionBox q = {};
    int longest = 0;
    for (const char *p = text; *p && q.count < 4; q.count++) {
        const char *end = strchr(p, '\n');
        int n = end ? (int)(end - p) : (int)strlen(p);
        if (n > 127)
            n = 127;
        memcpy(q.lines[q.count], p, (size_t)n);
        q.lines[q.count][n] = 0;
        if (n > longest)
            longest = n;
        p = end ? end + 1 : p + strlen(p);
    }
    q.width = longest * 8 + 40;
    q.height = 40 + q.count * 14 + 50;
    q.buttonY = q.height - 40;
    q.buttonX[0] = q.width / 2 - QUESTION_BUTTON_W - 20;
    q.buttonX[1] = q.width / 2 + 20;
    return q;
}

// The button (0 Yes, 1 No) at a window position, or -1.
int QuestionButtonAt(const QuestionBox &q, int x, int y)
{
    if (y < q.buttonY || y >= q.buttonY + QUESTION_BUTTON_H)
        return -1;
    for (int b = 0; b < 2; b++)
        if (x >= q.buttonX[b] && x < q.buttonX[b] + QUESTION_BUTTON_W)
            return b;
    return -1;
}

// The chosen button, the one Enter answers, is drawn lit, as is the one under
// the mouse; the chosen one also has a light frame.
void QuestionDraw(SDL_Surface *s, const QuestionBox &q, int chosen, int hover)
{
    const Uint32 back = SDL_MapRGB(s->format, 28, 30, 38), ink = SDL_MapRGB(s->format, 230, 232, 240);
    const Uint32 lit = SDL_MapRGB(s->format, 90, 140, 220), face = SDL_MapRGB(s->format, 60, 64, 80);
    FillRect(s, 0, 0, q.width, q.height, back);
    FillRect(s, 0, 0, q.width, 4, lit);
    for (int i = 0; i < q.count; i++)
        DrawText(s, 20, 24 + i * 14, q.lines[i], ink);
    for (int b = 0; b < 2; b++) {
        const int x = q.buttonX[b], y = q.buttonY;
        if (b == chosen)
            FillRect(s, x - 2, y - 2, QUESTION_BUTTON_W + 4, QUESTION_BUTTON_H + 4, ink);
        FillRect(s, x, y, QUESTION_BUTTON_W, QUESTION_BUTTON_H, b == chosen || b == hover ? lit : face);
        DrawText(s, x + (b == 0 ? 28 : 32), y + 8, b == 0 ? "Yes" : "No", ink);
    }
}

// A key pressed while the question is asked: Y or Enter on Yes answers Yes, N,
// Escape or Enter on No answers No (1, 0); Tab and the arrow keys move the
// choice (*chosen). -1 when the key answers nothing.
int QuestionKey(int key, int *chosen)
{
    switch (key) {
    case SDLK_y:
        return 1;
    case SDLK_n:
    case SDLK_ESCAPE:
        return 0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return *chosen == 0;
    case SDLK_TAB:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        *chosen = !*chosen;
        return -1;
    default:
        return -1;
    }
}

int PLAT_AskYesNo(const char *title, const char *text)
{
    // Nobody can answer without a display: take the windowed default.
    if ((!NamedDriver() && !DisplayNamed()) || StartVideo(true) != 0)
        return 0;
    if (InvisibleDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    const QuestionBox q = QuestionLayout(text);
    SDL_Surface *s = SDL_SetVideoMode(q.width, q.height, 32, 0);
    if (!s) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    SDL_WM_SetCaption(title, 0);
    int answer = -1, chosen = 0, hover = -1; // Yes is chosen at first, as Enter answers
    while (answer < 0) {
        QuestionDraw(s, q, chosen, hover);
        SDL_Flip(s);

        SDL_Event e;
        if (!SDL_WaitEvent(&e))
            break;
        if (e.type == SDL_QUIT) {
            answer = 2; // the question was closed, or the program was told to stop
        } else if (e.type == SDL_KEYDOWN) {
            answer = QuestionKey(e.key.keysym.sym, &chosen);
        } else if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN) {
            int mx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int my = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            hover = QuestionButtonAt(q, mx, my);
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && hover >= 0)
                answer = hover == 0 ? 1 : 0;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return answer == 2 ? -1 : answer == 1;
}
