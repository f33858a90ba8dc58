// The instruction counter's address ranges, its reading of ARM calls and
// its cycle cost model of the handheld's cores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tools/armcount/armcount_model.h"
#include "../tools/armcount/armcount_ranges.h"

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

// Static cycles of short instruction sequences: issue cycles, load-use
// interlocks, multiplier early termination, LDM/STM, and the refill a
// redirecting last instruction adds when taken.
TEST(ArmcountModel, BlockCyclesFromTheCoreTimings)
{
    const uint32_t ldr = 0xE5910000;      // ldr r0, [r1]
    const uint32_t ldrb = 0xE5D10000;     // ldrb r0, [r1]
    const uint32_t useR0 = 0xE2802001;    // add r2, r0, #1
    const uint32_t other = 0xE1A05006;    // mov r5, r6
    const uint32_t mul = 0xE0000291;      // mul r0, r1, r2
    const struct {
        const char *what;
        std::vector<uint32_t> words;
        unsigned low, high; // cycles (high-nb as high)
        unsigned interlock, taken;
    } cases[] = {
        {"load then use", {ldr, useR0}, 3, 3, 1, 0},
        {"load, other, use", {ldr, other, useR0}, 3, 3, 0, 0},
        {"byte load then use", {ldrb, useR0}, 4, 4, 2, 0},
        {"byte load, other, use", {ldrb, other, useR0}, 4, 4, 1, 0},
        {"ldmia r1, {r2, r3}; add r4, r3, #1", {0xE891000C, 0xE2834001}, 5, 5, 1, 0},
        {"stmia r1, {r2-r5}", {0xE881003C}, 5, 5, 0, 0},
        {"mov r2, #0xFF; mul", {0xE3A020FF, mul}, 3, 3, 0, 0},
        {"mov r2, #0x100; mul", {0xE3A02C01, mul}, 4, 4, 0, 0},
        {"mvn r2, #0; mul (all ones end early)", {0xE3E02000, mul}, 3, 3, 0, 0},
        {"mov r2, #0x1000000; umull r0, r1, r3, r2", {0xE3A02401, 0xE0810293}, 7, 7, 0, 0},
        {"mul by an unknown operand", {mul}, 3, 5, 0, 0},
        {"mov r2, #1; ldr r2, [r1]; mul: no longer known", {0xE3A02001, 0xE5912000, mul}, 1 + 1 + 1 + 3, 1 + 1 + 1 + 5, 1, 0},
        {"swp r0, r1, [r2]", {0xE1020091}, 2, 2, 0, 0},
        {"add r0, r1, r2, lsl r3", {0xE0810312}, 2, 2, 0, 0},
        {"b", {0xEA000010}, 1, 1, 0, 2},
        {"bx lr", {0xE12FFF1E}, 1, 1, 0, 2},
        {"mov pc, lr", {0xE1A0F00E}, 1, 1, 0, 2},
        {"ldr pc, [sp], #4", {0xE49DF004}, 1, 1, 0, 4},
        {"ldmia sp!, {r4, pc}", {0xE8BD8010}, 3, 3, 0, 4},
    };
    for (const auto &c : cases) {
        const std::vector<unsigned> sizes(c.words.size(), 4);
        AmBlockCost b;
        AmBlock_Analyse(c.words.data(), sizes.data(), (unsigned)c.words.size(), &b);
        EXPECT_EQ(b.cycles[AM_LOW], c.low) << c.what;
        EXPECT_EQ(b.cycles[AM_HIGH], c.high) << c.what;
        EXPECT_EQ(b.cycles[AM_HIGH_NB], c.high) << c.what;
        EXPECT_EQ(b.interlock, c.interlock) << c.what;
        EXPECT_EQ(b.takenExtra, c.taken) << c.what;
    }
    // A block that ends in a load leaves the interlock to the next block.
    const uint32_t tail[] = {other, ldrb};
    const unsigned sizes[] = {4, 4};
    AmBlockCost b, next;
    AmBlock_Analyse(tail, sizes, 2, &b);
    AmBlock_Analyse(&useR0, sizes, 1, &next);
    EXPECT_TRUE(b.tailLoads & next.headReads);
    EXPECT_EQ(b.tailPenalty, 2);
}

