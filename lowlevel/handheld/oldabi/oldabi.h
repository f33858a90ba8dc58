/* The handheld's Linux 2.4 with the old ARM ABI: what this program's own
   system layer adds to the C library (see syscalls.c). */
#ifndef ORV_OLDABI_H
#define ORV_OLDABI_H

#ifdef __cplusplus
extern "C" {
#endif

/* newlib's open flags in the kernel's numbering. */
long ORV_OldAbiOpenFlags(int flags);

#ifdef __cplusplus
}
#endif

#endif
