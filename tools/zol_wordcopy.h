// Copying and filling whole 32-bit words, eight at a time. Made for memory
// that is slow to reach (the handheld maps its video memory uncached, and
// every access there is a bus transfer): one load-multiple or store-multiple
// moves eight words in one burst.
#ifndef ZOL_WORDCOPY_H
#define ZOL_WORDCOPY_H

#ifdef __cplusplus
extern "C" {
#endif

// Copies n words from src to dst; the two blocks must not overlap.
void ZOL_CopyWords(unsigned *dst, const unsigned *src, unsigned n);
// Sets n words from dst on to value.
void ZOL_FillWords(unsigned *dst, unsigned value, unsigned n);

#ifdef __cplusplus
}
#endif

#endif
