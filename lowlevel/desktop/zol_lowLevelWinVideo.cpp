// Desktop backend: recording the presented frames and their sound as a video
// file. Frames go through a pipe to the ffmpeg encoder (H.264); the sound is
// kept as raw samples beside it and joined to the picture (AAC in MP4) when
// the recording ends. Until then everything lives under temporary names
// next to the destination, each of them new and of its own (created
// exclusively, so a link planted beside the destination is never written
// through, and two recordings to one name never share one), and the final
// name comes from one rename: a failed or cut recording leaves no file under
// the final name and none of its temporaries. Every path reaches the encoder
// as a plain file ("file:"), never as an option or another protocol.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zol_lowLevelWin.h"

extern char **environ;

static const unsigned VIDEO_FPS = 60;
static const unsigned SOUND_RATE = 44100;

static struct {
    bool on;
    std::string path, videoPart, soundPart, finalPart;
    std::string encoder;
    int width, height;
    bool wholeWindow;
    pid_t pid;
    int pipe;
    FILE *sound;
    unsigned frames, expected;
    unsigned long long work, expectedWork;
    double started, lastReport;
    // The pace is measured from the first report on: the encoder's start-up
    // makes the first frames far slower than the rest.
    double paceFrom;
    unsigned long long paceWork;
    bool failed;
} s_Rec;

static double Seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Starts the encoder with the given arguments; the pipe (or -1) feeds its
// standard input. Returns its process, or -1 with errno set.
static pid_t Spawn(const std::vector<std::string> &args, int *pipeOut)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(0);
    int fds[2] = {-1, -1};
    if (pipeOut && pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeOut) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    }
    // The encoder gets a process group of its own: Ctrl-C in the terminal
    // goes to the terminal's group, and only this program should hear it (it
    // then stops the recording itself) rather than the encoder dying under it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeOut) {
        close(fds[0]);
        if (err) {
            close(fds[1]);
        } else {
            *pipeOut = fds[1];
        }
    }
    if (err) {
        errno = err;
        return -1;
    }
    return pid;
}

// Waits for the encoder; true when it ended well.
static bool Reap(pid_t pid, int *exitStatus)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Removes the temporaries made so far (each name is cleared once removed).
static void RemoveParts()
{
    for (std::string *part : {&s_Rec.videoPart, &s_Rec.soundPart, &s_Rec.finalPart}) {
        if (!part->empty())
            unlink(part->c_str());
        part->clear();
    }
}

// A new, empty temporary file beside the destination: path + ".XXXXXX" with
// a fresh name, created exclusively (never through a link). Its name goes to *name; returns its
// descriptor, or -1 with errno set.
static int MakePart(const std::string &path, std::string *name)
{
    std::vector<char> tmp(path.begin(), path.end());
    for (char c : std::string(".XXXXXX"))
        tmp.push_back(c);
    tmp.push_back(0);
    // Not inherited by the encoders, which open the files by name.
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The permissions an ordinary new file would get: 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    *name = tmp.data();
    return fd;
}

// A path as the encoder must take it: a plain file, whatever its name looks
// like ("-x.mp4" is no option, "concat:x.mp4" no protocol).
static std::string PlainFile(const std::string &path) { return "file:" + path; }

