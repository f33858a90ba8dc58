// Playing one part, starting late, and recording a stretch as a video file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zol_lowLevelWin.h"
#include "zol_playback.h"
#include "zol_shell.h"

namespace fs = std::filesystem;

namespace {

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("orv_playback_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    RunResult Run(const std::string &env)
    {
        return RunProgramIn(dir, "ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_SOUND=nosound " + env, "");
    }
    size_t Files(const std::string &ext)
    {
        size_t n = 0;
        for (auto &e : fs::directory_iterator(dir))
            n += e.path().extension() == ext;
        return n;
    }
    fs::path dir;
};

// Loop frames of a run of `ms` on the fixed clock: every frame whose demo
// time lies inside, and the one that ends the run.
constexpr unsigned RunFrames(unsigned ms) { return ms * 60 / 1000 + 1; }

TEST_F(Playback, BadSettingsAreRefusedBeforeAnythingRuns)
{
    const struct {
        const char *env;
        const char *says;
    } cases[] = {
        {"ORVALITH_PART=Voxels", "ORVALITH_PART must be one of SplashZol, Particles, LinePhysic, TestPart, Logo, "
                                 "LightShadow, 3DPart, IIBlobs, Voxel, Fract, Twister.\n"},
        {"ORVALITH_PART=Logo ORVALITH_PART_MS=0", "ORVALITH_PART_MS must be a number of milliseconds from 1 to 3600000.\n"},
        {"ORVALITH_PART=Logo ORVALITH_PART_MS=-5", "ORVALITH_PART_MS must be"},
        {"ORVALITH_PART_MS=500", "ORVALITH_PART_MS only goes with ORVALITH_PART.\n"},
        {"ORVALITH_START=305000", "ORVALITH_START must be a demo time in milliseconds from 0 to 304999.\n"},
        {"ORVALITH_START=1e3", "ORVALITH_START must be"},
        {"ORVALITH_START=99999999999999999999", "ORVALITH_START must be"},
        {"ORVALITH_START=5000 ORVALITH_END=5000", "ORVALITH_END must be a demo time in milliseconds after"},
        {"ORVALITH_PART=Logo ORVALITH_START=5000", "ORVALITH_PART plays one part on its own"},
        {"ORVALITH_VIDEO=v.mp4 ORVALITH_VIDEO_LAYOUT=wide", "ORVALITH_VIDEO_LAYOUT must be tv or panel.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.env);
        RunResult r = Run(std::string(c.env) + " ORVALITH_CAPTURE=f");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(Files(".bmp"), 0u) << "nothing was shown";
    }
}

// A dormant entry plays for the time asked, and a normal entry for its own
// window by default; a late start plays only the rest of the timeline.
TEST_F(Playback, OnePartOrALateStartPlaysOnlyThatStretch)
{
    const struct {
        const char *env;
        unsigned ms;
    } cases[] = {
        {"ORVALITH_PART=Particles ORVALITH_PART_MS=500", 500},
        {"ORVALITH_PART=SplashZol ORVALITH_PART_MS=250", 250},
        {"ORVALITH_PART=IIBlobs", 20000},
        {"ORVALITH_START=304000", 1000},
        {"ORVALITH_START=60000 ORVALITH_END=60300", 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.env);
        for (auto &e : fs::directory_iterator(dir))
            fs::remove(e.path());
        RunResult r = Run(std::string(c.env) + " ORVALITH_CAPTURE=f");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(Files(".bmp"), 1 + RunFrames(c.ms)) << "the title card and the frames of the stretch";
    }
}

// ---- Recording ------------------------------------------------------------------------------------

std::string Probe(const fs::path &file, const std::string &what)
{
    std::string cmd = "ffprobe -v error " + what + " -of default=noprint_wrappers=1:nokey=1 '" + file.string() + "'";
    std::string out;
    RunCommand(cmd, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// 24-bit pixels of a PPM or BMP as blue, green, red, rows top down.
bool ReadPixels(const fs::path &file, int *w, int *h, std::vector<unsigned char> *px)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() > 54 && d[0] == 'B' && d[1] == 'M') {
        *w = d[18] | d[19] << 8;
        *h = d[22] | d[23] << 8;
        if (d.size() < 54 + (size_t)*w * *h * 3)
            return false;
        px->resize((size_t)*w * *h * 3);
        for (int y = 0; y < *h; y++)
            std::copy_n(&d[54 + (size_t)(*h - 1 - y) * *w * 3], *w * 3, &(*px)[(size_t)y * *w * 3]);
        return true;
    }
    int maxv = 0;
    if (std::sscanf((const char *)d.data(), "P6 %d %d %d", w, h, &maxv) != 3 || maxv != 255)
        return false;
    const size_t n = (size_t)*w * *h * 3;
    if (d.size() < n)
        return false;
    px->assign(d.end() - n, d.end());
    for (size_t i = 0; i < n; i += 3)
        std::swap((*px)[i], (*px)[i + 2]);
    return true;
}

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// Two seconds of the intro, in the TV layout, captured at the same time as BMP files.
TEST_F(Playback, RecordingAStretchGivesAVideoOfItsFramesAndSound)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    RunResult r = RunProgramIn(dir, "ORVALITH_VIDEO=demo.mp4 ORVALITH_START=30000 ORVALITH_END=32000 ORVALITH_CAPTURE=f", "");
    ASSERT_EQ(r.status, 0) << r.out;
    const fs::path video = dir / "demo.mp4";
    ASSERT_TRUE(fs::exists(video));
    EXPECT_EQ(Probe(video, "-select_streams v -show_entries stream=codec_name,width,height,r_frame_rate,nb_frames"),
              "h264\n720\n480\n60/1\n120");
    EXPECT_NEAR(std::stod(Probe(video, "-show_entries format=duration")), 2.0, 0.03);
    EXPECT_EQ(Probe(video, "-select_streams a -show_entries stream=codec_name,sample_rate,channels"), "aac\n44100\n2");
    EXPECT_NEAR(std::stod(Probe(video, "-select_streams a -show_entries stream=duration")), 2.0, 0.03);
    for (auto &e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".part") << "temporary files are gone";

    // Video frame 90 is loop frame 91 (the title card is not recorded).
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + video.string() +
                           "' -vf 'select=eq(n\\,90)' -frames:v 1 -f image2 -c:v ppm '" + (dir / "d.ppm").string() + "'")
                              .c_str()),
              0);
    int w1, h1, w2, h2;
    std::vector<unsigned char> decoded, captured, previous;
    ASSERT_TRUE(ReadPixels(dir / "d.ppm", &w1, &h1, &decoded));
    ASSERT_TRUE(ReadPixels(dir / "f_000091.bmp", &w2, &h2, &captured));
    ASSERT_TRUE(ReadPixels(dir / "f_000031.bmp", &w2, &h2, &previous));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    auto meanError = [&](const std::vector<unsigned char> &a) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); i++)
            sum += std::abs((int)a[i] - (int)decoded[i]);
        return sum / a.size();
    };
    // The intro's scan lines cost 4:2:0 colour some precision; a second
    // earlier the picture differs far more.
    EXPECT_LT(meanError(captured), 12.0) << "the same moment, up to the encoder's loss";
    EXPECT_GT(meanError(previous), 2 * meanError(captured)) << "closer to its own moment than to one a second before";
}

