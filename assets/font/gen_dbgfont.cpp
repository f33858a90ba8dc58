// Builds the console's 8x8 font (code page 437 layout) as a C++ source.
//
//   gen_dbgfont dbgfont.txt out.cpp [preview.ppm]
//
// dbgfont.txt holds the drawn glyphs in blocks: a line "@ c1 c2 ..." naming
// the character codes (hex) of the glyphs side by side, then eight lines of
// pixel rows, one 8-character group per glyph ('#' ink, '.' paper), groups
// separated by spaces. Lines starting with ';' are comments.
// The box-drawing, shade and block characters 0xB0..0xDF are built here from
// their arm descriptions, so their joins line up exactly.
// The preview is a 16x16 table of the glyphs, scaled 3x, for looking at.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Glyph = unsigned char[8];

Glyph g_font[256];
bool g_defined[256];

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "gen_dbgfont: %s\n", what.c_str());
    std::exit(1);
}

void ReadText(const char *path)
{
    std::ifstream in(path);
    if (!in)
        Fail(std::string("cannot open ") + path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        // Blank and ';' lines are skipped only between blocks. Once a header is read, the next
        // eight lines are taken as pixel rows whatever they hold, so a comment line placed there
        // fails as a bad pixel row.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] != '@')
            Fail("line " + std::to_string(lineNo) + ": expected a '@' header");
        std::istringstream hs(line.substr(1));
        std::vector<int> codes;
        std::string tok;
        // Each token is read as hex by strtol base 16, which also accepts a 0x prefix; "@ 41 42"
        // gives codes 65 and 66.
        while (hs >> tok)
            codes.push_back((int)std::strtol(tok.c_str(), nullptr, 16));
        if (codes.empty())
            Fail("line " + std::to_string(lineNo) + ": no codes");
        for (int c : codes) {
            // g_defined is set as each code is accepted, so the check also catches a code repeated
            // within the same header.
            if (c < 0 || c > 255 || g_defined[c])
                Fail("line " + std::to_string(lineNo) + ": bad or repeated code");
            g_defined[c] = true;
            for (int r = 0; r < 8; r++)
                g_font[c][r] = 0;
        }
        // A pixel row needs one 8-character group per header code, in header order. Text after the
        // last expected group is never read.
        for (int r = 0; r < 8; r++) {
            if (!std::getline(in, line))
                Fail("unexpected end of file");
            lineNo++;
            std::istringstream rs(line);
            for (size_t g = 0; g < codes.size(); g++) {
                if (!(rs >> tok) || tok.size() != 8)
                    Fail("line " + std::to_string(lineNo) + ": expected 8-pixel groups");
                unsigned char bits = 0;
                // Column x sets bit 0x80 >> x, so the leftmost pixel is the top bit: "#......#"
                // becomes 0x81.
                for (int x = 0; x < 8; x++) {
                    if (tok[x] == '#')
                        bits |= (unsigned char)(0x80 >> x);
                    else if (tok[x] != '.')
                        Fail("line " + std::to_string(lineNo) + ": pixels are '#' or '.'");
                }
                g_font[codes[g]][r] = bits;
            }
        }
    }
}

// ---- Box drawing -----------------------------------------------------------------------------------

struct Arms {
    int code;
    int up, down, left, right; // 0 none, 1 single, 2 double
};

// Each entry gives the weight of the glyph's four arms. BuildBlocks refuses any of these codes
// that the text file already drew.
const Arms kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

using Grid = bool[8][8]; // [y][x]

// Single lines are two pixels wide through the middle (columns or rows 3..4);
// double lines are one pixel wide at 2 and 5.
void SingleArms(Grid g, int up, int down, int left, int right)
{
    // An up arm covers rows 0..4 and a down arm rows 3..7, so the two overlap on rows 3..4 and an
    // up-plus-down glyph is one unbroken bar. The horizontal arms work the same way on columns;
    // 0xC4 (left and right) fills rows 3..4 across all eight columns.
    for (int i = 0; i < 8; i++)
        for (int w = 3; w <= 4; w++) {
            if ((up && i <= 4) || (down && i >= 3))
                g[i][w] = true;
            if ((left && i <= 4) || (right && i >= 3))
                g[w][i] = true;
        }
}

// All arms double: the outline of the union of the arms' corridors.
void DoubleArms(Grid g, int up, int down, int left, int right)
{
    // Corridors span columns or rows 2..5. A corridor cell is kept only if some in-bounds
    // neighbour lies outside the union. In a vertical corridor, columns 2 and 5 touch the outside
    // and columns 3 and 4 do not, which leaves the two lines. Where arms meet, the union's outline
    // turns the corners, and arm ends stay open at the glyph border.
    bool in[8][8] = {};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool vert = x >= 2 && x <= 5 && ((up && y <= 5) || (down && y >= 2));
            const bool horz = y >= 2 && y <= 5 && ((left && x <= 5) || (right && x >= 2));
            in[y][x] = vert || horz;
        }
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            if (!in[y][x])
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int ny = y + dy, nx = x + dx;
                    if (ny >= 0 && ny < 8 && nx >= 0 && nx < 8 && !in[ny][nx])
                        edge = true;
                }
            g[y][x] = edge;
        }
}

