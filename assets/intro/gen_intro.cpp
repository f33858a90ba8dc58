// Builds the intro's data: the terminal font, the mouse pointer, the three
// vector words, the terminal script and the four logos.
//   gen_intro SOURCE_DIR OUTPUT_DIR [PREVIEW_DIR]
// Reads font.txt, pointer.txt, words.txt and script.txt from SOURCE_DIR and
// writes intro_data.cpp and one logo_*.cpp per logo into OUTPUT_DIR. With
// PREVIEW_DIR it also writes pictures of everything there (PPM).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "logo_art.h"
#include "logos.h"

namespace {

[[noreturn]] void Fail(const std::string &msg)
{
    std::fprintf(stderr, "gen_intro: %s\n", msg.c_str());
    std::exit(1);
}

std::vector<std::string> ReadLines(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// ---- Font ------------------------------------------------------------------------------

const int GLYPHS = 108;

std::vector<unsigned char> ReadFont(const std::string &path)
{
    std::vector<unsigned char> font(GLYPHS * 16, 0);
    std::vector<std::string> lines = ReadLines(path);
    int glyph = -1, row = 0, seen = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (l.empty() || l.rfind("# ", 0) == 0) // comments; glyph rows have no spaces
            continue;
        if (l[0] == '@') {
            if (glyph >= 0 && row != 16)
                Fail("glyph " + std::to_string(glyph) + " has " + std::to_string(row) + " rows");
            glyph = std::atoi(l.c_str() + 1);
            if (glyph != seen)
                Fail("glyph " + std::to_string(glyph) + " out of order");
            seen++;
            row = 0;
            continue;
        }
        if (glyph < 0 || row >= 16 || l.size() != 8)
            Fail("bad font line " + std::to_string(i + 1) + ": '" + l + "'");
        unsigned char bits = 0;
        for (int x = 0; x < 8; x++) {
            if (l[x] == '#')
                bits |= (unsigned char)(1 << x); // bit 0 is the leftmost pixel
            else if (l[x] != '.')
                Fail("bad font character on line " + std::to_string(i + 1));
        }
        font[glyph * 16 + row++] = bits;
    }
    if (seen != GLYPHS || row != 16)
        Fail("the font needs 108 complete glyphs");
    return font;
}

// ---- Pointer ---------------------------------------------------------------------------

const unsigned short TRANSPARENT = 0xF81F;

std::vector<unsigned short> ReadPointer(const std::string &path)
{
    const std::map<char, unsigned> palette = {
        {'K', 0x180808}, {'W', 0xFFDCA8}, {'R', 0xE83818}, {'r', 0x961408}};
    std::vector<unsigned short> px;
    for (const std::string &l : ReadLines(path)) {
        if (l.empty() || l[0] == '#')
            continue;
        if (l.size() != 22)
            Fail("pointer rows must be 22 wide");
        for (char c : l) {
            if (c == '.') {
                px.push_back(TRANSPARENT);
                continue;
            }
            auto it = palette.find(c);
            if (it == palette.end())
                Fail(std::string("unknown pointer colour '") + c + "'");
            unsigned v = it->second;
            unsigned short p = (unsigned short)((((v >> 16) & 0xF8) << 8) | (((v >> 8) & 0xFC) << 3) | ((v & 0xF8) >> 3));
            if (p == TRANSPARENT)
                Fail("a pointer colour equals the transparent value");
            px.push_back(p);
        }
    }
    if (px.size() != 22 * 22)
        Fail("the pointer needs 22 rows");
    return px;
}

// ---- Words -----------------------------------------------------------------------------

struct Word {
    std::string name;
    std::vector<std::vector<int>> lines;
};

std::vector<Word> ReadWords(const std::string &path)
{
    std::vector<Word> words;
    for (const std::string &l : ReadLines(path)) {
        if (l.empty() || l[0] == '#')
            continue;
        std::istringstream in(l);
        if (l.rfind("word ", 0) == 0) {
            Word w;
            std::string kw;
            in >> kw >> w.name;
            words.push_back(w);
            continue;
        }
        std::vector<int> v(4);
        if (words.empty() || !(in >> v[0] >> v[1] >> v[2] >> v[3]))
            Fail("bad word line: " + l);
        if (v[0] < 0 || v[0] > 680 || v[2] < 0 || v[2] > 680 || v[1] < 0 || v[1] > 100 || v[3] < 0 || v[3] > 100)
            Fail("word stroke outside 0..680 x 0..100: " + l);
        words.back().lines.push_back(v);
    }
    const char *names[3] = {"WITH", "AND", "PRESENT"};
    const size_t counts[3] = {10, 13, 27};
    if (words.size() != 3)
        Fail("words.txt needs the three words");
    for (int i = 0; i < 3; i++)
        if (words[i].name != names[i] || words[i].lines.size() != counts[i])
            Fail("word " + std::to_string(i) + " must be " + names[i] + " with " + std::to_string(counts[i]) + " strokes");
    return words;
}

// ---- Script ----------------------------------------------------------------------------

// The terminal's character map (glyph index = position).
std::string CharacterMap()
{
    std::string m;
    for (int c = 0x20; c <= 0x5F; c++)
        m += (char)c;
    m += (char)0xB0;
    for (char c = 'a'; c <= 'z'; c++)
        m += c;
    m += "{";
    m += (char)0xA6;
    m += "}~ ";
    const unsigned char tail[] = {0xA2, 0xA3, 0xB1, 0xE2, 0xB6, 0xA7, 0xB5, 0xC9, 0xE7, 0xE2, 0xEA, 0xE9};
    for (unsigned char c : tail)
        m += (char)c;
    return m;
}

std::string ReadScript(const std::string &path)
{
    std::string s;
    for (const std::string &l : ReadLines(path)) {
        if (!l.empty() && l[0] == '#')
            continue;
        s += l;
    }
    if (s.size() != 256)
        Fail("the script must be 256 characters, not " + std::to_string(s.size()));
    const std::string map = CharacterMap();
    const std::string codes = "FfNsnDLRUtcdp";
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '~') {
            if (i + 1 >= s.size() || codes.find(s[i + 1]) == std::string::npos)
                Fail("unknown script code at " + std::to_string(i));
            i++;
            continue;
        }
        if (map.find(s[i]) == std::string::npos)
            Fail(std::string("script character not in the font: '") + s[i] + "'");
    }
    if (s.substr(236) != "~N~p~p~p~p~p~p~p~p~p")
        Fail("the script must end with a speed code and nine pauses");
    return s;
}

