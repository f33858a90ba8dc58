// What the platform layers over SDL (the desktop window, the browser's
// canvas) share: SDL's events reduced to the backend's, the mouse, the clock.
#include "zol_platform.h"

void PLAT_FromSdlEvent(const SDL_Event *e, PlatEvent *event)
{
    event->key = event->x = event->y = 0;
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event->type = e->type == SDL_KEYDOWN ? PLAT_EV_KEYDOWN : PLAT_EV_KEYUP;
        event->key = e->key.keysym.sym;
        break;
    case SDL_QUIT:
        event->type = PLAT_EV_QUIT;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e->button.button != SDL_BUTTON_LEFT) {
            event->type = PLAT_EV_NONE;
            break;
        }
        event->type = e->type == SDL_MOUSEBUTTONDOWN ? PLAT_EV_LEFTDOWN : PLAT_EV_LEFTUP;
        event->x = e->button.x;
        event->y = e->button.y;
        break;
    default:
        event->type = PLAT_EV_NONE;
        break;
    }
}

void PLAT_GetMouse(int *x, int *y, int *leftHeld)
{
    SDL_PumpEvents();
    Uint8 buttons = SDL_GetMouseState(x, y);
    *leftHeld = (buttons & SDL_BUTTON(1)) != 0;
}

unsigned PLAT_GetTicks(void) { return SDL_GetTicks(); }
