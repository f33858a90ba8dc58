// The handheld programs on ARM, run here under qemu: the second core's
// bare-metal program on an emulated ARMv5 core with a protection unit, the
// ARM build of the handheld program over the simulated controller, and the
// lock of the two cores.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>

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

// The programs these tests run are made by the build only where its ARM
// compilers were found; a missing one fails the test with the reason, not as
// an empty read.
void RequireBuilt(const char *path, const char *what)
{
    ASSERT_TRUE(*path && fs::is_regular_file(path) && fs::file_size(path) > 0)
        << what << " was not built (" << (*path ? path : "no path configured")
        << "): its ARM compiler was not found when this build folder was configured; "
           "`make test` installs the compilers and configures again";
}

void RequireSecondCoreProgram()
{
    RequireBuilt(ORV_ARM940_BIN, "the second core's program");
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
    h[ZOL_CPQ_COUNT] = 1;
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
// until the command is through (done flag, processed count and, unless the
// test holds the lock, the queue count back at 0); returns them as the core
// left them.
bool RunSecondCore(const fs::path &dir, const CoreMemory &in, CoreMemory *out, bool countFalls = true)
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
        done = word(ZOL_CP_DONE) == 1 && word(ZOL_CP_QUEUE_HEADER + ZOL_CPQ_PROCESSED) != 0 &&
               (!countFalls || word(ZOL_CP_QUEUE_HEADER + ZOL_CPQ_COUNT) == 0);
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
        EXPECT_EQ(h[ZOL_CPQ_COUNT], 0u);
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
    expected[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_COUNT] = 0;
    expected[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_READ] = 1;
    expected[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_PROCESSED] = 1;
    EXPECT_TRUE(got.cp == expected) << "nothing but the done flag and the queue changed";
    fs::remove_all(dir);
}

// The second core lowers the count only under the lock: while the main core
// holds it, the command still finishes (done flag, processed) but the count
// stays until the lock is free.
TEST(SecondCoreProgram, CountFallsOnlyUnderTheLock)
{
    ASSERT_NO_FATAL_FAILURE(RequireSecondCoreProgram());
    const fs::path dir = TempDir("locked");
    CoreMemory in = QueueOneCommand(77, 0);
    in.cp[ZOL_CP_QUEUE_LOCK] = 1;
    CoreMemory got;
    ASSERT_TRUE(RunSecondCore(dir, in, &got, false));
    const unsigned *h = &got.cp[ZOL_CP_QUEUE_HEADER];
    EXPECT_EQ(h[ZOL_CPQ_PROCESSED], 1u);
    EXPECT_EQ(h[ZOL_CPQ_COUNT], 1u) << "count changed while the lock was held";
    EXPECT_EQ(got.cp[ZOL_CP_QUEUE_LOCK], 1u);
    fs::remove_all(dir);
}

// The ARM program computes what the native one computes: the intro's frames
// of TheOrvalith_sim.gpe under qemu-arm equal the native simulator's.
TEST(ArmProgram, SimulatorUnderQemuEqualsTheNativeSimulator)
{
    ASSERT_NO_FATAL_FAILURE(RequireBuilt(ORV_ARM_SIM_GPE, "the ARM simulator program (make gpe)"));
    const fs::path dir = TempDir("sim");
    // The first 20 s of the intro on the panel, a frame every 4 s.
    const std::string env = "env ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed ORVALITH_CAPTURE_EVERY=240 "
                            "ORVALITH_MODE=0 ORVALITH_SIM_BUTTONS=20500:0xC00 ";
    ASSERT_EQ(RunShell("cd '" + dir.string() + "' && " + env + "ORVALITH_CAPTURE=n '" ORV_SIM_PATH "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(RunShell("cd '" + dir.string() + "' && " + env + "ORVALITH_CAPTURE=a timeout 300 qemu-arm '" ORV_ARM_SIM_GPE
                       "' >/dev/null 2>&1"),
              0);
    int compared = 0;
    for (int i = 1;; i++) {
        char name[32];
        snprintf(name, sizeof name, "_%.6d.bmp", i);
        Picture native, arm;
        if (!ReadBMP((dir / ("n" + std::string(name))).string(), &native))
            break;
        ASSERT_TRUE(ReadBMP((dir / ("a" + std::string(name))).string(), &arm)) << name;
        int x, y;
        EXPECT_EQ(CountDifferences(native, arm, &x, &y), 0) << name;
        compared++;
    }
    EXPECT_GE(compared, 4);
    fs::remove_all(dir);
}

