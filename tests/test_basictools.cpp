// Sine tables, config.txt, memory and bit-block copies, merge sort, random numbers.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zol_basictools.h"

namespace fs = std::filesystem;

namespace {

class SinCos : public ::testing::Test {
protected:
    void SetUp() override { ZOL_PreCalc_SinCos(nullptr, nullptr); }
};

TEST_F(SinCos, TableHasItsPeaksTroughsAndMirrors)
{
    EXPECT_EQ(g_ZOL_SIN[0], 32768);
    EXPECT_EQ(g_ZOL_SIN[1], 32818); // 32768 + trunc(50.27)
    EXPECT_EQ(g_ZOL_SIN[512], 55938);
    EXPECT_EQ(g_ZOL_SIN[1023], 65535);
    EXPECT_EQ(g_ZOL_SIN[1024], 65535);
    EXPECT_EQ(g_ZOL_SIN[2047], 32768);
    EXPECT_EQ(g_ZOL_SIN[2048], 32768);
    EXPECT_EQ(g_ZOL_SIN[3071], 1);
    EXPECT_EQ(g_ZOL_SIN[3072], 1);
    EXPECT_EQ(g_ZOL_SIN[4095], 32768);
    EXPECT_EQ(g_ZOL_COS[0], 65535);
    EXPECT_EQ(g_ZOL_COS[1024], 32768);
    for (int i = 0; i < 1024; i++) {
        const int v = (int)(std::sin(i * 6.28318530718 / 4096) * 32768.0);
        ASSERT_EQ(g_ZOL_SIN[i], 32768 + v) << i;
        ASSERT_EQ(g_ZOL_SIN[2047 - i], 32768 + v) << i;
        ASSERT_EQ(g_ZOL_SIN[2048 + i], 32768 - v) << i;
        ASSERT_EQ(g_ZOL_SIN[4095 - i], 32768 - v) << i;
    }
    for (int k = 0; k < 4096; k++) {
        ASSERT_GE(g_ZOL_SIN[k], 1);
        ASSERT_LE(g_ZOL_SIN[k], 65535);
        ASSERT_EQ(g_ZOL_COS[k], g_ZOL_SIN[(k + 1024) & 4095]) << k;
    }
}

TEST_F(SinCos, CopiesGoWhereAsked)
{
    std::vector<int> s(4096, -1), c(4096, -1);
    ZOL_PreCalc_SinCos(s.data(), nullptr);
    EXPECT_TRUE(std::equal(s.begin(), s.end(), g_ZOL_SIN));
    EXPECT_EQ(c[0], -1);
    ZOL_PreCalc_SinCos(nullptr, c.data());
    EXPECT_TRUE(std::equal(c.begin(), c.end(), g_ZOL_COS));
}

struct WrapCase {
    const char *name;
    int (*fn)(int, int, int);
    int amplitude, angle, period, expected;
};

TEST_F(SinCos, WrappersScaleAndRound)
{
    const WrapCase cases[] = {
        {"sin quarter", _intsin, 100, 1024, 4096, 100},
        {"sin zero", _intsin, 100, 0, 4096, 0},
        {"cos zero", _intcos, 100, 0, 4096, 100},
        {"sin three quarters", _intsin, 100, 3072, 4096, -100},
        {"cos half", _intcos, 100, 2048, 4096, -100},
        // Negative angles index within the table: -1023.5 truncates to -1023, index 3073.
        {"sin negative", _intsin, 100, -1024, 4096, -100},
        {"sin ms", _intsin, 32767, 250, 1000, 32766}, // the peak 65535 falls just short
        // Half-period rounding: 1/8 turn minus a hair still lands on index 512.
        {"sin rounding", _intsin, 1000, 1023, 8192, 707},
        {"sinFast no rounding", _intsinFast, 1000, 1023, 8192, 705},
        {"cosFast", _intcosFast, 100, 0, 4096, 99},
        {"cosFast half", _intcosFast, 100, 2048, 4096, -100},
        {"zero amplitude", _intsin, 0, 777, 1000, 0},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.amplitude, c.angle, c.period), c.expected);
    }
    EXPECT_EQ(_intcosFast1024(0, 1), 1023);
    EXPECT_EQ(_intcosFast1024(2048, 4096), -1024);
    EXPECT_EQ(_intcosFast1024(1024, 4096), 0);
}

