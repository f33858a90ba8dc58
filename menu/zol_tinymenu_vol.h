// The overlay menu: the pausable demo clock, the volume box and the tiny
// menu, all drawn on the hardware cursor layer.
#ifndef ZOL_TINYMENU_VOL_H
#define ZOL_TINYMENU_VOL_H

#ifdef __cplusplus
extern "C" {
#endif

// ---- Cursor images in video memory ------------------------------------------------
#define ZOL_TMV_MENU_IMAGE 0x7F4800u   // the menu, rewritten every frame it is drawn
#define ZOL_TMV_MUTED_IMAGE 0x7F5000u  // the muted volume box
#define ZOL_TMV_LEVEL_IMAGE 0x7F5800u  // volume box of level i at + 0x800 * i, i = 0..20
#define ZOL_TMV_IMAGE_STRIDE 0x800u
#define ZOL_TMV_VOLUME_LEVELS 21

// ---- Timings (ms) -------------------------------------------------------------------
#define ZOL_TMV_VOLUME_SHOW_MS 2000u
#define ZOL_TMV_VOLUME_FLICKER_MS 200u
#define ZOL_TMV_VOLUME_FADE_MS 240u
#define ZOL_TMV_MENU_SLIDE_MS 320u
#define ZOL_TMV_MENU_CHANGE_MS 290u
#define ZOL_TMV_MENU_PULSE_MS 1750u

// ---- Menu states ----------------------------------------------------------------------
enum {
    ZOL_TMV_RUNNING = 0, // menu closed, demo running
    ZOL_TMV_OPEN = 1,    // menu open, demo paused
    ZOL_TMV_QUIT = 2,    // the user chose to quit
    ZOL_TMV_HIDDEN = 3   // paused with the menu hidden
};

// ---- Demo clock -------------------------------------------------------------------------
extern unsigned g_TMV_ABSOLUTE_TIMER_START;       // time at which demo time 0 lies
extern unsigned g_TMV_ABSOLUTE_TIMER_START_PAUSE; // start of the current pause, 0 when running

// ---- Volume control -------------------------------------------------------------------------
extern int g_TMV_VOLUME_INDEX;                        // level 0..20
extern int g_TMV_VOLUME_TABLE[ZOL_TMV_VOLUME_LEVELS]; // player volume of each level, 0..128
extern int g_TMV_MUTE_ENABLE;
extern int g_TMV_IS_VOLUME_CHANGE;            // set by every change, cleared when the volume is read
extern int g_TMV_IS_VOLUME_SHOW;              // the volume box owns the cursor
extern unsigned g_TMV_VOLCTRL_SHOW_UNTIL_TIME; // end of the box display, 0 = not shown
extern unsigned g_TMV_VOLCTRL_TILD_TIME;       // end of the flicker at a limit, 0 = none
extern int g_TMV_Volume_LCD;                   // 1 panel layout, 0 TV layout
extern unsigned short g_TMV_VOLCTRL_POSX, g_TMV_VOLCTRL_POSY;

// ---- Tiny menu ------------------------------------------------------------------------------
extern int g_TMV_TINYMENU_STATE;  // ZOL_TMV_RUNNING .. ZOL_TMV_HIDDEN
extern int g_TMV_TINYMENU_SHOW;   // the menu owns the cursor
extern int g_TMV_TINYMENU_SELITEM; // 0 resume, 1 hide the menu, 2 quit
extern unsigned g_TMV_TINYMENU_FADEIN_UNTIL_TIME, g_TMV_TINYMENU_FADEOUT_UNTIL_TIME;
extern unsigned g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME, g_TMV_TINYMENU_DO_PREV_UNTIL_TIME;
extern unsigned g_TMV_TINYMENU_TIME_START_SHOWING; // last opening or item change (drives the glint)
extern int g_TMV_TINYMENU_NEXT_PRESSED, g_TMV_TINYMENU_PREV_PRESSED;
extern int g_TMV_Tinymenu_LCD;
extern unsigned short g_TMV_TINYMENU_POSX, g_TMV_TINYMENU_POSY;
extern unsigned char g_TMV_TINYMENU_BUFFER[2048];

// ---- Built-in pictures (cursor format: 2 bits per pixel, leftmost pixel in the
// low bits, rows of ceil(2 * width / 8) bytes; 0 colour 2, 1 colour 1,
// 2 transparent, 3 inverted) ------------------------------------------------------------
extern const unsigned char BMP_VOLUMEBKG_SMALL[152];       // 32 x 19, bar on rows 13..15, columns 3..28
extern const unsigned char BMP_VOLUMEBKG_MUTED_SMALL[152]; // 32 x 19
extern const unsigned char BMP_VOLUMEBKG_BIG[480];         // 64 x 30, bar on rows 20..24, columns 4..59
extern const unsigned char BMP_VOLUMEBKG_MUTED_BIG[480];   // 64 x 30
// The digits 0..9 (BMP_VOLUME_NUMBER_1 is 0), 11 x 13 each in 64-byte slots.
extern const unsigned char BMP_VOLUME_NUMBER_1[64], BMP_VOLUME_NUMBER_2[64], BMP_VOLUME_NUMBER_3[64],
    BMP_VOLUME_NUMBER_4[64], BMP_VOLUME_NUMBER_5[64], BMP_VOLUME_NUMBER_6[64], BMP_VOLUME_NUMBER_7[64],
    BMP_VOLUME_NUMBER_8[64], BMP_VOLUME_NUMBER_9[64], BMP_VOLUME_NUMBER_10[64];
// Item icons (1 resume, 2 quit, 3 hide): 20 x 20 and 40 x 40.
extern const unsigned char BMP_TINYMENU_ICON_SMALL_1[100], BMP_TINYMENU_ICON_SMALL_2[100],
    BMP_TINYMENU_ICON_SMALL_3[100];
extern const unsigned char BMP_TINYMENU_ICON_BIG_1[400], BMP_TINYMENU_ICON_BIG_2[400], BMP_TINYMENU_ICON_BIG_3[400];
// Item labels: 32 x 12 and 64 x 24.
extern const unsigned char BMP_TINYMENU_LABEL_SMALL_1[96], BMP_TINYMENU_LABEL_SMALL_2[96],
    BMP_TINYMENU_LABEL_SMALL_3[96];
extern const unsigned char BMP_TINYMENU_LABEL_BIG_1[384], BMP_TINYMENU_LABEL_BIG_2[384],
    BMP_TINYMENU_LABEL_BIG_3[384];
// Arrows (1 next released, 2 previous released, 3 next pressed, 4 previous pressed): 6 x 20 and 12 x 40.
extern const unsigned char BMP_TINYMENU_ARROWS_SMALL_1[40], BMP_TINYMENU_ARROWS_SMALL_2[40],
    BMP_TINYMENU_ARROWS_SMALL_3[40], BMP_TINYMENU_ARROWS_SMALL_4[40];
extern const unsigned char BMP_TINYMENU_ARROWS_BIG_1[120], BMP_TINYMENU_ARROWS_BIG_2[120],
    BMP_TINYMENU_ARROWS_BIG_3[120], BMP_TINYMENU_ARROWS_BIG_4[120];

// ---- Called by the shell ----------------------------------------------------------------------
// Volume state and the 22 volume box images; lcd 1 selects the 320x240 panel layout.
int ZOL_TMV_Vol_Initialize(int lcd, int pal);
int ZOL_TMV_TinyMenu_Initialize(int lcd, int pal);
int ZOL_TMV_Start_Absolute_Timer(void);
// Demo time in ms; stands still while the menu has paused the demo.
unsigned ZOL_TMV_Retrieve_Absolute_Timer(void);
// The per-frame entry: volume buttons, volume box, menu navigation and drawing.
int ZOL_TMV_HandleVolAndTinyMenu(unsigned buttons, unsigned previousButtons);
int ZOL_TMV_TinyMenu_GetState(void);
// Clears the change flag; 0 when muted, else the level's player volume.
int ZOL_TMV_Vol_GetVolume(void);

// ---- Operations of the per-frame entry -----------------------------------------------------------
int ZOL_TMV_Vol_IncVolume(void);
int ZOL_TMV_Vol_DecVolume(void);
int ZOL_TMV_Vol_Mute(void);
// Shows, animates or removes the volume box; returns the change flag.
int ZOL_TMV_Vol_Update(void);
int ZOL_TMV_TinyMenu_Activate(void);
int ZOL_TMV_TinyMenu_Awake(void);
int ZOL_TMV_TinyMenu_Next(void);
int ZOL_TMV_TinyMenu_Prev(void);
int ZOL_TMV_TinyMenu_Select(void);
int ZOL_TMV_TinyMenu_SetNextState(int pressed);
int ZOL_TMV_TinyMenu_SetPreviousState(int pressed);
int ZOL_TMV_TinyMenu_Update(void);

// Provided by the shell's music glue; the menu calls them.
void TinyMenu_VolumeUpdate(void);
void TinyMenu_TogglePause(void);

#ifdef __cplusplus
}
#endif

#endif