// The main core's data cache: a line is filled once and then hit; a set
// holds 64 lines and replaces them in turn; writes do not allocate.
TEST(ArmcountModel, DataCacheFillsOnceAndReplacesRoundRobin)
{
    AmCore k;
    AmCore_Init(&k, 0);
    int insn = 0;
    for (uint32_t a = 0x1000; a < 0x1020; a += 4)
        AmCore_Access(&k, a, 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 1u);
    for (unsigned c = 0; c < AM_COSTS; c++) {
        EXPECT_EQ(k.cost[c].cycles, AM_COST_PARAMS[c].lineFill) << c;
        EXPECT_EQ(k.cost[c].miss, AM_COST_PARAMS[c].lineFill) << c;
    }
    AmCore_Access(&k, 0x1020, 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 2u) << "the next line";

    // 64 lines of one set (8 sets of 32 bytes apart: every 256 bytes).
    AmCore_Init(&k, 0);
    auto line = [](unsigned i) { return 0x40000u + i * 256u; };
    for (unsigned i = 0; i < 64; i++)
        AmCore_Access(&k, line(i), 0, 0, &insn, 0);
    for (unsigned i = 0; i < 64; i++)
        AmCore_Access(&k, line(i), 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 64u) << "all 64 fit";
    AmCore_Access(&k, line(64), 0, 0, &insn, 0); // replaces line 0
    AmCore_Access(&k, line(2), 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 65u);
    AmCore_Access(&k, line(0), 0, 0, &insn, 0); // replaces line 1
    AmCore_Access(&k, line(1), 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 67u);

    // A write miss goes to the write buffer and leaves the cache alone.
    AmCore_Access(&k, 0x90000, 1, 0, &insn, 0);
    AmCore_Access(&k, 0x90000, 0, 0, &insn, 0);
    EXPECT_EQ(k.dataMisses, 68u);
}

// Uncached accesses: every read waits for the bus (an LDM's further words
// burst); stores go through the 16-entry write buffer and stall only once it
// is full, except in high-nb, where each one waits. The second core's
// uncached words are never buffered.
TEST(ArmcountModel, UncachedReadsAndBufferedWrites)
{
    AmCore k;
    AmCore_Init(&k, 0);
    int ldr = 0, ldm = 0, str = 0;
    AmCore_Access(&k, 0x2000, 0, 1, &ldr, 0);
    for (uint32_t a = 0x3000; a < 0x3010; a += 4)
        AmCore_Access(&k, a, 0, 1, &ldm, 1);
    for (unsigned c = 0; c < AM_COSTS; c++) {
        const AmCostParams &p = AM_COST_PARAMS[c];
        EXPECT_EQ(k.cost[c].cycles, 2 * p.uncachedRead + 3 * p.burstWord) << p.name;
        EXPECT_EQ(k.cost[c].uncached, k.cost[c].cycles) << p.name;
    }
    EXPECT_EQ(k.dataMisses, 0u);
    EXPECT_EQ(k.uncachedReads, 5u);

    AmCore_Init(&k, 0);
    for (unsigned i = 0; i < 20; i++)
        AmCore_Access(&k, 0x2000 + 8 * i, 1, 1, &str, 0);
    EXPECT_EQ(k.cost[AM_LOW].cycles, 4u * AM_COST_PARAMS[AM_LOW].busWrite) << "the 17th to 20th wait";
    EXPECT_EQ(k.cost[AM_HIGH].cycles, 4u * AM_COST_PARAMS[AM_HIGH].busWrite);
    EXPECT_EQ(k.cost[AM_HIGH_NB].cycles, 20u * AM_COST_PARAMS[AM_HIGH_NB].busWrite);

    AmCore k2;
    AmCore_Init(&k2, 1);
    AmCore_Access(&k2, 0x2000, 1, 1, &str, 0);
    EXPECT_EQ(k2.cost[AM_LOW].cycles, AM_COST_PARAMS[AM_LOW].busWrite);
    // Its cache lines are 16 bytes.
    AmCore_Access(&k2, 0x5000, 0, 0, &ldr, 0);
    AmCore_Access(&k2, 0x500C, 0, 0, &ldr, 0);
    AmCore_Access(&k2, 0x5010, 0, 0, &ldr, 0);
    EXPECT_EQ(k2.dataMisses, 2u);
}

// An executed block looks each of its lines up in the instruction cache.
TEST(ArmcountModel, InstructionCacheLinesOfABlock)
{
    AmCore k;
    AmCore_Init(&k, 0);
    AmBlockCost b;
    const uint32_t words[] = {0xE1A05006, 0xE1A05006};
    const unsigned sizes[] = {4, 4};
    AmBlock_Analyse(words, sizes, 2, &b);
    AmCore_Block(&k, &b, 0x801C, 0x8024); // straddles two lines
    EXPECT_EQ(k.instrMisses, 2u);
    EXPECT_EQ(k.cost[AM_LOW].cycles, 2 + 2 * AM_COST_PARAMS[AM_LOW].lineFill);
    AmCore_Block(&k, &b, 0x801C, 0x8024);
    EXPECT_EQ(k.instrMisses, 2u);
    EXPECT_EQ(k.cost[AM_LOW].cycles, 4 + 2 * AM_COST_PARAMS[AM_LOW].lineFill);
}

} // namespace
