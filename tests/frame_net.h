// The frame net: runs of the programs on the fixed clock, reduced to one
// digest per chosen frame and compared with the table in
// tests/golden/frames.txt. A frame that differs is written as PNG for review;
// `make golden` rewrites the table from the desktop program.
//
// Table lines: run mode frame time part digest cells
//   run    Demo (the whole timeline) or the name of a timeline entry played
//          alone with ORVALITH_PART (the entries that never paint in the timeline)
//   frame  the capture file's number (0 is the title card)
//   time   the demo time (ms) the frame was painted at
//   digest 64-bit FNV-1a over the frame's size and pixels
//   cells  the frame cut into 16 x 12 cells, one hex digit of hash each: when
//          the digest differs they tell where and roughly how much changed
#ifndef FRAME_NET_H
#define FRAME_NET_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "command.h"
#include "zol_playback.h"
#include "zol_shell.h"

namespace frame_net {

namespace fs = std::filesystem;

// ---- Frames ---------------------------------------------------------------------------------------------------------

inline uint64_t Fnv64(uint64_t hash, const unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}

inline uint64_t Digest(const Image &img)
{
    const unsigned char size[4] = {(unsigned char)img.w, (unsigned char)(img.w >> 8), (unsigned char)img.h,
                                   (unsigned char)(img.h >> 8)};
    return Fnv64(Fnv64(0xCBF29CE484222325ull, size, 4), img.px.data(), img.px.size());
}

constexpr int kCellsX = 16, kCellsY = 12;

// Cell (cx, cy) covers columns cx*w/16 .. (cx+1)*w/16 - 1 and the rows alike.
inline std::string Cells(const Image &img)
{
    std::string s;
    for (int cy = 0; cy < kCellsY; cy++)
        for (int cx = 0; cx < kCellsX; cx++) {
            const int x0 = cx * img.w / kCellsX, x1 = (cx + 1) * img.w / kCellsX;
            uint32_t hash = 0x811C9DC5u;
            for (int y = cy * img.h / kCellsY; y < (cy + 1) * img.h / kCellsY; y++)
                for (int i = x0 * 3; i < x1 * 3; i++)
                    hash = (hash ^ img.px[(size_t)y * img.w * 3 + i]) * 0x01000193u;
            hash ^= hash >> 16;
            hash ^= hash >> 8;
            hash ^= hash >> 4;
            s += "0123456789abcdef"[hash & 15];
        }
    return s;
}

// ---- PNG, for review --------------------------------------------------------------------------------------------------

inline uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < n; i++)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// An RGB PNG whose zlib stream holds stored (uncompressed) blocks.
inline bool WritePNG(const fs::path &path, const Image &img)
{
    std::vector<unsigned char> raw;
    raw.reserve((size_t)(img.w * 3 + 1) * img.h);
    for (int y = 0; y < img.h; y++) {
        raw.push_back(0); // no filter
        const unsigned char *row = &img.px[(size_t)y * img.w * 3];
        for (int x = 0; x < img.w; x++) {
            raw.push_back(row[x * 3 + 2]);
            raw.push_back(row[x * 3 + 1]);
            raw.push_back(row[x * 3]);
        }
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back((unsigned char)n);
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)~n);
        z.push_back((unsigned char)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)at, raw.begin() + (long)(at + n));
        at += n;
        if (n == 0)
            break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    for (int s = 24; s >= 0; s -= 8)
        z.push_back((unsigned char)(adler >> s));

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char *type, const std::vector<unsigned char> &data) {
        const size_t n = data.size();
        for (int s = 24; s >= 0; s -= 8)
            out.push_back((unsigned char)(n >> s));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uint32_t crc = Crc32(0, &out[start], out.size() - start);
        for (int s = 24; s >= 0; s -= 8)
            out.push_back((unsigned char)(crc >> s));
    };
    std::vector<unsigned char> ihdr;
    for (uint32_t v : {(uint32_t)img.w, (uint32_t)img.h})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back((unsigned char)(v >> s));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)out.data(), (long)out.size());
    return (bool)f;
}

