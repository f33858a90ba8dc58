// The handheld programs on ARM, run here under qemu: the second core's
// bare-metal program on an emulated ARMv5 core with a protection unit; the
// handheld programs of build-arm/ checked instruction by instruction for the
// handheld's ARMv4T core and its firmware's old ABI, run on qemu's ARMv4T
// model (ti925t), the simulator's frames compared with the native
// simulator's, and their system layer exercised.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "gp2x_support.h"
#include "zol_coproc_layout.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> ReadFile(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &p, const void *data, size_t bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write((const char *)data, (long)bytes);
}

unsigned Word(const std::vector<unsigned char> &b, size_t at)
{
    return at + 4 <= b.size() ? (unsigned)b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (unsigned)b[at + 3] << 24 : 0;
}

// The second core's program is made by the build only where its ARM compiler
// was found; a missing one fails the test with the reason, not as an empty
// read.
void RequireSecondCoreProgram()
{
    const char *path = ORV_ARM940_BIN;
    ASSERT_TRUE(*path && fs::is_regular_file(path) && fs::file_size(path) > 0)
        << "the second core's program was not built (" << (*path ? path : "no path configured")
        << "): its ARM compiler was not found when this build folder was configured; "
           "`make test` installs the compilers and configures again";
}

fs::path TempDir(const std::string &name)
{
    fs::path d = fs::temp_directory_path() / ("orv_arm_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// The second core's memories as it sees them: the coprocessor memory at
// 0x100000 and video memory at 0x800000.
struct CoreMemory {
    std::vector<unsigned> cp = std::vector<unsigned>(0x30000 / 4);
    std::vector<unsigned char> video = std::vector<unsigned char>(0x1C0000);
};

// One command in the queue; lights partly outside the surface on every side.
CoreMemory QueueOneCommand(unsigned command, unsigned select)
{
    CoreMemory m;
    std::mt19937 rng(1234 + command + select);
    unsigned *h = &m.cp[ZOL_CP_QUEUE_HEADER];
    h[ZOL_CPQ_WRITE] = 1;
    h[ZOL_CPQ_SENT] = 1;
    h[ZOL_CPQ_CAPACITY] = ZOL_CP_QUEUE_CAPACITY;
    h[ZOL_CPQ_CONSUMER_ARRAY] = 0x100000 + 4 * ZOL_CP_QUEUE_ARRAY;
    m.cp[ZOL_CP_QUEUE_ARRAY] = command;
    m.cp[ZOL_CP_SURF_WIDTH] = 256;
    m.cp[ZOL_CP_SURF_HEIGHT] = 180;
    m.cp[ZOL_CP_IMAGE_SIZE] = 192;
    m.cp[ZOL_CP_SURF_SELECT] = select;
    const int xs[5] = {-60, 200, 128, 300, 40}, ys[5] = {-30, 170, 90, 20, 250};
    m.cp[ZOL_CP_LIGHT_COUNT] = 5;
    for (unsigned i = 0; i < 5; i++) {
        m.cp[ZOL_CP_SLOTS_X(select) + i] = (unsigned)xs[i];
        m.cp[ZOL_CP_SLOTS_Y(select) + i] = (unsigned)ys[i];
        m.cp[ZOL_CP_SLOTS_TYPE(select) + i] = i & 1;
    }
    for (unsigned r = 0; r < 192; r++) { // a disc, one empty row
        const int d = (int)r - 96, half = d * d < 96 * 96 ? (int)std::sqrt(96.0 * 96 - d * d) : 0;
        m.cp[ZOL_CP_RUN_START + r] = r == 50 ? 192 : (unsigned)(96 - half);
        m.cp[ZOL_CP_RUN_LENGTH + r] = r == 50 ? 0 : (unsigned)(2 * half);
    }
    unsigned *words = (unsigned *)m.video.data();
    for (size_t i = 0; i < m.video.size() / 4; i++)
        words[i] = rng() & 0x0FF3FCFF;
    return m;
}

// Runs the second core's program under qemu-system-arm on the memories
// until the command is through (done flag and processed count); returns them
// as the core left them.
bool RunSecondCore(const fs::path &dir, const CoreMemory &in, CoreMemory *out)
{
    WriteFile(dir / "cp.bin", in.cp.data(), in.cp.size() * 4);
    WriteFile(dir / "video.bin", in.video.data(), in.video.size());
    const std::string cmd = "QEMU_AUDIO_DRV=none timeout 60 qemu-system-arm -M integratorcp -cpu arm946 -m 32 "
                            "-display none -serial none -monitor stdio -device loader,file='" ORV_ARM940_BIN
                            "',addr=0 -device loader,file='" +
                            (dir / "cp.bin").string() + "',addr=0x100000 -device loader,file='" +
                            (dir / "video.bin").string() + "',addr=0x800000 >/dev/null 2>&1";
    // A qemu that ends early (not installed, a program it cannot load) must
    // fail this test, not kill the test program with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    FILE *q = popen(cmd.c_str(), "w");
    if (!q)
        return false;
    const std::string flag = (dir / "flag.bin").string();
    // The core updates the counters after the command has set the done flag.
    const auto word = [&](unsigned index) {
        fprintf(q, "pmemsave 0x%x 4 \"%s\"\n", 0x100000 + 4 * index, flag.c_str());
        fflush(q);
        usleep(50000);
        return Word(ReadFile(flag), 0);
    };
    bool done = false;
    for (int i = 0; i < 400 && !done; i++) {
        usleep(100000);
        done = word(ZOL_CP_DONE) == 1 && word(ZOL_CP_QUEUE_HEADER + ZOL_CPQ_PROCESSED) != 0;
    }
    usleep(100000);
    fprintf(q, "pmemsave 0x100000 0x%zx \"%s\"\n", in.cp.size() * 4, (dir / "cp_out.bin").c_str());
    fprintf(q, "pmemsave 0x800000 0x%zx \"%s\"\n", in.video.size(), (dir / "video_out.bin").c_str());
    fprintf(q, "quit\n");
    pclose(q);
    const auto cp = ReadFile(dir / "cp_out.bin"), video = ReadFile(dir / "video_out.bin");
    if (cp.size() != in.cp.size() * 4 || video.size() != in.video.size())
        return false;
    memcpy(out->cp.data(), cp.data(), cp.size());
    out->video = video;
    return done;
}

} // namespace

TEST(SecondCoreProgram, VectorsEnterTheStartRoutineWhichSetsTheStack)
{
    ASSERT_NO_FATAL_FAILURE(RequireSecondCoreProgram());
    const auto bin = ReadFile(ORV_ARM940_BIN);
    ASSERT_GE(bin.size(), 0x40u);
    EXPECT_LT(bin.size(), 0xF0000u) << "below the stack";
    for (unsigned v = 0; v < 8; v++)
        EXPECT_EQ(Word(bin, 4 * v), 0xE3A0F020u) << "vector " << v << ": mov pc, #0x20";
    // At 0x20: ldr sp, [pc, #n] with 0xFFFFC in the literal pool.
    const unsigned first = Word(bin, 0x20);
    ASSERT_EQ(first & 0xFFFFF000u, 0xE59FD000u);
    EXPECT_EQ(Word(bin, 0x20 + 8 + (first & 0xFFF)), 0xFFFFCu);
}

TEST(SecondCoreProgram, LightSurfaceCommandEqualsTheDesktopThread)
{
    ASSERT_NO_FATAL_FAILURE(RequireSecondCoreProgram());
    const fs::path dir = TempDir("core");
    for (unsigned select : {0u, 1u}) {
        const CoreMemory in = QueueOneCommand(ZOL_CP_CMD_LIGHT_SURFACE, select);
        // What the desktop's thread computes for the same inputs.
        CoreMemory expected = in;
        ZOL_Arm940T_Main(ZOL_CP_CMD_LIGHT_SURFACE, expected.cp.data(), expected.video.data());
        CoreMemory got;
        ASSERT_TRUE(RunSecondCore(dir, in, &got)) << "the done flag never came";
        const size_t surface = select ? ZOL_CP_SURFACE1 : ZOL_CP_SURFACE0, bytes = 256 * 180 * 4;
        EXPECT_NE(memcmp(in.video.data() + surface, expected.video.data() + surface, bytes), 0) << "lights were added";
        EXPECT_TRUE(got.video == expected.video) << "select " << select;
        const unsigned *h = &got.cp[ZOL_CP_QUEUE_HEADER];
        EXPECT_EQ(h[ZOL_CPQ_READ], 1u);
        EXPECT_EQ(h[ZOL_CPQ_PROCESSED], 1u);
    }
    fs::remove_all(dir);
}

TEST(SecondCoreProgram, UnknownCommandOnlySetsTheDoneFlag)
{
    ASSERT_NO_FATAL_FAILURE(RequireSecondCoreProgram());
    const fs::path dir = TempDir("unknown");
    const CoreMemory in = QueueOneCommand(77, 0);
    CoreMemory got;
    ASSERT_TRUE(RunSecondCore(dir, in, &got));
    EXPECT_TRUE(got.video == in.video) << "video memory untouched";
    std::vector<unsigned> expected = in.cp;
    expected[ZOL_CP_DONE] = 1;
    expected[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_READ] = 1;
    expected[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_PROCESSED] = 1;
    EXPECT_TRUE(got.cp == expected) << "nothing but the done flag and the queue changed";
    fs::remove_all(dir);
}

// ---- The handheld programs of build-arm/ ----------------------------------------------------------------

const std::string kArmBuild = ORV_ARM_BUILD;
const std::string kGpe = kArmBuild + "/TheOrvalith.gpe", kSimGpe = kArmBuild + "/TheOrvalith_sim.gpe";

// The tests below need the ARM build; `make test` always makes it first.
#define REQUIRE_ARM_BUILD()                                                                                            \
    do {                                                                                                               \
        if (!fs::exists(kGpe) || !fs::exists(kSimGpe))                                                                 \
            GTEST_SKIP() << kArmBuild << " holds no handheld programs: `make gpe` builds them (`make test` does)";     \
    } while (0)

// What a disassembly shows that the handheld cannot run: instructions beyond
// ARMv4T (or Thumb code), system calls other than the old ABI's
// "swi 0x900000 + n", and the addresses of the kernel's user-space helpers
// (0xffff0fxx, which Linux 2.4 does not have).
struct ArmScan {
    std::vector<std::string> beyond, notOldAbi, helpers;
    size_t unwinderOnly = 0; // in the unwinder's save and restore of other register files (below)
    std::set<unsigned> calls; // old-ABI system call numbers
    size_t instructions = 0;
};

bool ScanArm(const std::string &file, ArmScan *scan)
{
    static const std::regex v4t(
        "(and|eor|sub|rsb|add|adc|sbc|rsc|tst|teq|cmp|cmn|orr|mov|bic|mvn|lsl|lsr|asr|ror|rrx|adr|"
        "mul|mla|umull|umlal|smull|smlal|b|bl|bx|swp|swpb|mrs|msr|svc|swi|cdp|ldcl?|stcl?|mcr|mrc|"
        "ldr|ldrb|ldrh|ldrsb|ldrsh|ldrt|ldrbt|str|strb|strh|strt|strbt|push|pop|"
        "(ldm|stm)(ia|ib|da|db|fd|fa|ed|ea)?)"
        "s?(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(ia|ib|da|db|fd|fa|ed|ea)?");
    static const std::regex helper("0xffff0f[0-9a-f][0-9a-f]\\b");
    // A halfword or signed load with writeback whose loaded register is also
    // the index: objdump marks it, but ARMv4 and v5 leave only a base equal
    // to the loaded register or to the index unpredictable, and the ARM920T
    // reads the index before the load writes it.
    static const std::regex indexReloaded("ldr(s?h|sb)[a-z]*\t(\\w+), \\[(\\w+), (-?)(\\w+)\\]!.*");
    // The C++ unwinder of the compiler's library saves and restores the VFP
    // and iWMMXt register files only for frames whose unwind entries name
    // them, which soft-float ARMv4T code never has: these functions are
    // carried but never run.
    static const std::set<std::string> unwinderRegisterFiles = {
        "__gnu_Unwind_Save_VFP", "__gnu_Unwind_Restore_VFP", "__gnu_Unwind_Save_VFP_D", "__gnu_Unwind_Restore_VFP_D",
        "__gnu_Unwind_Save_VFP_D_16_to_31", "__gnu_Unwind_Restore_VFP_D_16_to_31", "__gnu_Unwind_Save_WMMXD",
        "__gnu_Unwind_Restore_WMMXD", "__gnu_Unwind_Save_WMMXC", "__gnu_Unwind_Restore_WMMXC"};
    static const std::regex function("^[0-9a-f]+ <(.*)>:$");
    std::string out;
    if (RunCommand("'" ORV_ARM_OBJDUMP "' -d '" + file + "' 2>&1", &out) != 0)
        return false;
    std::istringstream lines(out);
    std::string line, inFunction;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, function)) {
            inFunction = m[1];
            continue;
        }
        // "    8000:\te1a0c00d \tmov\tip, sp"
        const size_t colon = line.find(":\t");
        if (colon == std::string::npos || line.find_first_not_of(" 0123456789abcdef") != colon)
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line.substr(colon + 2));
        std::string item;
        while (std::getline(fields, item, '\t'))
            f.push_back(item);
        const std::string where = file.substr(file.find_last_of('/') + 1) + ": " + line;
        std::string encoding = f.empty() ? "" : f[0];
        encoding.erase(encoding.find_last_not_of(' ') + 1);
        const std::string mnemonic = f.size() > 1 ? f[1] : "";
        const std::string operands = f.size() > 2 ? f[2] : "";
        if (mnemonic == ".word" || mnemonic == ".short" || mnemonic == ".byte") {
            if (std::regex_search(operands, helper))
                scan->helpers.push_back(where);
            continue;
        }
        scan->instructions++;
        if (unwinderRegisterFiles.count(inFunction)) {
            scan->unwinderOnly++;
            continue;
        }
        std::smatch r;
        const std::string ls = mnemonic + "\t" + operands;
        const bool fineOnV4 = std::regex_match(ls, r, indexReloaded) && r[2] == r[5] && r[3] != r[2];
        if (line.find("<UNDEFINED>") != std::string::npos ||
            (line.find("<UNPREDICTABLE>") != std::string::npos && !fineOnV4) ||
            encoding.size() != 8) { // Thumb code shows 16-bit halves
            scan->beyond.push_back(where);
            continue;
        }
        const bool plainNop = mnemonic == "nop" && encoding == "e1a00000";
        // The trap the compiler plants for the unreachable: undefined on every ARM.
        const bool trap = mnemonic == "udf" && encoding.compare(0, 3, "e7f") == 0 && encoding[6] == 'f';
        if (!plainNop && !trap && !std::regex_match(mnemonic, v4t)) {
            scan->beyond.push_back(where);
            continue;
        }
        if (mnemonic.rfind("mvn", 0) == 0 && operands.find("#61440") != std::string::npos)
            scan->helpers.push_back(where); // builds 0xffff0fff, the helpers' page
        if (mnemonic.rfind("svc", 0) == 0 || mnemonic.rfind("swi", 0) == 0) {
            const unsigned long n = std::strtoul(operands.c_str(), nullptr, 0);
            if (n >= 0x900000 && n <= 0x9FFFFF)
                scan->calls.insert((unsigned)(n - 0x900000));
            else
                scan->notOldAbi.push_back(where);
        }
    }
    return scan->instructions > 0;
}