// Vertical arms single, horizontal arms double.
void MixedArms(Grid g, int up, int down, int left, int right)
{
    // The horizontal double lines sit on rows 2 and 5, running to the edge on each side that has
    // an arm, otherwise stopping at column 3 or 4. When they run right across, a single vertical
    // arm reaches only the near double line. For 0xCF (1,0,2,2) that gives vy0 = 0 and vy1 = 2, a
    // stub from the top that ends on row 2.
    const bool across = left && right;
    const int hx0 = left ? 0 : 3, hx1 = right ? 7 : 4;
    for (int x = hx0; x <= hx1; x++)
        g[2][x] = g[5][x] = true;
    const int vy0 = up ? 0 : (across ? 5 : 2);
    const int vy1 = down ? 7 : (across ? 2 : 5);
    for (int y = vy0; y <= vy1; y++)
        g[y][3] = g[y][4] = true;
}

void BuildBox(const Arms &a)
{
    Grid g = {};
    // Arm weights choose the drawing method. DoubleArms is used when every axis that has arms has
    // a double one; SingleArms when nothing is double; MixedArms when only the horizontal axis is
    // double. For example, 0xB5 (1,1,2,0) has a single vertical axis and a double left arm, so it
    // goes to MixedArms.
    const bool vDouble = a.up == 2 || a.down == 2, hDouble = a.left == 2 || a.right == 2;
    const bool vAny = a.up || a.down, hAny = a.left || a.right;
    if ((vDouble || !vAny) && (hDouble || !hAny)) {
        DoubleArms(g, a.up, a.down, a.left, a.right);
    } else if (!vDouble && !hDouble) {
        SingleArms(g, a.up, a.down, a.left, a.right);
    } else if (hDouble) {
        MixedArms(g, a.up, a.down, a.left, a.right);
    } else {
        // Vertical double, horizontal single: the transposed case.
        Grid t = {};
        // Up/down are passed as left/right and the result is flipped about the diagonal. For 0xB6
        // (2,2,1,0), t gets double horizontal lines with a single up stub; transposing turns these
        // into double vertical lines with a single left stub.
        MixedArms(t, a.left, a.right, a.up, a.down);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                g[y][x] = t[x][y];
    }
    // Packing uses the same bit order as ReadText, with column 0 in bit 0x80.
    for (int y = 0; y < 8; y++) {
        unsigned char bits = 0;
        for (int x = 0; x < 8; x++)
            if (g[y][x])
                bits |= (unsigned char)(0x80 >> x);
        g_font[a.code][y] = bits;
    }
}

void SetGlyph(int code, const unsigned char rows[8])
{
    for (int r = 0; r < 8; r++)
        g_font[code][r] = rows[r];
}

