// The built-in music: the memory reader, the player set-up, extraction to
// disk and the menu's volume and pause hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include "test_support.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform_headless.h"
#include "zol_lowlevel.h"
#include "zol_music.h"
#include "zol_tinymenu_vol.h"
#include "scoped_env.h"

namespace fs = std::filesystem;

namespace {

// ---- The reader over a small known buffer ------------------------------------------------------

class Reader : public ::testing::Test {
protected:
    // Fills the buffer with i * 3 + 1, which gives 100 distinct byte values because 3 is odd, so
    // any misplaced copy shows. The position starts at 57 so that the rewind to 0 done by
    // IncMikMod_PrepareMainMusicMREADER can be seen.
    void SetUp() override
    {
        for (int i = 0; i < 100; i++)
            data[i] = (unsigned char)(i * 3 + 1);
        g_pMainMusic = data;
        g_nMainMusicLength = 100;
        g_nMainMusicPtr = 57;
        IncMikMod_PrepareMainMusicMREADER();
    }
    // Clears the globals so that no later test reads this fixture's buffer after it is gone.
    void TearDown() override
    {
        g_pMainMusic = 0;
        g_nMainMusicLength = 0;
        g_nMainMusicPtr = 0;
    }
    // Points at the global reader itself. The memory callbacks compare against this address, so a
    // copy of the struct behaves differently, as AnyOtherReaderIsAnEmptySource shows.
    MREADER *r = &g_MainMusic;
    unsigned char data[100];
};

TEST_F(Reader, PrepareRewindsAndInstallsTheFiveEntries)
{
    EXPECT_EQ(g_nMainMusicPtr, 0);
    EXPECT_EQ(r->Seek, MIKMOD_MEM_SEEK);
    EXPECT_EQ(r->Tell, MIKMOD_MEM_TELL);
    EXPECT_EQ(r->Read, MIKMOD_MEM_READ);
    EXPECT_EQ(r->Get, MIKMOD_MEM_GET);
    EXPECT_EQ(r->Eof, MIKMOD_MEM_EOF);
}

// Results clamp to 0..length. For example, {0, 150, SEEK_SET} stops at 100 and {0, -4, SEEK_END}
// lands at 100 - 4 = 96. An unknown whence returns 1 and leaves the position unchanged.
TEST_F(Reader, SeekMovesAndClampsThePosition)
{
    struct Case {
        int from;
        long offset;
        int whence;
        int result, to;
    } cases[] = {
        {0, 40, SEEK_SET, 0, 40},  {0, 150, SEEK_SET, 0, 100}, {30, -5, SEEK_SET, 0, 0},
        {50, 10, SEEK_CUR, 0, 60}, {50, -60, SEEK_CUR, 0, 0},  {50, 60, SEEK_CUR, 0, 100},
        {0, -4, SEEK_END, 0, 96},  {0, 10, SEEK_END, 0, 100},  {0, -200, SEEK_END, 0, 0},
        {30, 5, 3, 1, 30}, // unknown whence: refused, position kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.whence);
        g_nMainMusicPtr = c.from;
        EXPECT_EQ(r->Seek(r, c.offset, c.whence), c.result);
        EXPECT_EQ(r->Tell(r), c.to);
    }
}

// Starting at 90 and asking for 1000 bytes gives only the 10 that are left. Eof turns to 1 only
// once the position reaches the length.
TEST_F(Reader, ReadCopiesWhatIsLeftAndReachesTheEnd)
{
    unsigned char buf[1000];
    std::memset(buf, 0xEE, sizeof buf);
    r->Seek(r, -10, SEEK_END);
    EXPECT_EQ(r->Eof(r), 0);
    EXPECT_EQ(r->Read(r, buf, 1000), 10);
    EXPECT_EQ(std::memcmp(buf, data + 90, 10), 0);
    EXPECT_EQ(buf[10], 0xEE) << "nothing beyond the data is written";
    EXPECT_EQ(r->Tell(r), 100);
    EXPECT_EQ(r->Eof(r), 1);
    EXPECT_EQ(r->Read(r, buf, 5), 0);
}

TEST_F(Reader, GetNeverMovesPastTheLastByte)
{
    r->Seek(r, 98, SEEK_SET);
    EXPECT_EQ(r->Get(r), data[98]);
    EXPECT_EQ(r->Tell(r), 99);
    // At position 99, Get returns the last byte without advancing, so Eof stays 0. Only the
    // one-byte Read below moves the position to 100.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r->Get(r), data[99]);
        EXPECT_EQ(r->Tell(r), 99);
        EXPECT_EQ(r->Eof(r), 0);
    }
    unsigned char c;
    EXPECT_EQ(r->Read(r, &c, 1), 1);
    EXPECT_EQ(r->Eof(r), 1);
    // At the end there is no byte to give: EOF, and the position stays.
    EXPECT_EQ(r->Get(r), EOF);
    EXPECT_EQ(r->Tell(r), 100);
    EXPECT_EQ(r->Eof(r), 1);
}

