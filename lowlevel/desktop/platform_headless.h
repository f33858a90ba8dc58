// Controls of the headless platform layer, for tests: a window in memory,
// scripted events and mouse, and a manual clock that delays advance.
#ifndef PLATFORM_HEADLESS_H
#define PLATFORM_HEADLESS_H

void Headless_Reset(void);
void Headless_PushKey(int key, int down);
void Headless_PushQuit(void);
// A press (down 1) or release (down 0) of the left mouse button at (x, y).
void Headless_PushLeftButton(int x, int y, int down);
// Any other window event (mouse motion, focus, exposure).
void Headless_PushOther(void);
// Ends what is pending now: the events pushed after it arrive one poll later,
// as if in a later frame.
void Headless_PushFrameEnd(void);
void Headless_SetMouse(int x, int y, int leftHeld);
void Headless_SetTicks(unsigned ms);
unsigned Headless_TotalDelay(void);
void Headless_SetAnswer(int yes);
// The rectangle of the last window update, or all zero.
void Headless_LastUpdate(int *x, int *y, int *w, int *h);

#endif
