// The overlay menu: the pausable demo clock, the volume box and the tiny
// menu, all drawn on the hardware cursor layer.
#ifndef ZOL_TINYMENU_VOL_H
#define ZOL_TINYMENU_VOL_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_TMV_Vol_Initialize(int lcd, int pal);
int ZOL_TMV_TinyMenu_Initialize(int lcd, int pal);
int ZOL_TMV_Start_Absolute_Timer(void);
unsigned ZOL_TMV_Retrieve_Absolute_Timer(void);
int ZOL_TMV_HandleVolAndTinyMenu(unsigned buttons, unsigned previousButtons);
int ZOL_TMV_TinyMenu_GetState(void);
int ZOL_TMV_Vol_GetVolume(void);

// Provided by the shell's music glue; the menu calls them.
void TinyMenu_VolumeUpdate(void);
void TinyMenu_TogglePause(void);

#ifdef __cplusplus
}
#endif

#endif