// ---- Frames and demo times on the fixed clock --------------------------------------------------------------------------

// File 0 is the title card; file n >= 1 is the nth frame of the loop. The
// clock is presented frames x 1000 / 60 ms (rounded down), the demo clock
// starts after the title card's frame, so frame n is painted at this time.
inline unsigned FrameTime(unsigned frame) { return frame == 0 ? 0 : (unsigned)(frame * 1000ull / 60) - 1000 / 60; }

// The first frame painted at or after ms.
inline unsigned FrameAt(unsigned ms)
{
    unsigned n = (unsigned)((ms + 1000 / 60) * 60ull / 1000);
    while (n < 1 || FrameTime(n) < ms)
        n++;
    return n;
}

// ---- The table --------------------------------------------------------------------------------------------------------

struct Row {
    std::string run;
    unsigned mode = 0, frame = 0, time = 0;
    std::string part;
    uint64_t digest = 0;
    std::string cells;
};

inline fs::path TablePath() { return fs::path(ORV_SOURCE_DIR) / "tests" / "golden" / "frames.txt"; }

inline std::vector<Row> ReadTable()
{
    std::vector<Row> rows;
    std::ifstream f(TablePath());
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        Row r;
        std::string digest;
        if (in >> r.run >> r.mode >> r.frame >> r.time >> r.part >> digest >> r.cells)
            r.digest = std::stoull(digest, nullptr, 16);
        rows.push_back(r);
    }
    return rows;
}

// The runs: the whole timeline, then each entry that never paints in it, alone.
inline std::vector<std::string> Runs() { return {"Demo", "SplashZol", "Particles", "LinePhysic", "TestPart"}; }

inline int RunOrder(const std::string &run)
{
    const auto runs = Runs();
    return (int)(std::find(runs.begin(), runs.end(), run) - runs.begin());
}

// Replaces the rows of one mode and writes the table back, in a fixed order.
inline void WriteTable(unsigned mode, const std::vector<Row> &fresh)
{
    std::vector<Row> rows;
    for (const Row &r : ReadTable())
        if (r.mode != mode)
            rows.push_back(r);
    rows.insert(rows.end(), fresh.begin(), fresh.end());
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return std::make_tuple(RunOrder(a.run), a.mode, a.frame) < std::make_tuple(RunOrder(b.run), b.mode, b.frame);
    });
    fs::create_directories(TablePath().parent_path());
    std::ofstream f(TablePath());
    f << "# Frame digests of the fixed-clock runs (see tests/frame_net.h); rewritten by `make golden`.\n"
         "# run mode frame time part digest cells\n";
    for (const Row &r : rows) {
        char digest[17];
        snprintf(digest, sizeof digest, "%016" PRIx64, r.digest);
        f << r.run << ' ' << r.mode << ' ' << r.frame << ' ' << r.time << ' ' << r.part << ' ' << digest << ' ' << r.cells
          << '\n';
    }
}

// The part painting at demo time t of the whole timeline.
inline std::string PartAt(unsigned frame, unsigned t)
{
    if (frame == 0)
        return "TitleCard";
    for (int i = 0; i < ZOL_TIMELINE_ENTRIES; i++) {
        const ZOL_TimelineEntry &e = g_ZOL_TIMELINE[i];
        if (e.start <= t && t < e.end)
            return g_ZOL_PART_NAMES[i];
    }
    return "End"; // the last frame paints nothing and shows what was there
}