TEST_F(SinCos, HugeAnglesWrapLikeThirtyTwoBitWords)
{
    // angle << 12 = 2^31 wraps to INT_MIN: (INT_MIN + 1500) / 3000 = -715827,
    // whose low 12 bits give index 973 (not 3123 as with wide arithmetic).
    const int expected = (int)((2u * 1000u * (unsigned)g_ZOL_SIN[973] + 0x8000u) >> 16) - 1000;
    EXPECT_EQ(_intsin(1000, 0x80000, 3000), expected);
    EXPECT_NE(expected, (int)((2u * 1000u * (unsigned)g_ZOL_SIN[3123] + 0x8000u) >> 16) - 1000);
    // Bits shifted out above bit 31 are lost: 2^20 turns alias to angle 0.
    EXPECT_EQ(_intcos(500, (1 << 20) + 1, 4096), _intcos(500, 1, 4096));
    EXPECT_EQ(_intcosFast1024(0x7FFFFFFF, 7), (g_ZOL_COS[((int)(0xFFFFF000u) / 7) & 4095] >> 5) - 1024);
    // Degenerate periods do not fault.
    EXPECT_EQ(_intsin(100, 5, 0), 0);
    EXPECT_EQ(_intcosFast(100, INT_MIN >> 12, -1), 99); // INT_MIN / -1 wraps to INT_MIN, index 0
}

// ---- config.txt ------------------------------------------------------------------------------------

class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("orv_config_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    void Write(const std::string &text)
    {
        std::ofstream f("config.txt", std::ios::binary | std::ios::trunc);
        f << text;
    }
    fs::path old_, dir_;
};

TEST_F(Config, ReadsTheSpeedKey)
{
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"# processor clock\nSPEED=200\n", 200},
        {"speed: 2 33", 233},
        {"", 0},
        {"SPEED=200\nSPEED=150\n", 150},             // the last key wins
        {"SPEED=200\n# SPEED=100", 200},             // a comment without a line end
        {"Speed=180\r\nfoo", 180},                   // any case, CR line ends
        {"xx SPEED 1a9z9\nmore", 199},               // anywhere in a line, only digits count
        {"SPEED=210 # fast\nX", 210},                // the rest of the key's line is skipped
        {"#SPEED=100\n# speed=120\r", 0},            // comments only
        {"SPEED1", 1},                               // the last place a key is looked for
        {"SPEED=99999999999999999999\n", INT_MAX},   // saturates, still clamps to 266
        {"SPEED=2147483647\n", INT_MAX},
        {"SPEED=2147483648\n", INT_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Write(c.text);
        EXPECT_EQ(ZOL_ParseConfig("config.txt"), c.expected);
    }
}

TEST_F(Config, BinaryAndHugeFilesAreReadSafely)
{
    // Zero bytes and high bytes are just characters; the key still counts.
    Write(std::string("\0\xff\x01SPEED\0=1\xfe" "9\0" "5\nZZ", 18));
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 195);
    // Four megabytes of noise with a key at the very end.
    std::string big(4 << 20, '\0');
    unsigned x = 1;
    for (char &c : big)
        c = (char)((x = x * 1103515245u + 12345u) >> 24);
    for (size_t i = 0; i + 5 <= big.size(); i++) // no accidental key in the noise
        if (strncasecmp(&big[i], "speed", 5) == 0)
            big[i] = '#';
    for (char &c : big)
        if (c == '#')
            c = ' ';
    // Only the first few kilobytes are read: a key at the very end is not seen,
    // one near the start is.
    Write(big + "\nSPEED=222");
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 0);
    Write("SPEED=222\n" + big);
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 222);
}

// A file of any reasonable size is read whole; past the 64 KB bound the rest
// is left out, and one line says so.
TEST_F(Config, ReasonableFilesAreReadWholeAndACutIsTold)
{
    const std::string comments = "# " + std::string(5000, 'x') + "\n";
    struct Case {
        std::string text;
        int expected;
        bool cut;
    } cases[] = {
        {comments + "SPEED=190\n", 190, false},                           // past the first 4 KB
        {std::string(65536 - 10, ' ') + "SPEED=180\n", 180, false},       // ends on the bound
        {std::string(65536 - 10, ' ') + "SPEED=180\nX", 180, true},       // one byte over
        {std::string(65536, ' ') + "SPEED=170\n", 0, true},               // the key lies past it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        Write(c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ZOL_ParseConfig("config.txt"), c.expected);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.cut ? "config.txt is longer than 65536 bytes; only its first 65536 bytes are read.\n" : "");
    }
}