std::string Lines(const std::vector<std::string> &v, size_t most = 8)
{
    std::string s;
    for (size_t i = 0; i < v.size() && i < most; i++)
        s += "\n  " + v[i];
    if (v.size() > most)
        s += "\n  ... " + std::to_string(v.size() - most) + " more";
    return s;
}

// The scan itself finds each kind of fault in a fixture that has them all,
// and passes the ARMv4T instructions the compiler really uses.
TEST(ArmScanner, FindsWhatTheHandheldCannotRun)
{
    REQUIRE_ARM_BUILD();
    const fs::path dir = TempDir("scan");
    { // ARMv4T first (none of it may be flagged), then one of each fault
        std::ofstream f(dir / "fixture.s");
        f << ".arm\n.text\nmov r0, r1\nldmfd sp!, {r4, pc}\nswp r0, r1, [r2]\nldrsh r0, [r1, #2]\n"
             "umull r0, r1, r2, r3\nmrs r0, cpsr\naddeq r0, r0, #1\nbx lr\nswi 0x900004\nnop\n"
             "ldrsh r2, [ip, r2]!\n.inst 0xe7f000f0\n"
             "clz r0, r1\nblx r2\nldrd r0, [r2]\npld [r1]\nsmulbb r0, r1, r2\nsvc 0\nsvc 0x123456\n"
             "mvn r3, #61440\nldr r0, =0xffff0fc0\n.ltorg\n.thumb\npush {r4, lr}\npop {r4, pc}\n";
    }
    const std::string obj = (dir / "fixture.o").string();
    ASSERT_EQ(RunShell("'" ORV_ARM_AS "' -march=armv5te '" + (dir / "fixture.s").string() + "' -o '" + obj + "'"), 0);
    ArmScan scan;
    ASSERT_TRUE(ScanArm(obj, &scan));
    const std::string all = Lines(scan.beyond, 100);
    for (const char *m : {"clz", "blx", "ldrd", "pld", "smulbb", "push", "pop"})
        EXPECT_NE(all.find(std::string("\t") + m), std::string::npos) << m << " not flagged:" << all;
    EXPECT_EQ(scan.beyond.size(), 7u) << all;
    EXPECT_EQ(scan.notOldAbi.size(), 2u) << Lines(scan.notOldAbi);
    EXPECT_EQ(scan.helpers.size(), 2u) << Lines(scan.helpers);
    EXPECT_EQ(scan.calls, std::set<unsigned>({4}));
    fs::remove_all(dir);
}