// The frames `make golden` chooses: every part's first and last frame, the
// frames on both sides of each change inside a part's schedule, and a frame
// every 2 s; on the panel, each dormant entry played alone, every 2 s over its
// 20 s.
inline std::vector<Row> ChosenFrames(unsigned mode)
{
    // Changes inside the parts' schedules, as elapsed ms within the part.
    const std::map<std::string, std::vector<unsigned>> edges = {
        {"Logo", {750, 1500, 2250, 11525, 16000, 24000, 30000, 38000, 44000, 52000, 58000}},
        {"LightShadow", {1000, 2500, 8000, 9000, 12333, 13334, 14333, 16000, 24000, 37500, 39000}},
        {"3DPart", {10000, 20000, 30000, 40000}},
        {"IIBlobs", {50, 500, 4500, 9000, 13500, 18500, 19950}},
        {"Fract", {1000, 16000, 17000, 18000, 33000}},
        {"Twister", {4530}},
    };
    std::vector<Row> rows;
    std::set<unsigned> frames = {0, FrameAt(ZOL_DEMO_END_MS)};
    for (unsigned t = 0; t < ZOL_DEMO_END_MS; t += 2000)
        frames.insert(FrameAt(t));
    for (int i = 0; i < ZOL_TIMELINE_ENTRIES; i++) {
        const ZOL_TimelineEntry &e = g_ZOL_TIMELINE[i];
        if (e.start >= e.end)
            continue;
        std::vector<unsigned> at = {e.start, e.end};
        const auto it = edges.find(g_ZOL_PART_NAMES[i]);
        if (it != edges.end())
            for (unsigned d : it->second)
                at.push_back(e.start + d);
        for (unsigned t : at) {
            frames.insert(FrameAt(t) - 1);
            if (t < e.end)
                frames.insert(FrameAt(t));
        }
    }
    for (unsigned f : frames)
        rows.push_back({"Demo", mode, f, FrameTime(f), PartAt(f, FrameTime(f)), 0, ""});
    // The entries played alone look the same in every mode but for the frame
    // size: the panel mode is enough for them.
    for (const std::string &run : Runs())
        if (run != "Demo" && mode == 0) {
            std::set<unsigned> alone = {FrameAt(20000) - 1};
            for (unsigned t = 0; t < 20000; t += 2000)
                alone.insert(FrameAt(t));
            for (unsigned f : alone)
                rows.push_back({run, mode, f, FrameTime(f), run, 0, ""});
        }
    return rows;
}

// ---- Running a program and comparing ------------------------------------------------------------------------------------

struct Program {
    std::string name;    // for messages and the review folder
    std::string command; // shell words that start it (already quoted)
    std::string env;     // extra settings (already quoted)
};

inline bool GoldenRequested()
{
    const char *g = getenv("ORVALITH_GOLDEN");
    return g && std::string(g) == "write";
}

inline fs::path CaptureDir(const Program &p, unsigned mode)
{
    return fs::temp_directory_path() / ("orv_net_" + p.name + "_" + std::to_string(mode) + "_" + std::to_string(getpid()));
}

inline std::string FrameFile(unsigned frame)
{
    char name[32];
    snprintf(name, sizeof name, "f_%.6u.bmp", frame);
    return name;
}

// Fills `got` with what the frames of `rows` captured under dir/<run>/ hold
// (digest 0 and no cells for a missing frame).
inline void ReadCaptures(const fs::path &dir, const std::vector<Row> &rows, std::vector<Row> *got)
{
    *got = rows;
    for (Row &r : *got) {
        Image img;
        r.digest = 0;
        r.cells.clear();
        if (LoadBMP(dir / r.run / FrameFile(r.frame), &img)) {
            r.digest = Digest(img);
            r.cells = Cells(img);
        }
    }
}

// Plays each run of `rows` once with the program, capturing their frames
// under dir/<run>/, and fills `got` with what the frames hold.
inline void Capture(const Program &p, unsigned mode, const std::vector<Row> &rows, std::vector<Row> *got,
                    const fs::path &dir, const std::string &stretch = "")
{
    fs::remove_all(dir);
    for (const std::string &run : Runs()) {
        std::string list;
        for (const Row &r : rows)
            if (r.run == run)
                list += (list.empty() ? "" : ",") + std::to_string(r.frame);
        if (list.empty())
            continue;
        fs::create_directories(dir / run);
        const std::string cmd = "cd '" + (dir / run).string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                "ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_FULLSCREEN=no ORVALITH_MODE=" +
                                std::to_string(mode) + " ORVALITH_CAPTURE=f ORVALITH_CAPTURE_FRAMES=" + list + " " +
                                (run == "Demo" ? stretch : "ORVALITH_PART=" + run) + " " + p.env + " " + p.command +
                                " >out.txt 2>&1";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << p.name << " " << run << " mode " << mode << ": " << cmd;
    }
    ReadCaptures(dir, rows, got);
}

