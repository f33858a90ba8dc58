// The intro's terminal font as the generators read it from font.txt: each glyph
// starts at a line beginning with '@' and has rows of 8 characters ('#' ink);
// empty lines and lines starting with "# " are comments.
#ifndef TERMINAL_FONT_H
#define TERMINAL_FONT_H

#include <fstream>
#include <string>
#include <vector>

using TerminalFont = std::vector<std::vector<std::string>>;

// Reads the glyphs' rows; false with a reason in *error when the file cannot be
// read or a row is not 8 characters wide.
inline bool ReadTerminalFont(const std::string &path, TerminalFont *glyphs, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    glyphs->clear();
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.empty() || l.rfind("# ", 0) == 0)
            continue;
        if (l[0] == '@') {
            glyphs->emplace_back();
            continue;
        }
        if (glyphs->empty() || l.size() != 8) {
            *error = "bad font row '" + l + "'";
            return false;
        }
        glyphs->back().push_back(l);
    }
    return true;
}

#endif