// The system calls of Linux 2.4 on ARM that the handheld programs may make.
const std::map<unsigned, const char *> kLinux24Calls = {
    {1, "exit"},    {3, "read"},    {4, "write"},   {5, "open"},          {6, "close"},   {10, "unlink"},
    {11, "execve"}, {12, "chdir"},  {19, "lseek"},  {20, "getpid"},       {37, "kill"},   {38, "rename"},
    {45, "brk"},    {54, "ioctl"},  {60, "umask"},  {78, "gettimeofday"}, {91, "munmap"}, {94, "fchmod"},
    {106, "stat"},  {108, "fstat"}, {118, "fsync"}, {162, "nanosleep"},   {192, "mmap2"}};

// The ELF header and program headers the firmware's loader takes: a static
// 32-bit little-endian ARM executable without the EABI version in its flags,
// every loadable segment placed on a page as it lies in the file.
void CheckElf(const std::string &path)
{
    const auto b = ReadFile(path);
    ASSERT_GE(b.size(), 52u) << path;
    auto half = [&](size_t at) { return (unsigned)b[at] | (unsigned)b[at + 1] << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "\x7f" "ELF");
    EXPECT_EQ(b[4], 1) << "32-bit";
    EXPECT_EQ(b[5], 1) << "little-endian";
    EXPECT_EQ(half(16), 2u) << "an executable";
    EXPECT_EQ(half(18), 40u) << "ARM";
    EXPECT_EQ(Word(b, 36), 0u) << path << ": e_flags must not carry an EABI version";
    const unsigned phoff = Word(b, 28), phentsize = half(42), phnum = half(44);
    ASSERT_LE(phoff + (size_t)phentsize * phnum, b.size());
    int loads = 0;
    for (unsigned i = 0; i < phnum; i++) {
        const size_t h = phoff + (size_t)i * phentsize;
        const unsigned type = Word(b, h), offset = Word(b, h + 4), vaddr = Word(b, h + 8);
        EXPECT_NE(type, 2u) << "no dynamic linking";
        EXPECT_NE(type, 3u) << "no interpreter";
        EXPECT_NE(type, 7u) << "no thread-local storage";
        if (type == 1) {
            loads++;
            EXPECT_EQ((vaddr - offset) % 4096, 0u) << "segment " << i;
        }
    }
    EXPECT_GE(loads, 1);
}