// Anything but a regular file is ignored at once: a pipe (which would wait for
// a writer), a folder; and a huge sparse file costs no more than a small one.
TEST_F(Config, OnlyTheStartOfARegularFileIsRead)
{
    ASSERT_EQ(mkfifo("config.txt", 0600), 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 0);
    fs::remove("config.txt");
    fs::create_directory("config.txt");
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 0);
    fs::remove("config.txt");
    Write("SPEED=201\n");
    fs::resize_file("config.txt", 1ull << 30);
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 201);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(Config, MissingFileGivesZeroWhateverTheName)
{
    EXPECT_EQ(ZOL_ParseConfig("config.txt"), 0);
    Write("SPEED=190\n");
    EXPECT_EQ(ZOL_ParseConfig("other.txt"), 190);
}

// ---- Memory helpers ------------------------------------------------------------------------------------

TEST(Memory, CopiesMatchMemcpyAtAnyAlignment)
{
    alignas(16) unsigned char src[64], ref[80], got[80];
    for (int i = 0; i < 64; i++)
        src[i] = (unsigned char)(i * 37 + 11);
    for (int so = 0; so < 4; so++)
        for (int doff = 0; doff < 4; doff++)
            for (unsigned n = 0; n <= 23; n++) {
                std::memset(ref, 0xEE, sizeof ref);
                std::memset(got, 0xEE, sizeof got);
                std::memcpy(ref + 8 + doff, src + so, n);
                ZOL_MEMCPY(got + 8 + doff, src + so, n);
                ASSERT_EQ(std::memcmp(ref, got, sizeof ref), 0) << so << " " << doff << " " << n;

                std::memset(ref, 0xEE, sizeof ref);
                std::memset(got, 0xEE, sizeof got);
                std::memset(ref + 8 + doff, 0x5A, n);
                ZOL_MEMSET(got + 8 + doff, 0x5A, n);
                ASSERT_EQ(std::memcmp(ref, got, sizeof ref), 0) << doff << " " << n;
            }
}

TEST(Memory, WordHelpersMoveWholeWordsOnly)
{
    alignas(4) unsigned char src[16], dst[16];
    for (int i = 0; i < 16; i++)
        src[i] = (unsigned char)(i + 1);
    std::memset(dst, 0, sizeof dst);
    ZOL_MEMORY_XFER_32BIT_FUNC(src, dst, 11); // source first: 8 bytes move
    EXPECT_EQ(std::memcmp(dst, src, 8), 0);
    EXPECT_EQ(dst[8], 0);

    alignas(4) unsigned words[4] = {0, 0, 0, 0};
    ZOL_FAST_MEMSET(words, 0xDEADBEEFu, 14);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
    EXPECT_EQ(words[2], 0xDEADBEEFu);
    EXPECT_EQ(words[3], 0u);

    // The copy that refills its source: 8 bytes move, and those source words become the value.
    alignas(4) unsigned from[4] = {1, 2, 3, 4}, to[4] = {0, 0, 0, 0};
    ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(from, to, 11, 0x52BF52BFu);
    EXPECT_EQ(to[0], 1u);
    EXPECT_EQ(to[1], 2u);
    EXPECT_EQ(to[2], 0u);
    EXPECT_EQ(from[0], 0x52BF52BFu);
    EXPECT_EQ(from[1], 0x52BF52BFu);
    EXPECT_EQ(from[2], 3u);
}

// Bit-by-bit model of the block copy: bits counted from each byte's LSB.
static void ModelBlk(std::vector<unsigned char> &dst, unsigned dstBit, unsigned pitch, const unsigned char *src,
                     unsigned width, unsigned height, unsigned firstRow = 0, unsigned rowStep = 1)
{
    const unsigned srcPitch = (width + 7) / 8;
    unsigned row = 0;
    for (unsigned r = firstRow; r < height; r += rowStep, row++)
        for (unsigned b = 0; b < width; b++) {
            const int bit = (src[r * srcPitch + b / 8] >> (b % 8)) & 1;
            const unsigned d = dstBit + row * pitch + b;
            dst[d / 8] = (unsigned char)((dst[d / 8] & ~(1u << (d % 8))) | ((unsigned)bit << (d % 8)));
        }
}