// ---- The shared captures ------------------------------------------------------------------------------------------------

// The desktop program's and the simulator's runs of a mode are played once
// by tests/capture_frames.sh into <build>/captures/<program>_mode<M>/: the
// table's frames, a frame every ORV_CAPTURE_EVERY of the whole demo and the
// entries played alone. Under ctest the CaptureFrames.* fixtures make them
// before the tests that read them; a test run on its own makes them when
// they are missing or older than the program, the table or the script.
inline fs::path CaptureScript() { return fs::path(ORV_SOURCE_DIR) / "tests" / "capture_frames.sh"; }

inline fs::path SharedCaptures(const std::string &name, unsigned mode)
{
    return fs::path(ORV_BINARY_DIR) / "captures" / (name + "_mode" + std::to_string(mode));
}

// Current: dir/done holds the checksums of the program, the table and the
// script as they are now (a program merely touched keeps its frames).
inline bool CapturesCurrent(const fs::path &dir, const std::string &program)
{
    std::ifstream f(dir / "done");
    const std::string done((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::string now;
    return !done.empty() &&
           RunCommand("{ cksum < '" + program + "' && cksum < '" + TablePath().string() + "' && cksum < '" +
                          CaptureScript().string() + "'; } 2>/dev/null",
                      &now) == 0 &&
           now == done;
}

// The folder of a program's captured runs in one mode, captured now when
// they are not current; empty, with *error set, when the capture failed.
// Tests that need the same runs at once take turns (a lock file beside the
// folder): one captures, the others then find the runs current.
inline fs::path CapturedRuns(const std::string &name, const std::string &program, unsigned mode, std::string *error)
{
    const fs::path dir = SharedCaptures(name, mode);
    fs::create_directories(dir.parent_path());
    const int lock = open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + dir.string() + ".lock";
        if (lock >= 0)
            close(lock);
        return {};
    }
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{lock};
    if (CapturesCurrent(dir, program))
        return dir;
    const fs::path log = dir.string() + ".log";
    const std::string cmd = "sh '" + CaptureScript().string() + "' '" + TablePath().string() + "' " +
                            std::to_string(mode) + " " + std::to_string(ORV_CAPTURE_EVERY) + " '" + dir.string() +
                            "' '" + program + "' >'" + log.string() + "' 2>&1";
    const int st = std::system(cmd.c_str());
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || !CapturesCurrent(dir, program)) {
        std::ifstream f(log);
        *error = cmd + " failed:\n" + std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        return {};
    }
    return dir;
}