// Both programs and the second core's program are ARMv4T ARM code that makes
// only old-ABI system calls of Linux 2.4 and never reaches for a kernel helper.
TEST(ArmPrograms, ArmV4TCodeWithTheOldAbiOnly)
{
    REQUIRE_ARM_BUILD();
    const std::string core = kArmBuild + "/arm940/arm940.elf";
    for (const std::string &path : {kGpe, kSimGpe, core}) {
        SCOPED_TRACE(path);
        ArmScan scan;
        ASSERT_TRUE(ScanArm(path, &scan)) << "no disassembly";
        EXPECT_TRUE(scan.beyond.empty()) << scan.beyond.size() << " instructions beyond ARMv4T:" << Lines(scan.beyond);
        EXPECT_TRUE(scan.notOldAbi.empty()) << "system calls not of the old ABI:" << Lines(scan.notOldAbi);
        EXPECT_TRUE(scan.helpers.empty()) << "kernel helper addresses:" << Lines(scan.helpers);
        std::string names;
        for (unsigned n : scan.calls)
            names += " " + std::to_string(n) + (kLinux24Calls.count(n) ? std::string(":") + kLinux24Calls.at(n) : "");
        RecordProperty("system_calls", names);
        if (path == core) {
            EXPECT_TRUE(scan.calls.empty()) << "the second core has no operating system:" << names;
            continue;
        }
        CheckElf(path);
        // The simulator's second core is a thread of its own (clone,
        // sched_yield, exit_group); those exist only where it runs, here.
        const std::set<unsigned> simOnly = {120, 158, 248};
        for (unsigned n : scan.calls) {
            EXPECT_TRUE(kLinux24Calls.count(n) || (path == kSimGpe && simOnly.count(n)))
                << "system call " << n << " is not one of the handheld's:" << names;
        }
        if (path == kGpe) {
            for (unsigned n : {1u, 5u, 11u, 12u, 54u, 91u, 192u})
                EXPECT_TRUE(scan.calls.count(n)) << "the handheld program makes system call " << n << ";" << names;
        }
    }
}