// An encoder that cannot start, or fails, leaves nothing behind and fails the run.
TEST_F(Playback, FailingEncoderLeavesNoFile)
{
    std::ofstream(dir / "broken-ffmpeg") << "#!/bin/sh\ncat >/dev/null\nexit 3\n";
    fs::permissions(dir / "broken-ffmpeg", fs::perms::owner_all);
    const struct {
        std::string encoder;
        const char *says;
    } cases[] = {
        {(dir / "no-such-encoder").string(), "Could not start the video encoder"},
        {(dir / "broken-ffmpeg").string(), "failed (status 3): no video written."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoder);
        RunResult r = RunProgramIn(dir, "ORVALITH_VIDEO=demo.mp4 ORVALITH_START=30000 ORVALITH_END=30100 ORVALITH_FFMPEG='" +
                                            c.encoder + "'",
                                   "");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        for (auto &e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().rfind("demo.mp4", 0), std::string::npos) << e.path();
    }
}

// An encoder that writes what it was given instead of a video. Its first
// run (the picture from its input) writes the number of bytes of picture;
// the second (joining picture and sound) runs `join` with $v the picture's
// file, $s the sound's and $out the output. Like ffmpeg it writes through
// whatever its output name leads to, and fails on a missing input.
void WriteEncoder(const fs::path &file, const std::string &join)
{
    std::ofstream(file) << "#!/bin/sh\nset -e\nprev=; v=; s=\n"
                           "for a; do\n"
                           "  if [ \"$prev\" = -i ]; then if [ -z \"$v\" ]; then v=$a; else s=$a; fi; fi\n"
                           "  prev=$a; out=$a\n"
                           "done\n"
                           "out=${out#file:}; v=${v#file:}; s=${s#file:}\n"
                           "if [ \"$v\" = pipe:0 ]; then n=$(wc -c); echo \"picture $n\" >\"$out\"; exit 0; fi\n"
                        << join << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

// The joined file says how much picture and sound it was given.
void WriteCountingEncoder(const fs::path &file)
{
    WriteEncoder(file, "p=$(cat \"$v\"); n=$(wc -c <\"$s\"); echo \"$p sound $n\" >\"$out\"");
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Links planted at the names a recording's temporaries once had, and at the
// destination, lead outside: nothing is written through them, the
// destination becomes the recording itself, and only the planted links stay.
TEST_F(Playback, RecordingNeverWritesThroughPlantedLinks)
{
    WriteCountingEncoder(dir / "encoder");
    fs::create_directories(dir / "outside");
    const char *planted[] = {"v.mp4.sound.part", "v.mp4.video.part", "v.mp4.part", "v.mp4"};
    for (const char *name : planted) {
        std::ofstream(dir / "outside" / name) << "keep";
        fs::create_symlink(dir / "outside" / name, dir / name);
    }
    RunResult r = Run("ORVALITH_VIDEO=v.mp4 ORVALITH_START=30000 ORVALITH_END=30100 ORVALITH_FFMPEG='" +
                      (dir / "encoder").string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Video written: v.mp4 (6 frames, 0.100 s)"), std::string::npos) << r.out;
    for (const char *name : planted)
        EXPECT_EQ(ReadText(dir / "outside" / name), "keep") << name;
    ASSERT_FALSE(fs::is_symlink(dir / "v.mp4"));
    EXPECT_EQ(Trimmed(ReadText(dir / "v.mp4")), "picture 6220800 sound 17640");
    const auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(entries, 6) << "the encoder, outside/, three planted links and the video";
}

// Two recordings to one name at once: the file that stays is one of them
// whole, picture and sound of the same run, and both say so.
TEST_F(Playback, TwoRecordingsToOneNameDoNotMix)
{
    WriteCountingEncoder(dir / "encoder");
    const std::string common = "cd '" + dir.string() + "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                               "ORVALITH_SOUND=nosound ORVALITH_VIDEO=v.mp4 ORVALITH_START=30000 ORVALITH_FFMPEG='" +
                               (dir / "encoder").string() + "' ";
    const int st = std::system((common + "ORVALITH_END=34000 '" ORV_EXE_PATH "' >a.txt 2>&1 & " + common +
                                "ORVALITH_END=32000 '" ORV_EXE_PATH "' >b.txt 2>&1; b=$?; wait $!; a=$?; "
                                "test $a -eq 0 && test $b -eq 0")
                                   .c_str());
    EXPECT_EQ(st, 0) << ReadText(dir / "a.txt") << ReadText(dir / "b.txt");
    EXPECT_NE(ReadText(dir / "a.txt").find("Video written: v.mp4 (240 frames, 4.000 s)"), std::string::npos);
    EXPECT_NE(ReadText(dir / "b.txt").find("Video written: v.mp4 (120 frames, 2.000 s)"), std::string::npos);
    const std::string kept = Trimmed(ReadText(dir / "v.mp4"));
    EXPECT_TRUE(kept == "picture 248832000 sound 705600" || kept == "picture 124416000 sound 352800") << kept;
    for (auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("v.mp4.", 0), std::string::npos) << e.path();
}

// Names that look like options or protocols are files to the encoder.
TEST_F(Playback, RecordingPathsAreFilesToTheEncoder)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    for (const std::string name : {"-x.mp4", "a:b.mp4", "concat:x.mp4"}) {
        SCOPED_TRACE(name);
        RunResult r = Run("ORVALITH_VIDEO='" + name + "' ORVALITH_START=30000 ORVALITH_END=30050");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(ReadText(dir / name).substr(4, 4), "ftyp") << "an MP4 file of that very name";
    }
}

// The music starts on the first frame whose demo time passes 2249 ms: on
// the fixed clock the frame at 2250 ms, whose sound in a recording is the
// module's first, and the frame before it is silent.
TEST_F(Playback, MusicStartsOnTheFrameAt2250ms)
{
    WriteEncoder(dir / "encoder", "cp \"$s\" \"$out\"");
    RunResult r = RunProgramIn(dir, "ORVALITH_VIDEO=v.mp4 ORVALITH_START=2000 ORVALITH_END=2400 ORVALITH_FFMPEG='" +
                                        (dir / "encoder").string() + "'",
                               "");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string pcm = ReadText(dir / "v.mp4");
    const size_t frameBytes = 735 * 4;
    ASSERT_EQ(pcm.size(), 24 * frameBytes);
    auto silent = [&](int frame) {
        return pcm.substr(frame * frameBytes, frameBytes).find_first_not_of('\0') == std::string::npos;
    };
    // Recorded frame k is painted at 2000 + k x 1000 / 60 ms, rounded down: frame 15 at 2250.
    EXPECT_TRUE(silent(14)) << "2233 ms";
    EXPECT_FALSE(silent(15)) << "2250 ms";
}

// A whole-demo recording whose frames take as long as their work says: once
// the quick intro is recorded, the time left is what the rest really takes,
// where the pace of the frames so far would promise far less.
TEST(RecordingEstimate, TimeLeftFollowsTheWorkOfThePartsAhead)
{
    ZOL_Playback whole{-1, 0, ZOL_DEMO_END_MS, "v.mp4", 0};
    const unsigned frames = ZOL_PlaybackFrames(&whole);
    ASSERT_EQ(frames, 18300u);
    const double msPerWork = 0.5;
    unsigned long long done = 0, all = 0;
    double spentAtIntroEnd = 0;
    unsigned framesAtIntroEnd = 0;
    for (unsigned f = 0; f < frames; f++) {
        const unsigned t = f * 1000u / 60u;
        const unsigned w = ZOL_PlaybackFrameWork(&whole, t);
        all += w;
        if (t < 66000) {
            done += w;
            framesAtIntroEnd = f + 1;
        }
    }
    ASSERT_EQ(all, ZOL_PlaybackExpectedWork(&whole)) << "the same frames as the recording adds";
    spentAtIntroEnd = done * msPerWork / 1000;
    const double truth = (all - done) * msPerWork / 1000;
    EXPECT_NEAR(ZOL_WinVideoSecondsLeft(spentAtIntroEnd, done, all - done), truth, 1.0);
    const double byFrames = spentAtIntroEnd * (frames - framesAtIntroEnd) / framesAtIntroEnd;
    EXPECT_LT(byFrames, 0.85 * truth) << "the parts after the intro cost more per frame";

    // One part alone costs its own work in every frame.
    ZOL_Playback voxel{5, 176000, 178000, "v.mp4", 0};
    ZOL_Playback intro{-1, 0, 2000, "v.mp4", 0};
    EXPECT_GT(ZOL_PlaybackExpectedWork(&voxel), ZOL_PlaybackExpectedWork(&intro));
    EXPECT_EQ(ZOL_PlaybackExpectedWork(&voxel), ZOL_PlaybackFrames(&voxel) * ZOL_PlaybackFrameWork(&voxel, 0));
}

// Ctrl-C in the terminal reaches the terminal's whole foreground process group.
// The recording stops as on any other stop: no file, and a line that says so
// rather than one about the encoder.
TEST_F(Playback, CtrlCStopsARecordingLikeAnyOtherStop)
{
    // Like ffmpeg: takes frames until its input ends; interrupted, it exits with 255.
    std::ofstream(dir / "encoder") << "#!/bin/sh\ntrap 'exit 255' INT\n: >started\n"
                                      "dd of=/dev/null bs=65536 2>/dev/null\nexit 0\n";
    fs::permissions(dir / "encoder", fs::perms::owner_all);
    const pid_t job = StartProgramJob(dir,
                                      {{"SDL_VIDEODRIVER", "dummy"},
                                       {"SDL_AUDIODRIVER", "dummy"},
                                       {"ORVALITH_SOUND", "nosound"},
                                       {"ORVALITH_VIDEO", "demo.mp4"},
                                       {"ORVALITH_START", "30000"},
                                       {"ORVALITH_END", "300000"},
                                       {"ORVALITH_FFMPEG", (dir / "encoder").string()}},
                                      dir / "out.txt");
    ASSERT_GT(job, 0);
    for (int i = 0; i < 2000 && !fs::exists(dir / "started"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(dir / "started")) << "the encoder started";
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // some frames on their way
    kill(-job, SIGINT);
    const int status = WaitProgramJob(job, 30);
    const std::string out = ReadText(dir / "out.txt");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("The recording was stopped before its end: no video written."), std::string::npos) << out;
    EXPECT_EQ(out.find("encoder"), std::string::npos) << out;
    for (auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("demo.mp4", 0), std::string::npos) << e.path();
}

} // namespace