// Compares what the program showed with the table; each frame that differs
// fails with its run, part, time and mode and is written as PNG under
// <build>/frame_net/<program>/. The frames are read from dir/<run>/.
inline void Compare(const Program &p, const std::vector<Row> &expected, const std::vector<Row> &got, const fs::path &dir)
{
    const fs::path review = fs::path(ORV_BINARY_DIR) / "frame_net" / p.name;
    int differ = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        const Row &e = expected[i], &g = got[i];
        if (g.digest == e.digest)
            continue;
        std::ostringstream what;
        what << p.name << ", " << e.run << " run, mode " << e.mode << ", frame " << e.frame << " (" << e.part << " at "
             << e.time << " ms): ";
        Image img;
        if (g.cells.empty() || !LoadBMP(dir / e.run / FrameFile(e.frame), &img)) {
            ADD_FAILURE() << what.str() << "the program wrote no such frame";
            continue;
        }
        int cells = 0, firstX = -1, firstY = -1;
        for (int c = 0; c < kCellsX * kCellsY; c++)
            if (c >= (int)e.cells.size() || e.cells[c] != g.cells[c]) {
                if (cells++ == 0) {
                    firstX = c % kCellsX * img.w / kCellsX;
                    firstY = c / kCellsX * img.h / kCellsY;
                }
            }
        const int cw = img.w / kCellsX, ch = img.h / kCellsY;
        fs::create_directories(review);
        char png[96];
        snprintf(png, sizeof png, "%s_m%u_f%.6u_%ums.png", e.run.c_str(), e.mode, e.frame, e.time);
        WritePNG(review / png, img);
        ADD_FAILURE() << what.str() << "the picture changed in " << cells << " of " << kCellsX * kCellsY << " cells of "
                      << cw << "x" << ch << " pixels (up to " << cells * cw * ch
                      << " pixels; first at " << firstX << "," << firstY << "); new frame: " << (review / png).string();
        differ++;
    }
    if (differ)
        printf("%d of %zu frames differ. If the change is meant: look at the pictures in %s, then `make golden`.\n",
               differ, expected.size(), review.string().c_str());
}

// The table's rows of one mode and run set, in table order.
inline std::vector<Row> Expected(unsigned mode, bool (*keep)(const Row &) = nullptr)
{
    std::vector<Row> rows;
    for (const Row &r : ReadTable())
        if (r.mode == mode && (!keep || keep(r)))
            rows.push_back(r);
    return rows;
}

// Pictures of an earlier run would mislead the review.
inline void ClearReview(const Program &p, unsigned mode)
{
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(fs::path(ORV_BINARY_DIR) / "frame_net" / p.name, ec))
        if (f.path().filename().string().find("_m" + std::to_string(mode) + "_f") != std::string::npos)
            fs::remove(f.path(), ec);
}

// One program in one mode against the table, played here (a stretch of the
// demo, the rows `keep` selects): the whole check of a test.
inline void CheckProgram(const Program &p, unsigned mode, bool (*keep)(const Row &) = nullptr,
                         const std::string &stretch = "")
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Row> expected = Expected(mode, keep), got;
    ASSERT_FALSE(expected.empty()) << "no frames of mode " << mode << " in " << TablePath() << " (make golden)";
    ClearReview(p, mode);
    Capture(p, mode, expected, &got, CaptureDir(p, mode), stretch);
    Compare(p, expected, got, CaptureDir(p, mode));
    fs::remove_all(CaptureDir(p, mode));
    printf("%s mode %u: %zu frames in %.1f s\n", p.name.c_str(), mode, expected.size(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// A program's shared captures of one mode (`program` is its file) against
// the whole table of that mode.
inline void CheckCaptured(const Program &p, const std::string &program, unsigned mode)
{
    std::vector<Row> expected = Expected(mode), got;
    ASSERT_FALSE(expected.empty()) << "no frames of mode " << mode << " in " << TablePath() << " (make golden)";
    std::string error;
    const fs::path dir = CapturedRuns(p.name, program, mode, &error);
    ASSERT_FALSE(dir.empty()) << error;
    ClearReview(p, mode);
    ReadCaptures(dir, expected, &got);
    Compare(p, expected, got, dir);
}

// `make golden`: the desktop program's frames become the table's rows of this mode.
inline void WriteGolden(const Program &p, unsigned mode)
{
    std::vector<Row> chosen = ChosenFrames(mode), got;
    Capture(p, mode, chosen, &got, CaptureDir(p, mode));
    fs::remove_all(CaptureDir(p, mode));
    for (const Row &r : got)
        ASSERT_NE(r.digest, 0u) << r.run << " frame " << r.frame << " was not written";
    WriteTable(mode, got);
    printf("%s: %zu frames of mode %u written\n", TablePath().c_str(), got.size(), mode);
}

} // namespace frame_net

#endif
