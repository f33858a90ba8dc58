// Platform layer in a web browser: emscripten's SDL 1.2 (the page's canvas,
// its keyboard and mouse events, the clock) and a few lines of the page's
// JavaScript. The program keeps its own frame loop: every presented frame
// hands control back to the browser until the display's next frame
// (Asyncify suspends the program meanwhile), so the browser draws each
// frame once, events arrive and the music's audio buffers are filled.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_platform.h"

// The window as the backend sees it: a packed 24-bit picture in memory.
// The page's canvas (SDL's screen surface, 32 bits) gets it at every update.
static SDL_Surface s_Frame;
static unsigned char *s_pFramePixels = 0;
static SDL_Surface *s_Screen = 0;
static unsigned s_ulPresented = 0; // frames drawn on the canvas since the start

// SDL's screen surface is written whole at every update: nothing needs to
// be read back from the canvas when it is locked, and every pixel's alpha is
// set here.
EM_JS(void, WebSetUpCanvas, (), {
    SDL.defaults.copyOnLock = false;
    SDL.defaults.discardOnLock = true;
    SDL.defaults.opaqueFrontBuffer = false;
});

// The waits below suspend the program (Asyncify) and resume it from a
// browser callback with Module.resumeProgram (resume.js), which takes the
// program's end, when it comes during that resumption, as the normal end.
// They are listed as asynchronous imports in cmake/web_program.cmake.

// Until the display's next frame. When the page is hidden the browser stops
// drawing frames; a timer then keeps the demo going at a low pace.
EM_JS(void, WebWaitForDisplay, (), {
    return Asyncify.handleSleep(wakeUp => {
        const frame = requestAnimationFrame(() => { clearTimeout(timer); Module.resumeProgram(wakeUp); });
        const timer = setTimeout(() => { cancelAnimationFrame(frame); Module.resumeProgram(wakeUp); }, 250);
    });
});

// For ms milliseconds, one display frame after another.
EM_JS(void, WebWaitMs, (unsigned ms), {
    const until = performance.now() + ms;
    return Asyncify.handleSleep(wakeUp => {
        const step = () => {
            const left = until - performance.now();
            if (left > 0)
                setTimeout(step, Math.min(16, left));
            else
                Module.resumeProgram(wakeUp);
        };
        step();
    });
});

// Tells the page that frame n is on the canvas (Module.onFrame, if it has one).
EM_JS(void, WebFramePresented, (unsigned n), {
    if (Module['onFrame'])
        Module['onFrame'](n);
});

// The page asks the question (Module.askYesNo returns a promise of true or
// false); a page without one takes the windowed default.
EM_JS(int, WebAskYesNo, (const char *title, const char *text), {
    if (!Module['askYesNo'])
        return 0;
    const question = Module['askYesNo'](UTF8ToString(title), UTF8ToString(text));
    return Asyncify.handleSleep(wakeUp => question.then(yes => Module.resumeProgram(wakeUp, yes ? 1 : 0)));
});

EM_JS(void, WebSetTitle, (const char *caption), { document.title = UTF8ToString(caption); });

// Over the canvas only (SDL's own hiding would lock the pointer).
EM_JS(void, WebShowCursor, (int show), { Module["canvas"].style.cursor = show ? "" : "none"; });

// emscripten's SDL_WasInit starts SDL itself and always says yes: the layer
// keeps its own note.
static bool s_bStarted = false;

int PLAT_Init(void)
{
    if (s_bStarted)
        return 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        printf("Could not start the video driver: %s\n", SDL_GetError());
        return 1;
    }
    WebSetUpCanvas();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    s_ulPresented = 0;
    s_bStarted = true;
    return 0;
}

void PLAT_Quit(void)
{
    s_bStarted = false;
    s_Screen = 0;
    free(s_pFramePixels);
    s_pFramePixels = 0;
    memset(&s_Frame, 0, sizeof s_Frame);
    SDL_Quit();
}

// The browser keeps the page's size: a full-screen mode is the page's to
// ask for (it does on the answer Yes to the start-up question).
SDL_Surface *PLAT_OpenWindow(int width, int height, int)
{
    s_Screen = SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
    unsigned char *pixels = s_Screen ? (unsigned char *)realloc(s_pFramePixels, (size_t)width * height * 3) : 0;
    if (!pixels) {
        printf("Could not open a %dx%d window: %s\n", width, height, s_Screen ? "out of memory" : SDL_GetError());
        s_Screen = 0;
        return 0;
    }
    s_pFramePixels = pixels;
    memset(pixels, 0, (size_t)width * height * 3);
    memset(&s_Frame, 0, sizeof s_Frame);
    s_Frame.w = width;
    s_Frame.h = height;
    s_Frame.pitch = (Uint16)(width * 3);
    s_Frame.pixels = pixels;
    return &s_Frame;
}

void PLAT_SetCaption(const char *caption) { WebSetTitle(caption); }
void PLAT_SetIcon(SDL_Surface *) {} // the page has its own icon
void PLAT_ShowCursor(int show) { WebShowCursor(show); }

// The whole picture goes to the canvas (the backend always updates all of
// it), then the program waits for the display's next frame.
void PLAT_UpdateRect(int, int, int, int)
{
    if (!s_Screen || !s_pFramePixels || SDL_LockSurface(s_Screen) != 0)
        return;
    const int w = s_Frame.w < s_Screen->w ? s_Frame.w : s_Screen->w;
    const int h = s_Frame.h < s_Screen->h ? s_Frame.h : s_Screen->h;
    for (int y = 0; y < h; y++) {
        const unsigned char *src = s_pFramePixels + (size_t)y * s_Frame.pitch;
        Uint32 *dst = (Uint32 *)((Uint8 *)s_Screen->pixels + (size_t)y * s_Screen->pitch);
        for (int x = 0; x < w; x++, src += 3)
            dst[x] = 0xFF000000u | (Uint32)src[0] << 16 | (Uint32)src[1] << 8 | src[2]; // blue, green, red in memory
    }
    SDL_UnlockSurface(s_Screen);
    WebFramePresented(s_ulPresented++);
    WebWaitForDisplay();
}

int PLAT_PollEvent(PlatEvent *event)
{
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return 0;
    PLAT_FromSdlEvent(&e, event);
    return 1;
}

// A wait shorter than a display frame is part of the wait for the display
// that ends every presented frame; a longer one (the title card) is spent
// in the browser.
void PLAT_Delay(unsigned ms)
{
    if (ms >= 17)
        WebWaitMs(ms);
}

int PLAT_AskYesNo(const char *title, const char *text) { return WebAskYesNo(title, text); }