// The simulator programs never reach for the real memory device.
TEST(ArmProgram, SimulatorsDoNotNameTheMemoryDevice)
{
    for (const char *path : {ORV_SIM_PATH, ORV_ARM_SIM_GPE}) {
        ASSERT_NO_FATAL_FAILURE(RequireBuilt(path, "the simulator program"));
        const auto b = ReadFile(path);
        ASSERT_FALSE(b.empty()) << path;
        const std::string needle = "/dev/mem";
        EXPECT_EQ(std::search(b.begin(), b.end(), needle.begin(), needle.end()), b.end()) << path;
    }
}

// The lock the two cores take around every change of the queue count, built
// for ARMv4T and stressed by two threads under qemu-arm (guest threads run on
// threads of this machine, so SWP's indivisibility is real there): through
// the lock no change is lost, while the pattern the cores used before (an
// atomic fetch-add on one side, a plain load, subtract, store on the other)
// loses changes under the same stress.
TEST(CrossCoreLock, TwoThreadsLoseNoChangeThroughTheLock)
{
    if (RunShell("command -v arm-linux-gnueabi-g++ >/dev/null && command -v arm-linux-gnueabi-nm >/dev/null && "
                 "command -v arm-linux-gnueabi-objdump >/dev/null && command -v qemu-arm >/dev/null") != 0)
        GTEST_SKIP() << "arm-linux-gnueabi-g++ or qemu-arm is missing (make gpe installs them): the lock is not stressed";
    const fs::path dir = TempDir("lock");
    const std::string src = ORV_SOURCE_DIR, out = dir.string();
    const std::string flags = "-std=c++17 -O2 -marm -march=armv4t -I'" + src + "/coprocessor'";
    ASSERT_EQ(RunShell("arm-linux-gnueabi-g++ " + flags + " -c '" + src + "/coprocessor/sync/sync_swp.cpp' -o '" + out +
                       "/lock.o'"),
              0);
    // The lock is SWP and needs nothing from outside: no atomics library, no kernel helper.
    ASSERT_EQ(RunShell("arm-linux-gnueabi-objdump -d '" + out + "/lock.o' > '" + out + "/lock.txt' && arm-linux-gnueabi-nm -u '" +
                       out + "/lock.o' > '" + out + "/undefined.txt'"),
              0);
    const auto disassembly = ReadFile(dir / "lock.txt"), undefined = ReadFile(dir / "undefined.txt");
    const std::string text(disassembly.begin(), disassembly.end());
    EXPECT_NE(text.find("\tswp\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("ldrex"), std::string::npos) << text;
    EXPECT_TRUE(undefined.empty()) << std::string(undefined.begin(), undefined.end());

    ASSERT_EQ(RunShell("arm-linux-gnueabi-g++ " + flags + " -static -pthread '" + src + "/tests/arm/lock_stress.cpp' '" +
                       out + "/lock.o' -o '" + out + "/lock_stress'"),
              0);
    const int rounds = 8, changes = 500000;
    ASSERT_EQ(RunShell("timeout 300 qemu-arm '" + out + "/lock_stress' " + std::to_string(rounds) + " " +
                       std::to_string(changes) + " > '" + out + "/result.txt'"),
              0);
    std::ifstream result(dir / "result.txt");
    std::map<std::string, unsigned long long> lost;
    for (std::string line; std::getline(result, line);) {
        std::cout << "[ stress   ] " << line << std::endl;
        char name[16];
        int r;
        unsigned c, lossy;
        unsigned long long l;
        if (sscanf(line.c_str(), "%15s rounds=%d changes=%u lost=%llu lossy_rounds=%u", name, &r, &c, &l, &lossy) == 5 &&
            r == rounds && c == (unsigned)changes)
            lost[name] = l;
    }
    ASSERT_EQ(lost.size(), 2u) << "a line for each pattern";
    EXPECT_EQ(lost["lock"], 0u) << "changes lost through the lock";
    EXPECT_GT(lost["old"], 0u) << "the old pattern lost nothing: the stress no longer makes the two sides overlap";
    fs::remove_all(dir);
}
