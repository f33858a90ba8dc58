// The real program in a window on a private X display (Xvfb): start-up
// against a display that refuses the first connections, a click shorter than
// a frame, and a window destroyed by another X client.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool Have(const char *program) { return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0; }

// A listening socket in the abstract namespace, where X clients look first
// for a local display.
int ListenAbstract(const std::string &name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path + 1, name.data(), name.size());
    const socklen_t len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || bind(fd, (sockaddr *)&a, len) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int ConnectPath(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd >= 0 && connect(fd, (sockaddr *)&a, sizeof a) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Display :number for X clients: it hangs up on the first `refuse`
// connections, as a busy server does, and passes later ones on to the real
// display (or hangs up on every one when there is none).
class RefusingDisplay {
public:
    RefusingDisplay(int number, int refuse, const std::string &serverSocket)
        : refuse_(refuse), server_(serverSocket)
    {
        listener_ = ListenAbstract("/tmp/.X11-unix/X" + std::to_string(number));
        if (listener_ >= 0)
            thread_ = std::thread([this] { Serve(); });
    }
    ~RefusingDisplay()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }
    bool ok() const { return listener_ >= 0; }
    int connections() const { return connections_; }

private:
    void Serve()
    {
        std::vector<std::pair<int, int>> links;
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (auto &l : links) {
                fds.push_back({l.first, POLLIN, 0});
                fds.push_back({l.second, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = accept(listener_, 0, 0);
                if (client >= 0) {
                    const int n = ++connections_;
                    const int server = n > refuse_ && !server_.empty() ? ConnectPath(server_) : -1;
                    if (server < 0)
                        close(client);
                    else
                        links.push_back({client, server});
                }
            }
            for (size_t i = 0; i < links.size() && 1 + 2 * i < fds.size(); i++) {
                bool closed = false;
                for (int side = 0; side < 2; side++) {
                    if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int from = side ? links[i].second : links[i].first, to = side ? links[i].first : links[i].second;
                    char buf[65536];
                    const ssize_t n = read(from, buf, sizeof buf);
                    closed = closed || n <= 0 || send(to, buf, (size_t)n, MSG_NOSIGNAL) != n;
                }
                if (closed) {
                    close(links[i].first);
                    close(links[i].second);
                    links[i] = {-1, -1};
                }
            }
            links.erase(std::remove(links.begin(), links.end(), std::make_pair(-1, -1)), links.end());
        }
        for (auto &l : links) {
            close(l.first);
            close(l.second);
        }
    }
    int listener_ = -1;
    int refuse_;
    std::string server_;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class WindowOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Have("Xvfb") || !Have("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are not installed (make test installs them)";
        dir = fs::temp_directory_path() / ("orv_x11_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // A free display number: neither a socket file nor a lock of it. Tests
        // running side by side have neighbouring process numbers: three
        // numbers apart, the next one free for a test's stand-in display
        // (its socket is abstract, so no file shows it).
        for (display = 150 + (getpid() % 250) * 3; display < 1000; display += 3)
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) &&
                !fs::exists("/tmp/.X" + std::to_string(display) + "-lock") &&
                !fs::exists("/tmp/.X11-unix/X" + std::to_string(display + 1)))
                break;
        server = fork();
        if (server == 0) {
            setpgid(0, 0);
            const std::string name = ":" + std::to_string(display);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", (char *)0);
            _exit(127);
        }
        for (int i = 0; i < 500 && !fs::exists(Socket()); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(Socket())) << "Xvfb did not start";
    }
    void TearDown() override
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, 0, 0);
        }
        if (!dir.empty())
            fs::remove_all(dir);
    }
    std::string Socket() const { return "/tmp/.X11-unix/X" + std::to_string(display); }
    std::string Name() const { return ":" + std::to_string(display); }

    // The demo in a window on display `on` (default: the server's own),
    // answering no question unless `more` empties ORVALITH_FULLSCREEN.
    pid_t Start(const std::string &on = "", const std::vector<std::pair<std::string, std::string>> &more = {})
    {
        std::vector<std::pair<std::string, std::string>> env = {
            {"DISPLAY", on.empty() ? Name() : on},
            {"SDL_VIDEODRIVER", ""},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ORVALITH_SOUND", "nosound"},
            {"ORVALITH_FULLSCREEN", "no"},
            {"ORVALITH_END", "60000"},
            // SDL's X11 driver reaches D-Bus and libraries it unloads
            // again, leaving memory no symbol names: under the
            // sanitizers, leak checking is off for this program.
            {"ASAN_OPTIONS", "detect_leaks=0"}};
        env.insert(env.end(), more.begin(), more.end());
        return StartProgramJob(dir, env, dir / "out.txt");
    }
    // The id of the window the demo plays in, or "": the window opened
    // first is opened anew in the display mode, so its id is only asked for
    // once the title card (1.5 s) is over.
    std::string Window()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        for (int i = 0; i < 100; i++) {
            std::string id;
            RunCommand("DISPLAY=" + Name() + " xdotool search --name 'The Orvalith' 2>/dev/null | head -1", &id);
            if (!id.empty()) {
                id.pop_back();
                return id;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    int Xdotool(const std::string &args) { return std::system(("DISPLAY=" + Name() + " xdotool " + args).c_str()); }

    fs::path dir;
    int display = 0;
    pid_t server = -1;
};

// A busy display refuses some connections. Without a runtime folder for
// Wayland (XDG_RUNTIME_DIR), nothing but the program's own lines may reach
// the terminal meanwhile.
TEST_F(WindowOnX11, DisplayRefusingTheFirstConnectionsStillGetsTheWindow)
{
    const int proxy = display + 1;
    RefusingDisplay refusing(proxy, 3, Socket());
    ASSERT_TRUE(refusing.ok());
    const pid_t job = Start(":" + std::to_string(proxy), {{"XDG_RUNTIME_DIR", ""}});
    const std::string window = Window();
    EXPECT_NE(window, "") << ReadText(dir / "out.txt");
    EXPECT_GT(refusing.connections(), 3);
    kill(-job, SIGTERM);
    EXPECT_EQ(WaitProgramJob(job, 20), 0);
    const std::string out = ReadText(dir / "out.txt");
    EXPECT_EQ(out.find("without a window"), std::string::npos) << out;
    EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
}

// Started as a user would, with the start-up question to ask, on a display
// that hangs up on every connection: after the two seconds the README
// promises, one line of the program's own says why, and the status is 1.
TEST_F(WindowOnX11, DisplayThatNeverAnswersEndsTheProgram)
{
    const int proxy = display + 1;
    RefusingDisplay refusing(proxy, 1 << 30, "");
    ASSERT_TRUE(refusing.ok());
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t job = Start(":" + std::to_string(proxy), {{"ORVALITH_FULLSCREEN", ""}, {"XDG_RUNTIME_DIR", ""}});
    EXPECT_EQ(WaitProgramJob(job, 30), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string out = ReadText(dir / "out.txt");
    const std::string banner = "TheOrvalith.exe [/?] [/music]\n";
    const std::string says = "Could not open the display :" + std::to_string(proxy) + ": ";
    EXPECT_EQ(out.rfind(banner, 0), 0u) << out;
    EXPECT_EQ(out.find(says), banner.size()) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "nothing but these two lines:\n" << out;
    EXPECT_GT(refusing.connections(), 5) << "tried again";
    EXPECT_GE(seconds, 2.0) << "for two seconds";
    EXPECT_LT(seconds, 3.0) << "and not much longer";
}

// The exit zone on the left edge of the handheld picture, clicked as quickly
// as a touchpad taps: the demo ends.
TEST_F(WindowOnX11, QuickClickOnTheExitZoneEndsTheDemo)
{
    const pid_t job = Start();
    const std::string window = Window();
    ASSERT_NE(window, "");
    Xdotool("mousemove --window " + window + " 9 214 mousedown 1 mouseup 1");
    EXPECT_EQ(WaitProgramJob(job, 10), 0) << ReadText(dir / "out.txt");
}

// Destroyed by another client, or its client killed off the display: the demo
// ends as on a normal close.
TEST_F(WindowOnX11, WindowDestroyedFromOutsideEndsTheDemo)
{
    for (const char *how : {"windowclose", "windowkill"}) {
        SCOPED_TRACE(how);
        const pid_t job = Start();
        const std::string window = Window();
        ASSERT_NE(window, "");
        Xdotool(std::string(how) + " " + window);
        EXPECT_EQ(WaitProgramJob(job, 10), 0);
        const std::string out = ReadText(dir / "out.txt");
        EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    }
}

} // namespace