// ---- Output ----------------------------------------------------------------------------

std::string Hex(unsigned v, int digits)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*X", digits, v);
    return b;
}

template <class T> void WriteArray(std::ostream &o, const std::vector<T> &v, int digits, int perLine)
{
    for (size_t i = 0; i < v.size(); i++) {
        o << Hex((unsigned)v[i], digits) << ",";
        if ((i + 1) % perLine == 0 || i + 1 == v.size())
            o << "\n";
    }
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream o(path, std::ios::binary);
    o << text;
    if (!o)
        Fail("cannot write " + path);
}

std::string EscapeC(const std::string &s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += (char)c;
        } else if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", c);
            r += b;
        } else {
            r += (char)c;
        }
    }
    return r;
}

// ---- Previews --------------------------------------------------------------------------

void PreviewFont(const std::string &path, const std::vector<unsigned char> &font)
{
    // 12 glyphs per row, 9 rows, white on the terminal blue, scaled 2x.
    const int cols = 12, rows = 9, S = 2;
    art::Canvas c(cols * 10 * S, rows * 18 * S);
    for (art::RGB &p : c.px)
        p = art::hex(0x0055AA);
    for (int g = 0; g < GLYPHS; g++) {
        int ox = (g % cols) * 10 + 1, oy = (g / cols) * 18 + 1;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 8; x++)
                if (font[g * 16 + y] & (1 << x))
                    for (int sy = 0; sy < S; sy++)
                        for (int sx = 0; sx < S; sx++)
                            c.at((ox + x) * S + sx, (oy + y) * S + sy) = art::hex(0xFFFFFF);
    }
    art::WritePPM(path, c);
}