void BuildBlocks()
{
    for (const Arms &a : kBoxes) {
        if (g_defined[a.code])
            Fail("box character drawn in the text file");
        BuildBox(a);
        g_defined[a.code] = true;
    }
    // Shade and block glyphs come from fixed row tables rather than arm descriptions. The same
    // rule applies: a code already drawn in the text file is an error.
    const unsigned char light[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
    const unsigned char medium[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const unsigned char dark[8] = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
    const unsigned char full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char lower[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char leftHalf[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    const unsigned char rightHalf[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
    const unsigned char upper[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const struct {
        int code;
        const unsigned char *rows;
    } blocks[] = {{0xB0, light},    {0xB1, medium},   {0xB2, dark},      {0xDB, full},
                  {0xDC, lower},    {0xDD, leftHalf}, {0xDE, rightHalf}, {0xDF, upper}};
    for (const auto &b : blocks) {
        if (g_defined[b.code])
            Fail("block character drawn in the text file");
        SetGlyph(b.code, b.rows);
        g_defined[b.code] = true;
    }
}

// ---- Accented lower case: a letter of the text file under an accent ----------------------

enum Accent { kAcute, kGrave, kCircumflex, kDiaeresis, kTilde };

// Two top rows per accent, indexed by the Accent enum, so the rows must stay in enum order.
const unsigned char kAccents[][2] = {
    {0x0C, 0x18}, // acute
    {0x30, 0x18}, // grave
    {0x18, 0x24}, // circumflex
    {0x66, 0x00}, // diaeresis
    {0x32, 0x4C}, // tilde
};

struct Composed {
    int code;
    char base; // 'I' stands for the dotless i
    Accent accent;
};

const Composed kComposed[] = {
    {0x81, 'u', kDiaeresis}, {0x82, 'e', kAcute},      {0x83, 'a', kCircumflex}, {0x84, 'a', kDiaeresis},
    {0x85, 'a', kGrave},     {0x88, 'e', kCircumflex}, {0x89, 'e', kDiaeresis},  {0x8A, 'e', kGrave},
    {0x8B, 'I', kDiaeresis}, {0x8C, 'I', kCircumflex}, {0x8D, 'I', kGrave},      {0x93, 'o', kCircumflex},
    {0x94, 'o', kDiaeresis}, {0x95, 'o', kGrave},      {0x96, 'u', kCircumflex}, {0x97, 'u', kGrave},
    {0x98, 'y', kDiaeresis}, {0xA0, 'a', kAcute},      {0xA1, 'I', kAcute},      {0xA2, 'o', kAcute},
    {0xA3, 'u', kAcute},     {0xA4, 'n', kTilde},
};

void BuildAccented()
{
    for (const Composed &c : kComposed) {
        // The letter must come from the text file. Every base here is a lower-case ASCII letter,
        // which BuildBlocks never sets.
        const int base = c.base == 'I' ? 'i' : c.base;
        if (g_defined[c.code] || !g_defined[base])
            Fail("accented letter drawn in the text file, or its letter missing");
        // The letter moves down a row so a blank row keeps the accent apart;
        // a letter with a descender keeps its place under a one-row accent.
        const bool descender = g_font[base][7] != 0;
        // Without a descender: rows 0..1 hold the accent, row 2 is blank, and rows 3..7 take
        // letter rows 2..6, dropping the letter's rows 0 and 7. With a descender: row 0 holds the
        // accent's first row, row 1 is blank, and rows 2..7 are the letter's own rows 2..7.
        for (int r = 0; r < 8; r++) {
            if (descender)
                g_font[c.code][r] = r == 0 ? kAccents[c.accent][0] : r == 1 ? 0 : g_font[base][r];
            else
                g_font[c.code][r] = r < 2 ? kAccents[c.accent][r] : r == 2 ? 0 : g_font[base][r - 1];
        }
        g_defined[c.code] = true;
    }
}

void WriteSource(const char *path)
{
    FILE *f = std::fopen(path, "w");
    if (!f)
        Fail(std::string("cannot write ") + path);
    std::fprintf(f, "// Generated by gen_dbgfont from assets/font/dbgfont.txt.\n#include \"zol_lowLevelDbg.h\"\n\n");
    std::fprintf(f, "const unsigned char g_uc_ZOL_DBG_CHARSET[2048] = {\n");
    // 256 lines of eight bytes fill the 2048-entry array exactly, in code order, each line ending
    // with its code as a comment.
    for (int c = 0; c < 256; c++) {
        std::fprintf(f, "  ");
        for (int r = 0; r < 8; r++)
            std::fprintf(f, "0x%02X,", g_font[c][r]);
        std::fprintf(f, " // 0x%02X\n", c);
    }
    std::fprintf(f, "};\n");
    // The fclose result is checked because buffered writes can first fail when the file is flushed
    // on close.
    if (std::fclose(f) != 0)
        Fail(std::string("cannot write ") + path);
}

void WritePreview(const char *path)
{
    // Each 30-pixel cell holds a 24-pixel glyph (8 × 3) with a 3-pixel border on every side,
    // making a 480×480 image on a grey background of 40.
    const int scale = 3, cell = 10 * scale, size = 16 * cell;
    std::vector<unsigned char> img((size_t)size * size * 3, 40);
    for (int c = 0; c < 256; c++) {
        // For code 0x41 (column 1, row 4), ox = 33 and oy = 123.
        const int ox = (c % 16) * cell + scale, oy = (c / 16) * cell + scale;
        for (int y = 0; y < 8 * scale; y++)
            for (int x = 0; x < 8 * scale; x++) {
                // y / scale selects the glyph row and 7 - x / scale the bit, so every font pixel
                // becomes a 3×3 block.
                const bool ink = (g_font[c][y / scale] >> (7 - x / scale)) & 1;
                unsigned char *p = &img[((size_t)(oy + y) * size + ox + x) * 3];
                p[0] = ink ? 255 : 0;
                p[1] = ink ? 255 : 0;
                p[2] = ink ? 255 : 90;
            }
    }
    FILE *f = std::fopen(path, "wb");
    if (!f)
        Fail(std::string("cannot write ") + path);
    // Binary PPM: the header is followed directly by the raw RGB triples, rows top to bottom.
    std::fprintf(f, "P6\n%d %d\n255\n", size, size);
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage: gen_dbgfont dbgfont.txt out.cpp [preview.ppm]");
    // The text file is read first so that BuildBlocks and BuildAccented can refuse codes it drew,
    // and so the accented letters find their base letters.
    ReadText(argv[1]);
    BuildBlocks();
    BuildAccented();
    // Every code must end up with a glyph, whether drawn or generated. The first missing code
    // stops the run, before any output file is opened.
    for (int c = 0; c < 256; c++) {
        if (!g_defined[c]) {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", c);
            Fail(std::string("glyph ") + name + " is missing");
        }
    }
    // Both glyphs must be entirely zero; any ink in either one is refused.
    for (int r = 0; r < 8; r++)
        if (g_font[0][r] | g_font[0x20][r])
            Fail("glyphs 0x00 and 0x20 must be blank");
    WriteSource(argv[2]);
    // The preview is written only when a third argument is given, after the source file has been
    // written successfully.
    if (argc > 3)
        WritePreview(argv[3]);
    return 0;
}