// The copy has the same function pointers at a different address, so each callback treats it as an
// empty source. Seek fails with 1, Tell and Get give 0, and Eof gives 1.
TEST_F(Reader, AnyOtherReaderIsAnEmptySource)
{
    MREADER other = g_MainMusic;
    unsigned char buf[8] = {0};
    g_nMainMusicPtr = 42;
    EXPECT_EQ(other.Seek(&other, 10, SEEK_SET), 1);
    EXPECT_EQ(other.Tell(&other), 0);
    EXPECT_EQ(other.Read(&other, buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(other.Get(&other), 0);
    EXPECT_EQ(other.Eof(&other), 1);
    EXPECT_EQ(g_nMainMusicPtr, 42) << "the one reader's position is untouched";
}

// ---- Player set-up ----------------------------------------------------------------------------


TEST(MusicPlayer, BuiltInModuleLoadsThroughTheReader)
{
    // Loading points the reader globals at the built-in module. The first four bytes are checked
    // against the signature expected of it.
    IncMikMod_LoadMainMusic();
    EXPECT_EQ(g_pMainMusic, g_MUSIC_MAIN);
    EXPECT_EQ(g_nMainMusicLength, (int)g_MUSIC_MAIN_SIZE);
    ASSERT_GT(g_nMainMusicLength, 4);
    EXPECT_EQ(std::memcmp(g_pMainMusic, "IMPM", 4), 0);

    // Choosing nosound keeps the set-up from depending on a working audio device.
    ScopedEnv env;
    env.Set("ORVALITH_SOUND", "nosound");
    ASSERT_EQ(IncMikMod_InitPlayer(), 0) << MikMod_strerror(MikMod_errno);
    // The player is set up for 44100 Hz, 16-bit stereo with software music mixing.
    EXPECT_EQ(md_mixfreq, 44100);
    EXPECT_EQ(md_mode & (DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC), DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC);
    // Loading reads the module through the MREADER callbacks: at most 32 channels, with curious
    // mode off.
    MODULE *m = Player_LoadGeneric(&g_MainMusic, 32, 0);
    ASSERT_NE(m, nullptr) << MikMod_strerror(MikMod_errno);
    EXPECT_GT(m->numpos, 0);
    EXPECT_LE(m->numchn, 32);
    Player_Free(m);
    MikMod_Exit();
}

// With no output named and SDL and PulseAudio pointed at nothing, set-up still returns 0. It ends
// on either the silent driver or ALSA.
TEST(MusicPlayer, MachineWithoutSoundFallsBackToTheSilentDriver)
{
    ScopedEnv env;
    env.Set("ORVALITH_SOUND", nullptr);
    env.Set("SDL_AUDIODRIVER", "no-such-output");
    env.Set("PULSE_SERVER", "unix:/nonexistent/pulse");
    ASSERT_EQ(IncMikMod_InitPlayer(), 0) << MikMod_strerror(MikMod_errno);
    // ALSA plays where this machine has a working default device.
    EXPECT_TRUE(md_driver == &drv_nos || md_driver == &drv_alsa) << md_driver->Name;
    MikMod_Exit();
}

// An output that is named but cannot start returns 1 with MMERR_DETECTING_DEVICE. A name that is
// not a known output returns MMERR_INVALID_DEVICE. No MikMod_Exit follows because set-up failed.
TEST(MusicPlayer, AnOutputThatCannotStartIsAnError)
{
    ScopedEnv env;
    env.Set("PULSE_SERVER", "unix:/nonexistent/pulse");
    env.Set("ORVALITH_SOUND", "pulseaudio");
    EXPECT_EQ(IncMikMod_InitPlayer(), 1);
    EXPECT_EQ(MikMod_errno, MMERR_DETECTING_DEVICE);
    env.Set("ORVALITH_SOUND", "beeper");
    EXPECT_EQ(IncMikMod_InitPlayer(), 1);
    EXPECT_EQ(MikMod_errno, MMERR_INVALID_DEVICE);
}

// The headless clock starts at 5000 and each simulated frame adds 20. The menu's volume starts at
// 64 and one VOLUP press raises it to 70. Pressing both buttons mutes, and a later VOLDOWN
// restores 70 instead of lowering it. START pauses the player; it stays paused through 20 idle
// frames (400 ticks) until B resumes it.
TEST(MusicPlayer, MenuPausesTheMusicAndSetsItsVolume)
{
    Headless_Reset();
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    unsigned now = 5000;
    Headless_SetTicks(now);
    ZOL_TMV_Vol_Initialize(1, 0);
    ZOL_TMV_TinyMenu_Initialize(1, 0);
    ZOL_TMV_Start_Absolute_Timer();

    ScopedEnv env;
    env.Set("ORVALITH_SOUND", "nosound");
    IncMikMod_LoadMainMusic();
    ASSERT_EQ(IncMikMod_InitPlayer(), 0);
    MODULE *m = Player_LoadGeneric(&g_MainMusic, 32, 0);
    ASSERT_NE(m, nullptr);
    Player_Start(m);
    Player_SetVolume((SWORD)ZOL_TMV_Vol_GetVolume());
    EXPECT_EQ(m->volume, 64);

    unsigned previous = 0;
    // The handler gets both the current and the previous buttons, so each press is followed by
    // frame(0). That makes the next press a new transition instead of a held button.
    auto frame = [&](unsigned buttons) {
        ZOL_TMV_HandleVolAndTinyMenu(buttons, previous);
        previous = buttons;
        now += 20;
        Headless_SetTicks(now);
    };
    frame(ZOL_BTN_VOLUP);
    frame(0);
    EXPECT_EQ(m->volume, 70);
    frame(ZOL_BTN_VOLUP | ZOL_BTN_VOLDOWN);
    frame(0);
    EXPECT_EQ(m->volume, 0) << "muted";
    frame(ZOL_BTN_VOLDOWN);
    frame(0);
    EXPECT_EQ(m->volume, 70) << "unmuted at the same level";

    EXPECT_FALSE(Player_Paused());
    frame(ZOL_BTN_START);
    EXPECT_TRUE(Player_Paused());
    for (int i = 0; i < 20; i++)
        frame(0);
    EXPECT_TRUE(Player_Paused());
    frame(ZOL_BTN_B);
    EXPECT_FALSE(Player_Paused()) << "resumed with the menu";

    Player_Stop();
    Player_Free(m);
    MikMod_Exit();
    ZOL_FreeLowLevelAPI(1);
}

// ---- The program ----------------------------------------------------------------------------------

RunResult RunIn(const fs::path &dir, const std::string &env, const std::string &args,
                const std::string &errFile = "/dev/null")
{
    // Every run gets the fixed clock and display mode 0 ahead of the test's own variables.
    return RunProgramIn(dir, "ORVALITH_CLOCK=fixed ORVALITH_MODE=0 " + env, args, errFile);
}

class MusicProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name combines the test name and the process id, so concurrent runs and
        // different tests never share a folder. It is removed first in case an earlier run left
        // one behind.
        dir = fs::temp_directory_path() /
              ("orv_music_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(MusicProgram, ExtractionWritesTheBuiltInModuleByteForByte)
{
    // With /MUSIC the program writes TheOrvalith.it into dir and reports success on standard
    // output.
    RunResult r = RunIn(dir, "", "/MUSIC");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Music saved -- Enjoy!!!\n"), std::string::npos) << r.out;
    std::ifstream in(dir / "TheOrvalith.it", std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), (size_t)g_MUSIC_MAIN_SIZE);
    EXPECT_EQ(std::memcmp(file.data(), g_MUSIC_MAIN, file.size()), 0);
    EXPECT_EQ(std::memcmp(file.data(), "IMPM", 4), 0);
}

TEST_F(MusicProgram, ExtractionWhereNoFileCanBeWrittenFails)
{
    // A folder already holding the file name makes the write fail. The message carries the
    // system's reason, the status is 1, and no success line is printed.
    fs::create_directory(dir / "TheOrvalith.it"); // the name is taken by a folder
    RunResult r = RunIn(dir, "", "/MUSIC");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error: could not write on disk (Is a directory).\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Music saved"), std::string::npos);
}

// An output that cannot start ends the program after the title card with the
// library's reason and status 1 (the demo did not play); a name that is none
// is refused before anything starts, in one line and with status 1.
TEST_F(MusicProgram, SoundThatCannotStartEndsTheProgramBeforeTheDemo)
{
    // ALSA_CONFIG_PATH names an empty configuration file, created for each case below, so ALSA
    // finds no device to open.
    const std::string noAlsa = "ALSA_CONFIG_PATH='" + (dir / "empty.conf").string() + "' ";
    const struct {
        const char *name;
        std::string env;
        const char *reason;
        const char *unknown; // the value refused, or 0
    } cases[] = {
        {"no PulseAudio server", "ORVALITH_SOUND=pulseaudio PULSE_SERVER=unix:/nonexistent/pulse", "Sound device not detected",
         0},
        {"ALSA without a device", noAlsa + "ORVALITH_SOUND=alsa", "Could not open sound device", 0},
        {"SDL over ALSA without a device", noAlsa + "ORVALITH_SOUND=sdl SDL_AUDIODRIVER=alsa", "Could not open sound device",
         0},
        {"misspelt output", "ORVALITH_SOUND=pulse", "", "pulse"},
        {"upper case", "ORVALITH_SOUND=NOSOUND", "", "NOSOUND"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "empty.conf").close();
        const fs::path err = dir / "stderr.txt";
        // Frames are captured as f_NNNNNN.bmp in dir, and standard error goes to its own file so
        // the test can check that it stays empty.
        RunResult r = RunIn(dir, c.env + " ORVALITH_CAPTURE='" + (dir / "f").string() + "'", "", err.string());
        EXPECT_EQ(fs::file_size(err), 0u) << "nothing on standard error";
        // An unknown output name prints the usage line and the refusal and exits before any window
        // opens, so not even frame 0 is captured.
        if (c.unknown) {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(r.out, "TheOrvalith.exe [/?] [/music]\nORVALITH_SOUND must be sdl, pulseaudio, alsa or nosound, not \"" +
                                 std::string(c.unknown) + "\".\n");
            EXPECT_FALSE(fs::exists(dir / "f_000000.bmp")) << "no window, no title card";
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Could not init sound: " + std::string(c.reason)), std::string::npos) << r.out;
        // An output that fails after the title card leaves exactly frame 0 on disk and none after
        // it.
        EXPECT_TRUE(fs::exists(dir / "f_000000.bmp"));
        EXPECT_FALSE(fs::exists(dir / "f_000001.bmp")) << "only the title card was shown";
    }
}

} // namespace
