// The four intro logos, painted at 360x288.
#ifndef INTRO_LOGOS_H
#define INTRO_LOGOS_H

#include <string>
#include <vector>

enum LogoId { LOGO_ZOLVANE, LOGO_KALMETH, LOGO_OSTREL, LOGO_ORVALITH };

// The logo as 360x288 RGB565 pixels, row by row. When previewPath is not
// empty, the full-precision painting is also written there as a PPM file.
std::vector<unsigned short> PaintLogo(LogoId id, const std::string &previewPath);

#endif
