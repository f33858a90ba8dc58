// Runs a handheld program (TheOrvalith.gpe, its real hardware-access layer)
// on the model of the handheld: qemu-arm with the bus plugin (device_bus.so),
// its "/dev/mem" an image file. The program only ever runs under the cover:
// a private mount namespace whose /dev is a fresh tmpfs holding the image as
// "mem" and the harmless null, zero and urandom; the host's devices are out
// of its reach. The cover is checked from this process before anything
// starts, CAP_SYS_RAWIO is given up, and the run is refused when any of it
// does not hold.
//
//   orvalith_device [options] PROGRAM [ARGUMENTS...]
//     --plugin FILE   the bus plugin (required)
//     --qemu FILE     qemu-arm (default: qemu-arm from the path)
//     --cpu NAME      its processor model (default ti925t)
//     --image FILE    the image file to make (default: in a new temporary folder, removed at the end)
//     --launch firmware|zeros
//                     the registers at launch: the firmware's state (default), or all zeros
//     --core-qemu FILE  qemu-system-arm: the second core's program runs on it (ARM946 model),
//                     on the image at the address the program loads it to
//     --core-shift FILE the preloaded shim that places that emulator's memory (device_shift.so)
//                     (without these two the simulator's second core runs the coprocessor program)
//     --outside       after the run, fail (status 3) when the image changed outside the
//                     program's registers and memories
//     --log FILE      the bus plugin's record (mappings, frames)
//     --no-cover      check the cover without making it: the run must be refused
// The frames' settings (ORVALITH_CLOCK, ORVALITH_CAPTURE..., ORVALITH_MODE)
// pass through the environment. The exit status is the program's, 2 when the
// model refused to start.
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "device_core.h"
#include "device_elf.h"

namespace {

volatile sig_atomic_t s_child = 0;

// An end asked of the model ends the emulators first (the main core's
// leads a process group with the second core's); the image goes after.
void PassOn(int sig)
{
    if (s_child > 0)
        kill(-(pid_t)s_child, sig);
}

int Refuse(const std::string &why)
{
    fprintf(stderr, "%s", why.c_str());
    if (why.empty() || why.back() != '\n')
        fputc('\n', stderr);
    fprintf(stderr, "device: refused to start\n");
    return 2;
}

bool WriteFile(const std::string &path, const std::string &text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

bool Touch(const std::string &path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A mount namespace of our own, its mounts private (nothing propagates back).
bool PrivateNamespace(std::string &why)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            why = std::string("device: no private mount namespace: ") + strerror(errno);
            return false;
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = std::string("device: no user and mount namespace: ") + strerror(errno);
            return false;
        }
        WriteFile("/proc/self/setgroups", "deny");
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            why = "device: cannot map the user into the new namespace";
            return false;
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("device: cannot make the mounts private: ") + strerror(errno);
        return false;
    }
    return true;
}