int ZOL_WinVideoStart(const char *path, int wholeWindow, unsigned expectedFrames, unsigned expectedWork)
{
    if (!g_Screen)
        return 1;
    s_Rec.on = false;
    s_Rec.path = path;
    s_Rec.videoPart.clear();
    s_Rec.soundPart.clear();
    s_Rec.finalPart.clear();
    const char *encoder = getenv("ORVALITH_FFMPEG");
    s_Rec.encoder = encoder && *encoder ? encoder : "ffmpeg";
    s_Rec.wholeWindow = wholeWindow && ZOL_WinIsPanel();
    if (s_Rec.wholeWindow) {
        s_Rec.width = g_Screen->w;
        s_Rec.height = g_Screen->h;
    } else {
        ZOL_WinOutputSize(&s_Rec.width, &s_Rec.height);
    }
    s_Rec.frames = 0;
    s_Rec.expected = expectedFrames;
    s_Rec.work = 0;
    s_Rec.expectedWork = expectedWork;
    s_Rec.failed = false;

    // A write to an encoder that has stopped must fail, not end the program.
    signal(SIGPIPE, SIG_IGN);
    // The three temporaries: the picture, the sound, and the joined file
    // that becomes the destination.
    int fds[3] = {-1, -1, -1};
    const bool made = (fds[0] = MakePart(s_Rec.path, &s_Rec.videoPart)) >= 0 &&
                      (fds[1] = MakePart(s_Rec.path, &s_Rec.soundPart)) >= 0 &&
                      (fds[2] = MakePart(s_Rec.path, &s_Rec.finalPart)) >= 0;
    s_Rec.sound = made ? fdopen(fds[1], "wb") : 0;
    const int err = errno;
    for (int i = 0; i < 3; i++)
        if (fds[i] >= 0 && (i != 1 || !s_Rec.sound))
            close(fds[i]);
    if (!s_Rec.sound) {
        printf("Could not write beside %s: %s\n", s_Rec.path.c_str(), strerror(err));
        RemoveParts();
        return 1;
    }
    const std::string size = std::to_string(s_Rec.width) + "x" + std::to_string(s_Rec.height);
    s_Rec.pid = Spawn({s_Rec.encoder, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo",
                       "-pix_fmt", "bgr24", "-video_size", size, "-framerate", std::to_string(VIDEO_FPS), "-i",
                       "pipe:0", "-an", "-c:v", "libx264", "-preset", "fast", "-crf", "16", "-pix_fmt", "yuv420p",
                       "-f", "mp4", PlainFile(s_Rec.videoPart)},
                      &s_Rec.pipe);
    if (s_Rec.pid < 0) {
        printf("Could not start the video encoder %s: %s (it comes with the Debian package ffmpeg).\n",
               s_Rec.encoder.c_str(), strerror(errno));
        fclose(s_Rec.sound);
        RemoveParts();
        return 1;
    }
    s_Rec.on = true;
    s_Rec.started = s_Rec.lastReport = Seconds();
    s_Rec.paceFrom = 0;
    s_Rec.paceWork = 0;
    return 0;
}