TEST(Memory, BitBlocksLandAtAnyBitPosition)
{
    std::mt19937 rng(7);
    for (int iter = 0; iter < 400; iter++) {
        const unsigned width = 1 + rng() % 40, height = 1 + rng() % 6;
        const unsigned pitch = width + rng() % 24, offset = rng() % 30;
        std::vector<unsigned char> src(((width + 7) / 8) * height);
        for (auto &b : src)
            b = (unsigned char)rng();
        const size_t bytes = (offset + pitch * height + 7) / 8 + 2;
        std::vector<unsigned char> start(bytes);
        for (auto &b : start)
            b = (unsigned char)rng();

        std::vector<unsigned char> ref = start, got = start;
        ModelBlk(ref, offset, pitch, src.data(), width, height);
        ZOL_BLKMEMCPY(got.data(), offset, pitch, src.data(), width, height);
        ASSERT_EQ(ref, got) << "w=" << width << " h=" << height << " pitch=" << pitch << " off=" << offset;

        std::vector<unsigned char> refEven = start, refOdd = start, even = start, odd = start;
        ModelBlk(refEven, offset, pitch, src.data(), width, height, 0, 2);
        ModelBlk(refOdd, offset, pitch, src.data(), width, height, 1, 2);
        ZOL_BLKMEMCPY_INTERLACE(even.data(), odd.data(), offset, pitch, src.data(), width, height);
        ASSERT_EQ(refEven, even);
        ASSERT_EQ(refOdd, odd);
    }
}

// ---- Merge sort --------------------------------------------------------------------------------------------

struct Rec {
    int key;
    int seq;
};
static int ByKey(const void *a, const void *b)
{
    return ((const Rec *)a)->key - ((const Rec *)b)->key;
}

TEST(Sort, IsStableAndMatchesStableSort)
{
    std::mt19937 rng(3);
    for (int count : {0, 1, 2, 3, 5, 8, 17, 64, 100, 1500}) {
        for (int range : {1, 4, 1000}) {
            std::vector<Rec> v(count);
            for (int i = 0; i < count; i++)
                v[i] = {(int)(rng() % range), i};
            std::vector<Rec> ref = v;
            std::stable_sort(ref.begin(), ref.end(), [](const Rec &a, const Rec &b) { return a.key < b.key; });
            std::vector<Rec> inPlace = v; // the order used when no memory can be had
            ZOL_Sort(v.data(), count, sizeof(Rec), ByKey);
            ZOL_SortInPlace(inPlace.data(), count, sizeof(Rec), ByKey);
            for (int i = 0; i < count; i++) {
                ASSERT_EQ(v[i].key, ref[i].key) << count << "/" << range << " at " << i;
                ASSERT_EQ(v[i].seq, ref[i].seq) << count << "/" << range << " at " << i;
                ASSERT_EQ(inPlace[i].seq, ref[i].seq) << count << "/" << range << " at " << i;
            }
        }
    }
}

static int ByFirstByte(const void *a, const void *b) { return *(const unsigned char *)a - *(const unsigned char *)b; }

TEST(Sort, HandlesOddElementSizes)
{
    // Three-byte records: key, then two payload bytes naming the original slot.
    std::vector<unsigned char> v = {3, 0, 0, 1, 1, 1, 3, 2, 2, 0, 3, 3, 1, 4, 4};
    ZOL_Sort(v.data(), 5, 3, ByFirstByte);
    EXPECT_EQ(v, (std::vector<unsigned char>{0, 3, 3, 1, 1, 1, 1, 4, 4, 3, 0, 0, 3, 2, 2}));
}

TEST(Random, FirstValuesFromSeed17)
{
    const unsigned saved = ulRandomSeed;
    ulRandomSeed = 17;
    const int expected[] = {19941, 60333, 58338, 11479, 29679};
    for (int e : expected)
        EXPECT_EQ(ZOL_Rand(), e);
    for (int i = 0; i < 10000; i++) {
        const int r = ZOL_Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 65534);
    }
    ulRandomSeed = saved;
}

} // namespace
