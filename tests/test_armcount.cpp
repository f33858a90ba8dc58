// The instruction counter's address ranges and its reading of ARM calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "../devtools/armcount/armcount_ranges.h"

namespace {

std::string WriteRanges(const char *text)
{
    const std::string path = "/tmp/armcount_ranges_" + std::to_string(getpid()) + ".txt";
    FILE *f = fopen(path.c_str(), "w");
    fputs(text, f);
    fclose(f);
    return path;
}

TEST(Armcount, RangesAreSortedAndFoundByAddress)
{
    const std::string path = WriteRanges("# comment\n3000 3100 m\n1000 1040 x\n\n2000 2004 c\n");
    ArmcountRanges set;
    char message[256] = "";
    ASSERT_EQ(Armcount_Load(&set, path.c_str(), message, sizeof message), 0) << message;
    ASSERT_EQ(set.n, 3u);
    const struct {
        uint64_t address;
        int cls; // -1: in no range
    } cases[] = {{0xFFF, -1}, {0x1000, AC_EXCLUDED}, {0x103F, AC_EXCLUDED}, {0x1040, -1},
                 {0x2003, AC_CORE2}, {0x2004, -1}, {0x3000, AC_MUSIC}, {0x30FF, AC_MUSIC}, {0x3100, -1}};
    for (const auto &c : cases) {
        const ArmcountRange *r = Armcount_Find(&set, c.address);
        EXPECT_EQ(r ? r->cls : -1, c.cls) << std::hex << c.address;
    }
    free(set.r);
    remove(path.c_str());
}

TEST(Armcount, BadRangeFilesAreRefused)
{
    for (const char *text : {"1000 1040 x\n1020 1080 m\n", "1000 zz x\n", "1040 1000 x\n", "1000 1040 q\n"}) {
        const std::string path = WriteRanges(text);
        ArmcountRanges set;
        char message[256] = "";
        EXPECT_EQ(Armcount_Load(&set, path.c_str(), message, sizeof message), -1) << text;
        EXPECT_NE(std::string(message).find("armcount:"), std::string::npos) << text;
        EXPECT_EQ(set.r, nullptr);
        remove(path.c_str());
    }
    ArmcountRanges set;
    char message[256] = "";
    EXPECT_EQ(Armcount_Load(&set, "/nonexistent/ranges.txt", message, sizeof message), -1);
}

TEST(Armcount, CallsAreToldFromJumps)
{
    const uint32_t movLrPc = 0xE1A0E00F, nop = 0xE1A00000;
    const struct {
        uint32_t word, previous;
        size_t size;
        int call;
    } cases[] = {
        {0xEB000010, nop, 4, 1},     // bl
        {0x1B000010, nop, 4, 1},     // blne
        {0xFA000010, nop, 4, 1},     // blx label
        {0xFB000010, nop, 4, 1},     // blx label, H set
        {0xE12FFF33, nop, 4, 1},     // blx r3
        {0xE12FFF13, movLrPc, 4, 1}, // mov lr, pc; bx r3
        {0xE593F000, movLrPc, 4, 1}, // mov lr, pc; ldr pc, [r3]
        {0xE12FFF13, nop, 4, 0},     // bx r3: a jump
        {0xE12FFF1E, nop, 4, 0},     // bx lr: a return
        {0xEA000010, nop, 4, 0},     // b: a tail call
        {0xE593F000, nop, 4, 0},     // ldr pc, [r3]
        {0xE8BD8010, movLrPc, 4, 0}, // pop {r4, pc}
        {0xF000, nop, 2, 0},         // Thumb
    };
    for (const auto &c : cases)
        EXPECT_EQ(Armcount_IsCall(c.word, c.previous, c.size), c.call) << std::hex << c.word;
}

} // namespace