// A fresh tmpfs on /dev: the image as mem, the host's null, zero and
// urandom. *devId receives the tmpfs's device number.
bool Cover(const std::string &staging, const std::string &image, unsigned long long *devId, std::string &why)
{
    struct stat st;
    if (mkdir(staging.c_str(), 0755) != 0 ||
        mount("tmpfs", staging.c_str(), "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=755,size=64k") != 0 ||
        stat(staging.c_str(), &st) != 0) {
        why = std::string("device: cannot mount a tmpfs at ") + staging + ": " + strerror(errno);
        return false;
    }
    *devId = (unsigned long long)st.st_dev;
    for (const char *name : {"null", "zero", "urandom"}) {
        const std::string target = staging + "/" + name, source = std::string("/dev/") + name;
        if (!Touch(target) || mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why = "device: cannot place " + target + ": " + strerror(errno);
            return false;
        }
    }
    const std::string mem = staging + "/mem";
    if (!Touch(mem) || mount(image.c_str(), mem.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = "device: cannot place the image at " + mem + ": " + strerror(errno);
        return false;
    }
    if (mount(staging.c_str(), "/dev", nullptr, MS_MOVE, nullptr) != 0) {
        why = std::string("device: cannot move the cover onto /dev: ") + strerror(errno);
        return false;
    }
    return true;
}

// Gives up raw I/O for good: out of the bounding set and of every set of this process.
bool DropRawIo(std::string &why)
{
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0) != 0 && errno != EINVAL) {
        why = std::string("device: cannot drop CAP_SYS_RAWIO: ") + strerror(errno);
        return false;
    }
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        why = std::string("device: cannot read the capabilities: ") + strerror(errno);
        return false;
    }
    const unsigned bit = 1u << (CAP_SYS_RAWIO % 32);
    data[CAP_SYS_RAWIO / 32].effective &= ~bit;
    data[CAP_SYS_RAWIO / 32].permitted &= ~bit;
    data[CAP_SYS_RAWIO / 32].inheritable &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0 || syscall(SYS_capget, &header, data) != 0 ||
        (data[CAP_SYS_RAWIO / 32].effective & bit) || (data[CAP_SYS_RAWIO / 32].permitted & bit) ||
        prctl(PR_CAPBSET_READ, CAP_SYS_RAWIO, 0, 0, 0) == 1) {
        why = "device: CAP_SYS_RAWIO is still held";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string plugin, qemu = "qemu-arm", cpu = "ti925t", image, launch = "firmware", coreQemu, coreShift, log;
    bool outside = false, noCover = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
        const std::string a = argv[i];
        auto value = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--plugin")
            ok = value(plugin);
        else if (a == "--qemu")
            ok = value(qemu);
        else if (a == "--cpu")
            ok = value(cpu);
        else if (a == "--image")
            ok = value(image);
        else if (a == "--launch")
            ok = value(launch) && (launch == "firmware" || launch == "zeros");
        else if (a == "--core-qemu")
            ok = value(coreQemu);
        else if (a == "--core-shift")
            ok = value(coreShift);
        else if (a == "--log")
            ok = value(log);
        else if (a == "--outside")
            outside = true;
        else if (a == "--no-cover")
            noCover = true;
        else
            ok = false;
        if (!ok) {
            fprintf(stderr, "device: bad option %s (see devtools/device/orvalith_device.cpp)\n", a.c_str());
            return 2;
        }
    }
    if (i >= argc || plugin.empty()) {
        fprintf(stderr, "usage: orvalith_device --plugin device_bus.so [options] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string program = argv[i];

    // The access layer's four functions, from the program's own symbols.
    std::vector<DeviceSymbol> access;
    std::string why;
    for (const char *name : {"GP2XHW_Read16", "GP2XHW_Write16", "GP2XHW_Read32", "GP2XHW_Write32"}) {
        DeviceSymbol s;
        if (!DeviceFindSymbol(program.c_str(), name, &s, why))
            return Refuse(why);
        access.push_back(s);
    }

    char tmpl[] = "/tmp/orvalith-device-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir)
        return Refuse(std::string("device: no temporary folder: ") + strerror(errno));
    const bool ownImage = image.empty();
    if (ownImage)
        image = std::string(dir) + "/image";
    char text[512];
    if (!DeviceImageCreate(image.c_str(), text, sizeof text)) {
        rmdir(dir);
        return Refuse(text);
    }
    auto cleanUp = [&] {
        if (ownImage)
            unlink(image.c_str());
        unlink((std::string(dir) + "/core").c_str());
        rmdir((std::string(dir) + "/dev").c_str());
        rmdir(dir);
    };

    struct stat hostDev;
    if (stat("/dev", &hostDev) != 0) {
        cleanUp();
        return Refuse("device: cannot look at /dev");
    }
    unsigned long long coverDev = 0;
    if (!noCover && (!PrivateNamespace(why) || !Cover(std::string(dir) + "/dev", image, &coverDev, why))) {
        cleanUp();
        return Refuse(why);
    }
    if (!DeviceCoverHolds("/dev", image.c_str(), coverDev, (unsigned long long)hostDev.st_dev, text, sizeof text)) {
        cleanUp();
        return Refuse(text);
    }
    if (!DropRawIo(why)) {
        cleanUp();
        return Refuse(why);
    }

    std::string pluginArgs = plugin + ",image=" + image + ",launch=" + (launch == "firmware" ? "firmware" : "keep");
    for (const DeviceSymbol &s : access) {
        snprintf(text, sizeof text, ",access=%llx-%llx", s.address, s.address + s.size);
        pluginArgs += text;
    }
    if (!log.empty())
        pluginArgs += ",log=" + log;
    if (!coreQemu.empty()) {
        // The second core sees 16 MB from physical 0x3000000: its program
        // and the coprocessor memory first, video memory at its 0x800000.
        const std::string file = std::string(dir) + "/core";
        std::ofstream core(file);
        for (const std::string &w :
             {std::string("setpriv"), std::string("--pdeathsig"), std::string("KILL"), std::string("env"),
              std::string("QEMU_AUDIO_DRV=none"), "LD_PRELOAD=" + coreShift, "DEVICE_SHIFT_FILE=" + image,
              std::string("DEVICE_SHIFT_OFFSET=3000000"), coreQemu, std::string("-M"),
              std::string("integratorcp,memory-backend=device"), std::string("-cpu"), std::string("arm946"),
              std::string("-m"), std::string("16M"), std::string("-object"),
              "memory-backend-file,id=device,size=16M,share=on,mem-path=" + image, std::string("-display"),
              std::string("none"), std::string("-monitor"), std::string("none"), std::string("-serial"),
              std::string("none"), std::string("-nodefaults")})
            core << w << "\n";
        core.close();
        if (!core || coreShift.empty()) {
            cleanUp();
            return Refuse("device: --core-qemu needs --core-shift, and a file for the command");
        }
        pluginArgs += ",core=" + file;
    }
    std::vector<std::string> args = {qemu, "-cpu", cpu, "-plugin", pluginArgs, program};
    for (int k = i + 1; k < argc; k++)
        args.push_back(argv[k]);

    fflush(stdout);
    struct sigaction pass = {};
    pass.sa_handler = PassOn;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &pass, nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The emulators do not outlive the model.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        setpgid(0, 0);
        std::vector<char *> v;
        for (std::string &a : args)
            v.push_back(&a[0]);
        v.push_back(nullptr);
        execvp(v[0], v.data());
        fprintf(stderr, "device: cannot start %s: %s\n", v[0], strerror(errno));
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);
    s_child = pid;
    int status = 0;
    pid_t waited;
    do
        waited = pid < 0 ? -1 : waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (pid > 0)
        kill(-pid, SIGKILL); // a second core left running
    if (waited != pid) {
        cleanUp();
        return Refuse("device: cannot run the emulator");
    }
    int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (outside) {
        unsigned long long first = 0;
        const long long changed = DeviceChangesOutside(image.c_str(), &first);
        if (changed != 0) {
            if (changed < 0)
                printf("device: cannot read the image\n");
            else
                printf("device: %lld bytes written outside the program's registers and memories, the first at "
                       "physical address %#llx\n",
                       changed, first);
            result = 3;
        } else {
            printf("device: nothing changed outside the program's registers and memories\n");
        }
    }
    cleanUp();
    return result;
}
