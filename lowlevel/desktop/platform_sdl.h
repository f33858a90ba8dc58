// Parts of the SDL platform layer (platform_sdl.cpp) that its tests reach:
// the start-up question's box, drawn and answered apart from its window.
#ifndef PLATFORM_SDL_H
#define PLATFORM_SDL_H

#include <SDL.h>

enum { QUESTION_BUTTON_W = 80, QUESTION_BUTTON_H = 24 };

struct QuestionBox {
    char lines[4][128];
    int count;
    int width, height;  // of the window
    int buttonX[2];     // left edges of Yes and No
    int buttonY;        // top edge of both
};

QuestionBox QuestionLayout(const char *text);
int QuestionButtonAt(const QuestionBox &q, int x, int y);
void QuestionDraw(SDL_Surface *s, const QuestionBox &q, int chosen, int hover);
int QuestionKey(int key, int *chosen);

#endif