void PreviewWords(const std::string &path, const std::vector<Word> &words)
{
    art::Canvas c(700, 330);
    for (size_t w = 0; w < words.size(); w++) {
        for (const std::vector<int> &l : words[w].lines) {
            art::V2 a = {(double)l[0], (double)l[1]}, b = {(double)l[2], (double)l[3]};
            art::V2 d = b - a;
            double L = art::len(d);
            art::V2 u = d * (1 / L);
            for (int y = 0; y < 110; y++) {
                for (int x = 0; x < 700; x++) {
                    art::V2 p = {x + 0.5 - 10 - a.x, y + 0.5 - 10 - a.y};
                    double t = art::dot(p, u), s = -p.x * u.y + p.y * u.x;
                    if (t >= 0 && t <= L && s >= -8 && s < 8)
                        c.at(x, (int)w * 110 + y) = art::hex(0xFFFFFF);
                }
            }
        }
    }
    art::WritePPM(path, c);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_intro SOURCE_DIR OUTPUT_DIR [PREVIEW_DIR]\n");
        return 2;
    }
    const std::string src = argv[1], out = argv[2], preview = argc > 3 ? argv[3] : "";

    std::vector<unsigned char> font = ReadFont(src + "/font.txt");
    std::vector<unsigned short> pointer = ReadPointer(src + "/pointer.txt");
    std::vector<Word> words = ReadWords(src + "/words.txt");
    std::string script = ReadScript(src + "/script.txt");

    std::ostringstream d;
    d << "// Generated by gen_intro from the intro's text sources: do not edit.\n"
         "#include \"dp_logo.h\"\n\n";
    d << "const unsigned char AMIGAFONT[" << font.size() << "] = {\n";
    WriteArray(d, font, 2, 16);
    d << "};\n\n";
    d << "const unsigned short BMP_AMIGAMOUSE[" << pointer.size() << "] = {\n";
    WriteArray(d, pointer, 4, 22);
    d << "};\n\n";
    const char *symbols[3] = {"g_IVE_WITH", "g_IVE_AND", "g_IVE_PRESENT"};
    for (int w = 0; w < 3; w++) {
        d << "int " << symbols[w] << "[" << words[w].lines.size() << "][8] = {\n";
        for (const std::vector<int> &l : words[w].lines)
            d << "    {" << l[0] << ", " << l[1] << ", " << l[2] << ", " << l[3] << ", 0, 0, 0, 0},\n";
        d << "};\n\n";
    }
    d << "const char g_szTerminalScript[" << script.size() + 1 << "] =\n    \"" << EscapeC(script) << "\";\n";
    WriteFile(out + "/intro_data.cpp", d.str());

    struct LogoOut {
        LogoId id;
        const char *symbol, *file;
    };
    const LogoOut logos[4] = {{LOGO_ZOLVANE, "BMP_ZOL", "logo_zolvane"},
                              {LOGO_KALMETH, "BMP_KALMETH", "logo_kalmeth"},
                              {LOGO_OSTREL, "BMP_OSTRELLOGO", "logo_ostrel"},
                              {LOGO_ORVALITH, "BMP_ORVALITH", "logo_orvalith"}};
    for (const LogoOut &l : logos) {
        std::vector<unsigned short> px = PaintLogo(l.id, preview.empty() ? "" : preview + "/" + l.file + "_full.ppm");
        std::ostringstream o;
        o << "// Generated by gen_intro: do not edit.\n#include \"dp_logo.h\"\n\n";
        o << "const unsigned short " << l.symbol << "[" << px.size() << "] = {\n";
        WriteArray(o, px, 4, 24);
        o << "};\n";
        WriteFile(out + "/" + l.file + ".cpp", o.str());
        if (!preview.empty())
            art::WritePPM565(preview + "/" + l.file + ".ppm", px, 360, 288);
    }

    if (!preview.empty()) {
        PreviewFont(preview + "/font.ppm", font);
        PreviewWords(preview + "/words.ppm", words);
        art::Canvas pc(22 * 8, 22 * 8);
        for (int y = 0; y < pc.h; y++) {
            for (int x = 0; x < pc.w; x++) {
                unsigned short v = pointer[(y / 8) * 22 + x / 8];
                pc.at(x, y) = v == TRANSPARENT ? art::hex(0x0055AA)
                                               : art::RGB{((v >> 11) & 31) / 31.0, ((v >> 5) & 63) / 63.0, (v & 31) / 31.0};
            }
        }
        art::WritePPM(preview + "/pointer.ppm", pc);
    }
    return 0;
}