static bool WriteAll(int fd, const unsigned char *p, size_t n)
{
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// The parts of the demo differ in cost several times over (the intro is
// quick to draw and to encode, the 3D scenes are not): the time left follows
// the pace of the work done so far (after the first half second), not the
// pace of the frames.
unsigned ZOL_WinVideoSecondsLeft(double spent, unsigned long long workDone, unsigned long long workLeft)
{
    if (workDone == 0 || spent <= 0)
        return 0;
    return (unsigned)(spent * (double)workLeft / (double)workDone + 0.5);
}

static void Progress(bool last)
{
    const double now = Seconds();
    if (!last && now - s_Rec.lastReport < 0.5)
        return;
    s_Rec.lastReport = now;
    const double spent = now - s_Rec.started;
    const double fps = spent > 0 ? s_Rec.frames / spent : 0;
    const unsigned total = s_Rec.expected > s_Rec.frames ? s_Rec.expected : s_Rec.frames;
    const unsigned percent = total ? (unsigned)(100ull * s_Rec.frames / total) : 100;
    const unsigned long long workLeft = s_Rec.expectedWork > s_Rec.work ? s_Rec.expectedWork - s_Rec.work : 0;
    char left[32] = "?:?? left";
    if (workLeft == 0) {
        snprintf(left, sizeof left, "0:00 left");
    } else if (s_Rec.paceFrom == 0) {
        s_Rec.paceFrom = now;
        s_Rec.paceWork = s_Rec.work;
    } else if (s_Rec.work > s_Rec.paceWork) {
        const unsigned s = ZOL_WinVideoSecondsLeft(now - s_Rec.paceFrom, s_Rec.work - s_Rec.paceWork, workLeft);
        snprintf(left, sizeof left, "%u:%02u left", s / 60, s % 60);
    }
    fprintf(stderr, "\rRecording %s: %3u%%, %u of %u frames, %.0f fps, %s ", s_Rec.path.c_str(), percent,
            s_Rec.frames, total, fps, left);
    if (last)
        fputc('\n', stderr);
    fflush(stderr);
}

int ZOL_WinVideoAddFrame(const short *pcm, unsigned sampleFrames, unsigned work)
{
    if (!s_Rec.on || s_Rec.failed || !g_Screen)
        return 1;
    const unsigned char *pixels = (const unsigned char *)g_Screen->pixels;
    // The composed frame is packed at the start of the surface; the whole
    // window is laid out by its pitch.
    const size_t row = (size_t)s_Rec.width * 3;
    const size_t pitch = s_Rec.wholeWindow ? (size_t)g_Screen->pitch : row;
    bool ok = true;
    if (pitch == row) {
        ok = WriteAll(s_Rec.pipe, pixels, row * s_Rec.height);
    } else {
        for (int y = 0; y < s_Rec.height && ok; y++)
            ok = WriteAll(s_Rec.pipe, pixels + y * pitch, row);
    }
    ok = ok && fwrite(pcm, 4, sampleFrames, s_Rec.sound) == sampleFrames;
    if (!ok) {
        s_Rec.failed = true;
        return 1;
    }
    s_Rec.frames++;
    s_Rec.work += work;
    Progress(false);
    return 0;
}

int ZOL_WinVideoFinish(int complete)
{
    if (!s_Rec.on)
        return 1;
    s_Rec.on = false;
    if (s_Rec.frames)
        Progress(true);
    // Stopped by the user (window closed, Ctrl-C, kill) while every frame
    // went through: nothing of it is kept, so the encoder need not finish.
    const bool stopped = !complete && !s_Rec.failed;
    if (stopped)
        kill(s_Rec.pid, SIGTERM);
    close(s_Rec.pipe);
    const bool soundOk = fclose(s_Rec.sound) == 0 && !s_Rec.failed;
    int status = 0;
    const bool encoded = Reap(s_Rec.pid, &status);
    if (stopped) {
        printf("The recording was stopped before its end: no video written.\n");
    } else if (!encoded) {
        printf("The video encoder %s failed (status %d): no video written.\n", s_Rec.encoder.c_str(), status);
    } else if (!soundOk) {
        printf("Could not write the sound of the recording: no video written.\n");
    } else if (!complete || s_Rec.frames == 0) {
        printf("The recording was stopped before its end: no video written.\n");
    } else {
        // Join the picture and the sound into the final file.
        const std::string rate = std::to_string(SOUND_RATE);
        pid_t pid = Spawn({s_Rec.encoder, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                           PlainFile(s_Rec.videoPart), "-f", "s16le", "-ar", rate, "-ac", "2", "-i",
                           PlainFile(s_Rec.soundPart), "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac",
                           "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", PlainFile(s_Rec.finalPart)},
                          0);
        if (pid < 0 || !Reap(pid, &status)) {
            printf("The video encoder %s failed (status %d): no video written.\n", s_Rec.encoder.c_str(), status);
        } else if (rename(s_Rec.finalPart.c_str(), s_Rec.path.c_str()) != 0) {
            printf("Could not write %s: %s\n", s_Rec.path.c_str(), strerror(errno));
        } else {
            s_Rec.finalPart.clear(); // it is the destination now
            RemoveParts();
            printf("Video written: %s (%u frames, %u.%03u s)\n", s_Rec.path.c_str(), s_Rec.frames,
                   s_Rec.frames / VIDEO_FPS, s_Rec.frames % VIDEO_FPS * 1000 / VIDEO_FPS);
            return 0;
        }
    }
    RemoveParts();
    return 1;
}
