// The built-in soundtrack: a complete Impulse Tracker module ("IMPM"),
// generated at build time by assets/music/gen_music.cpp.
#ifndef ORV_MUSIC_DATA_H
#define ORV_MUSIC_DATA_H

extern "C" const unsigned char g_MUSIC_MAIN[];
extern "C" const unsigned g_MUSIC_MAIN_SIZE;

#endif