// The real program never gets near its access layer here: /? prints the help
// first. The memory device stays out of reach anyway (no raw I/O capability).
TEST(ArmPrograms, HelpOnTheArmV4TModel)
{
    REQUIRE_ARM_BUILD();
    std::string out;
    const int status =
        RunCommand("setpriv --bounding-set=-sys_rawio timeout 60 qemu-arm -cpu ti925t '" + kGpe + "' '/?' 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("TheOrvalith.gpe [/?] [/music]"), std::string::npos) << out;
    EXPECT_NE(out.find("/?       HELP (this note)"), std::string::npos) << out;
    EXPECT_NE(out.find("/music   Extract music module to disk."), std::string::npos) << out;
}

// The system layer under qemu-arm's ARMv4T model: files and their errors,
// a shared mapping at file offset 0xC0000000 (where the handheld's registers
// lie in physical memory), the heap, time and sleeping.
TEST(ArmPrograms, SystemLayerOnTheArmV4TModel)
{
    REQUIRE_ARM_BUILD();
    const std::string check = kArmBuild + "/oldabi_check";
    ASSERT_TRUE(fs::exists(check));
    const fs::path dir = TempDir("oldabi");
    fs::create_directories(dir / "scratch");
    const fs::path high = dir / "high.bin";
    {
        std::ofstream f(high, std::ios::binary);
        ASSERT_TRUE(f);
    }
    fs::resize_file(high, 0xC0001000ull); // sparse: only the marked page takes room
    {
        std::fstream f(high, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0xC0000000ll);
        const unsigned marker[2] = {0x600DF00Du, 0xC0000000u};
        f.write((const char *)marker, sizeof marker);
    }
    std::string out;
    const int status = RunCommand("OLDABI_CHECK=yes timeout 60 qemu-arm -cpu ti925t '" + check + "' '" +
                                      (dir / "scratch").string() + "' '" + high.string() + "' 2>&1",
                                  &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("0 failed"), std::string::npos) << out;
    {
        std::ifstream f(high, std::ios::binary);
        f.seekg(0xC0000008ll);
        unsigned written = 0;
        f.read((char *)&written, 4);
        EXPECT_EQ(written, 0x12345678u) << "the shared mapping's write reached the file";
    }
    fs::remove_all(dir);
}

// The ARM program computes what the native one computes: stretches of the
// intro, of the light part (its glow is summed by the simulated second
// core) and of the 3D scenes, every frame of TheOrvalith_sim.gpe under
// qemu-arm's ARMv4T model equal to the native simulator's.
TEST(ArmPrograms, SimulatorOnTheArmV4TModelEqualsTheNativeSimulator)
{
    REQUIRE_ARM_BUILD();
    struct Stretch {
        const char *name;
        unsigned start, end;
    };
    const Stretch stretches[] = {
        {"intro", 12000, 12500}, {"glow", 66000, 66500}, {"shadows", 95000, 95300}, {"torus", 110000, 110300},
        {"logos", 128000, 128300}, {"ball", 150000, 150300}};
    for (const Stretch &st : stretches) {
        SCOPED_TRACE(st.name);
        const fs::path dir = TempDir(std::string("sim_") + st.name);
        const std::string env = "env ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_START=" +
                                std::to_string(st.start) + " ORVALITH_END=" + std::to_string(st.end) + " ";
        ASSERT_EQ(RunShell("cd '" + dir.string() + "' && " + env + "ORVALITH_CAPTURE=n '" ORV_SIM_PATH "' >/dev/null 2>&1"), 0);
        ASSERT_EQ(RunShell("cd '" + dir.string() + "' && " + env + "ORVALITH_CAPTURE=a timeout 300 qemu-arm -cpu ti925t '" +
                           kSimGpe + "' >/dev/null 2>&1"),
                  0);
        int compared = 0;
        for (int i = 1;; i++) {
            char name[32];
            snprintf(name, sizeof name, "_%.6d.bmp", i);
            Image native, arm;
            if (!LoadBMP((dir / ("n" + std::string(name))).string(), &native)) {
                EXPECT_FALSE(fs::exists(dir / ("a" + std::string(name)))) << "the ARM program showed more frames";
                break;
            }
            ASSERT_TRUE(LoadBMP((dir / ("a" + std::string(name))).string(), &arm)) << name;
            int x = -1, y = -1;
            EXPECT_EQ(CountDifferences(native, arm, &x, &y), 0) << name << " first at " << x << "," << y;
            compared++;
        }
        EXPECT_GE(compared, (int)(st.end - st.start) * 60 / 1000 - 2);
        fs::remove_all(dir);
    }
}

// The simulator programs never reach for the real memory device.
TEST(ArmProgram, SimulatorsDoNotNameTheMemoryDevice)
{
    REQUIRE_ARM_BUILD();
    for (const std::string &path : {std::string(ORV_SIM_PATH), kSimGpe}) {
        const auto b = ReadFile(path);
        ASSERT_FALSE(b.empty()) << path;
        const std::string needle = "/dev/mem";
        EXPECT_EQ(std::search(b.begin(), b.end(), needle.begin(), needle.end()), b.end()) << path;
    }
}

// ---- The command queue between the two cores --------------------------------------------------------

bool HaveTools(const std::string &tools)
{
    std::string check;
    for (size_t at = 0; at < tools.size();) {
        const size_t end = std::min(tools.find(' ', at), tools.size());
        check += (check.empty() ? "" : " && ") + std::string("command -v ") + tools.substr(at, end - at) + " >/dev/null";
        at = end + 1;
    }
    return RunShell(check) == 0;
}

// The queue built for ARMv4T and stressed by two threads under qemu-arm
// (guest threads run on threads of this machine): every command arrives, in
// order, while the pattern the cores used before on a count both changed (an
// atomic fetch-add on one side, a plain load, subtract, store on the other)
// loses changes under the same stress.
TEST(CrossCoreQueue, TwoThreadsLoseNothing)
{
    if (!HaveTools("arm-linux-gnueabi-g++ qemu-arm"))
        GTEST_SKIP() << "arm-linux-gnueabi-g++ or qemu-arm is missing (make gpe installs them): the queue is not stressed";
    const fs::path dir = TempDir("queue");
    const std::string src = ORV_SOURCE_DIR, out = dir.string();
    ASSERT_EQ(RunShell("arm-linux-gnueabi-g++ -std=c++17 -O2 -marm -march=armv4t -I'" + src + "/coprocessor' -static -pthread '" +
                       src + "/tests/arm/queue_stress.cpp' '" + src + "/coprocessor/sync/order_arm920.cpp' -o '" + out +
                       "/queue_stress'"),
              0);
    const int rounds = 8, commands = 500000;
    ASSERT_EQ(RunShell("timeout 300 qemu-arm '" + out + "/queue_stress' " + std::to_string(rounds) + " " +
                       std::to_string(commands) + " > '" + out + "/result.txt'"),
              0);
    std::ifstream result(dir / "result.txt");
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> seen; // lost, wrong
    for (std::string line; std::getline(result, line);) {
        std::cout << "[ stress   ] " << line << std::endl;
        int r;
        unsigned c, lossy;
        unsigned long long lost, wrong;
        if (sscanf(line.c_str(), "queue rounds=%d commands=%u lost=%llu wrong=%llu", &r, &c, &lost, &wrong) == 4 &&
            r == rounds && c == (unsigned)commands)
            seen["queue"] = {lost, wrong};
        if (sscanf(line.c_str(), "old rounds=%d changes=%u lost=%llu lossy_rounds=%u", &r, &c, &lost, &lossy) == 4 &&
            r == rounds && c == (unsigned)commands)
            seen["old"] = {lost, 0};
    }
    ASSERT_EQ(seen.size(), 2u) << "a line for each pattern";
    EXPECT_EQ(seen["queue"].first, 0u) << "commands lost through the queue";
    EXPECT_EQ(seen["queue"].second, 0u) << "commands taken out of order or torn";
    EXPECT_GT(seen["old"].first, 0u) << "the old pattern lost nothing: the stress no longer makes the two sides overlap";
    fs::remove_all(dir);
}

// The two cores as two emulators sharing one memory: the main core's side a
// handheld program under qemu-arm -cpu ti925t mapping the memory file
// (build-arm/queue_producer), the second core's bare-metal ARMv4T code under
// qemu-system-arm (ARM946, RAM at address 0 backed by the same file), where
// SWP is a plain load and store. The queue protocol needs no indivisible
// transfer: every command arrives, in order, and neither side hangs.
// ORV_QUEUE_COMMANDS sets how many commands pass (each is two changes: sent
// and taken).
TEST(CrossCoreQueue, TwoEmulatorsSharingOneMemoryLoseNothing)
{
    REQUIRE_ARM_BUILD();
    if (!HaveTools("arm-none-eabi-g++ arm-none-eabi-objcopy qemu-arm qemu-system-arm"))
        GTEST_SKIP() << "the bare-metal ARM compiler or qemu is missing (make gpe installs them)";
    const std::string producer = kArmBuild + "/queue_producer";
    ASSERT_TRUE(fs::exists(producer)) << "make gpe builds it";
    const fs::path dir = TempDir("emulators");
    const std::string src = ORV_SOURCE_DIR, out = dir.string();
    ASSERT_EQ(RunShell("arm-none-eabi-g++ -mcpu=arm940t -marm -O2 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -I'" +
                       src + "/coprocessor' -T '" + src + "/coprocessor/arm940/arm940.ld' '" + src +
                       "/tests/arm/queue_consumer_bare.cpp' '" + src + "/coprocessor/sync/order_arm920.cpp' -lgcc -o '" +
                       out + "/consumer.elf' && arm-none-eabi-objcopy -O binary '" + out + "/consumer.elf' '" + out +
                       "/consumer.bin'"),
              0);

    const char *asked = getenv("ORV_QUEUE_COMMANDS");
    const unsigned long commands = asked && *asked ? strtoul(asked, 0, 10) : 2500000;
    ASSERT_GT(commands, 0u);
    const std::string limit = std::to_string(120 + commands / 10000);
    const int status = RunShell(
        "cd '" + out + "' && truncate -s 8M mem.img && "
        "{ QEMU_AUDIO_DRV=none timeout " + limit + " qemu-system-arm -M integratorcp -cpu arm946 -m 8M -display none "
        "-serial none -monitor none -object memory-backend-file,id=mem,size=8M,mem-path=mem.img,share=on "
        "-machine memory-backend=mem -device loader,file=consumer.bin,addr=0 -semihosting-config enable=on,target=native "
        "> system.txt 2>&1 & } ; system=$! ; "
        "timeout " + limit + " qemu-arm -cpu ti925t '" + producer + "' mem.img " + std::to_string(commands) +
        " > producer.txt 2>&1 ; echo $? > producer.status ; "
        "for i in $(seq 50); do kill -0 $system 2>/dev/null || break; sleep 0.2; done ; "
        "kill $system 2>/dev/null ; wait $system ; echo $? > system.status");
    ASSERT_EQ(status, 0);
    const auto text = [&](const char *name) {
        const auto b = ReadFile(dir / name);
        return std::string(b.begin(), b.end());
    };
    const std::string line = text("producer.txt");
    std::cout << "[ stress   ] " << line << std::flush;
    EXPECT_EQ(text("producer.status"), "0\n") << "124: the main core's side hung\n" << line;
    EXPECT_EQ(text("system.status"), "0\n") << "the second core's side did not end by itself\n" << text("system.txt");
    unsigned long sent = 0, lost = 1, wrong = 1;
    unsigned long long changes = 0;
    ASSERT_EQ(sscanf(line.c_str(), "producer commands=%lu changes=%llu lost=%lu wrong=%lu", &sent, &changes, &lost, &wrong),
              4)
        << line;
    EXPECT_EQ(sent, commands);
    EXPECT_EQ(changes, 2ull * commands);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(wrong, 0u);
    fs::remove_all(dir);
}

// The second core's program takes commands without SWP, whose transfer the
// handheld's bus is not known to lock against the main core.
TEST(CrossCoreQueue, SecondCoreProgramUsesNoSwap)
{
    ASSERT_NO_FATAL_FAILURE(RequireSecondCoreProgram());
    if (!HaveTools("arm-none-eabi-objdump"))
        GTEST_SKIP() << "arm-none-eabi-objdump is missing";
    const fs::path dir = TempDir("swap"), elf = fs::path(ORV_ARM940_BIN).replace_extension(".elf");
    ASSERT_EQ(RunShell("arm-none-eabi-objdump -d '" + elf.string() + "' > '" + (dir / "core.txt").string() + "'"), 0);
    const auto b = ReadFile(dir / "core.txt");
    const std::string text(b.begin(), b.end());
    EXPECT_NE(text.find("<ZOL_Arm940T_Consumer>:"), std::string::npos) << "a disassembly of the program";
    EXPECT_EQ(text.find("\tswp"), std::string::npos);
    fs::remove_all(dir);
}

// The handheld's word copy and fill, which every finished frame goes through
// to video memory: assembled for ARMv4T and run under qemu-arm they equal a plain word
// loop for every length and alignment, touch nothing past the whole words,
// and move eight words per LDM/STM (one bus burst each on uncached memory).
TEST(WordCopy, ArmRoutinesEqualAWordLoopAndMoveEightWordBlocks)
{
    if (RunShell("command -v arm-linux-gnueabi-g++ >/dev/null && command -v arm-linux-gnueabi-objdump >/dev/null && "
                 "command -v qemu-arm >/dev/null") != 0)
        GTEST_SKIP() << "arm-linux-gnueabi-g++ or qemu-arm is missing (make gpe installs them): the ARM copy is not run";
    const fs::path dir = TempDir("wordcopy");
    const std::string src = ORV_SOURCE_DIR, out = dir.string();
    ASSERT_EQ(RunShell("arm-linux-gnueabi-g++ -std=c++17 -O2 -marm -march=armv4t -static -I'" + src + "/tools' '" + src +
                       "/tests/arm/wordcopy_check.cpp' '" + src + "/tools/wordcopy/wordcopy_arm920.S' -o '" + out +
                       "/wordcopy_check'"),
              0);
    ASSERT_EQ(RunShell("timeout 120 qemu-arm '" + out + "/wordcopy_check' > '" + out + "/result.txt'"), 0)
        << [&] { auto r = ReadFile(dir / "result.txt"); return std::string(r.begin(), r.end()); }();

    ASSERT_EQ(RunShell("arm-linux-gnueabi-objdump -d '" + out + "/wordcopy_check' > '" + out + "/copy.txt'"), 0);
    const auto bytes = ReadFile(dir / "copy.txt");
    const std::string text(bytes.begin(), bytes.end());
    for (const char *name :
         {"<ZOL_MEMORY_XFER_32BIT_FUNC>:", "<ZOL_FAST_MEMSET>:", "<ZOL_MEMORY_XFER_REFILL_32BIT_FUNC>:"}) {
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string body = text.substr(at, text.find("\n\n", at) - at);
        // An eight-register list: {r3, r4, ..., r10}, {r1, r3, ..., ip}.
        const std::regex burst(R"(\tstm(ia)?\t\w+!, \{(\w+, ){7}\w+\})");
        EXPECT_TRUE(std::regex_search(body, burst)) << body;
    }
    fs::remove_all(dir);
}
