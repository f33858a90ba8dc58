// Whole-file output that never leaves a partial file behind.
#ifndef ZOL_FILE_H
#define ZOL_FILE_H

#ifdef __cplusplus
extern "C" {
#endif

// Writes a whole file in one go: into a new temporary file in the same folder,
// then renamed over the final name, so that the final name is either the
// complete new file or whatever was there before (a failed write removes the
// temporary file). A symbolic link at the final name is replaced, not
// followed. With durable set the data reaches the disk before the rename.
// Returns 0, or -1 with errno set.
int ZOL_WriteFileAtomic(const char *path, const void *data, unsigned long size, int durable);

#ifdef __cplusplus
}
#endif

#endif
