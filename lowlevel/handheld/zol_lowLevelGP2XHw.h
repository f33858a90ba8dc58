// The handheld backend reaches the hardware only through this layer: the
// memory device and its mappings, 16- and 32-bit register accesses, and the
// device files. Two implementations are chosen at link time:
//   zol_lowLevelGP2XHwReal.cpp  the handheld itself ("/dev/mem", volatile accesses);
//   zol_lowLevelGP2XHwSim.cpp   a model of the display controller in plain memory
//                               (see zol_lowLevelGP2XSim.h), for tests and for
//                               TheOrvalith_sim on this machine.
#ifndef ZOL_LOWLEVELGP2XHW_H
#define ZOL_LOWLEVELGP2XHW_H

#ifdef __cplusplus
extern "C" {
#endif

// Physical ranges of the handheld.
#define GP2X_REG_PHYS 0xC0000000u   // display controller, GPIO, clocks: 16-bit registers
#define GP2X_REG_SIZE 0x10000u
#define GP2X_BLIT_PHYS 0xE0024000u  // blitter and rotator: 32-bit registers
#define GP2X_BLIT_SIZE 0x200u
#define GP2X_VIDEO_PHYS 0x3800000u  // video memory
#define GP2X_VIDEO_SIZE 0x800000u
#define GP2X_UPPER_PHYS 0x3000000u  // upper memory: the second core's program and memory
#define GP2X_UPPER_SIZE 0x600000u

// Opens the memory device read-write; -1 (after a line saying why) when it
// cannot be opened.
int GP2XHW_OpenMem(void);
void GP2XHW_CloseMem(int fd);
// Maps size bytes of physical memory at phys (shared, readable and
// writable); 0 when the mapping fails.
void *GP2XHW_Map(int fd, unsigned phys, unsigned size);
void GP2XHW_Unmap(void *map, unsigned size);

// Register accesses at a byte offset into a mapping made by GP2XHW_Map.
unsigned short GP2XHW_Read16(void *map, unsigned offset);
void GP2XHW_Write16(void *map, unsigned offset, unsigned short value);
unsigned GP2XHW_Read32(void *map, unsigned offset);
void GP2XHW_Write32(void *map, unsigned offset, unsigned value);

// Device files: open (flags as open(2)), read, close; -1 on failure.
int GP2XHW_Open(const char *path, int flags);
int GP2XHW_Read(int fd, void *buffer, unsigned bytes);
void GP2XHW_Close(int fd);
// Changes to dir and replaces the process with program (its only argument
// is its own path). Returns only when that fails.
void GP2XHW_Exec(const char *dir, const char *program);
// After the second core has been released to run: 0 when the machine could
// not start it (the simulator: no thread could be created for it), else 1.
int GP2XHW_CoreStarted(void);
// The environment settings the machine itself takes (ZOL_USES_* of
// zol_settings.h): none on the handheld, the simulator's own on this machine.
unsigned GP2XHW_SettingsUsed(void);
// Last on the way out: 1 when the machine around the program saw the run
// fail (the simulator: a frame could not be captured), else 0.
int GP2XHW_RunFailed(void);

#ifdef __cplusplus
}
#endif

#endif
