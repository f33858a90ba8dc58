#!/usr/bin/env python3
"""Instructions per frame of a handheld program under qemu-arm.

Runs the ARM program (by default build-arm/TheOrvalith_sim.gpe) over
stretches of the timeline on the fixed clock with the counting plugin and
prints one line per part and mode: part, mode, then the mean, 95th
percentile and worst frame in millions of instructions of the main core, and
a `startup` line (millions of instructions before the first frame).
Lines whose mode ends in `/core2` give the second core's work per frame.

What is counted: everything the program runs on its main thread, except the
simulated controller's code (the object files of the simulator and the
desktop compositor it draws with, and whatever they call), the busy waits
(vertical blank, blitter, second core) and the sound output. Music is the
mixer's work scaled from the silent driver's fixed 32 KB per update to one
frame of 16-bit stereo at --rate Hz.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# part, mode, start ms (demo time); each stretch runs --frames frames.
STRETCHES = [
    ("Intro", "terminal", 6000),
    ("Intro", "logo", 16000),
    ("Intro", "words", 24000),
    ("Intro", "title", 58000),
    ("LightShadow", "glow", 68000),
    ("LightShadow", "shadow", 80000),
    ("3DPart", "torus", 110000),
    ("3DPart", "zol", 118000),
    ("3DPart", "kalmeth", 128000),
    ("3DPart", "ostrel", 138000),
    ("3DPart", "spikeball", 148000),
    ("IIBlobs", "blobs", 158000),
    ("Voxel", "landscape", 180000),
    ("Fract", "ribbons", 217000),
    ("Fract", "trails", 225000),
    ("Twister", "early", 240000),
    ("Twister", "late", 270000),
]

# Object files of the simulated controller: their code and all it calls is left out.
# Object files are named .o, or .obj by the bare-metal toolchain's build.
SIM_OBJECTS = re.compile(
    r"(zol_lowLevelGP2XHwSim|zol_lowLevelGP2XSimDisplay|zol_lowLevelGP2XSimThread|zol_lowLevelWin\w*|platform_\w+)"
    r"\.cpp\.obj?\b|\bthread\.[cS]\.obj?\b")
CORE2_OBJECTS = re.compile(r"main940t\.cpp\.obj?\b")
MUSIC_ARCHIVE = re.compile(r"lib(orv_)?mikmod\.a\(")
# Busy waits of the backend, left out like the simulator.
WAITS = ["ZOL_WaitVSync", "ZOL_WaitVSync2", "ZOL_WaitHSync", "ZOL_WaitHwBlitter", "ZOL_WaitArm940T", "ZOL_DelayMS"]
MARKER = "ZOL_WaitVSync"
BEGIN = "ZOL_TMV_Start_Absolute_Timer"  # called once, right before the frame loop
UPDATE_BYTES = 32768  # what the silent driver mixes per update


def read_map(path):
    """(start, end, object) of every code input section of a GNU ld map."""
    out = []
    pending = None
    in_map = False
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map:
                continue
            m = re.match(r"^ (\.text\S*)\s*$", line)
            if m:
                pending = m.group(1)
                continue
            m = re.match(r"^ (\.text\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m and (m.group(1) or pending):
                start, size = int(m.group(2), 16), int(m.group(3), 16)
                if size:
                    out.append((start, start + size, m.group(4).strip()))
            pending = None
    return out


def read_symbols(nm, gpe):
    out = {}
    text = subprocess.run([nm, "-S", "-C", "--defined-only", gpe], check=True, capture_output=True, text=True).stdout
    for line in text.splitlines():
        p = line.split(None, 3)
        if len(p) == 4 and p[2] in "tTwW":
            out[p[3]] = (int(p[0], 16), int(p[0], 16) + int(p[1], 16))
    return out


def split_at_functions(start, end, starts):
    """[start, end) cut at every function start inside it: the plugin takes the
    start of each range left out as a function's entry."""
    import bisect
    cuts = [start] + starts[bisect.bisect_right(starts, start):bisect.bisect_left(starts, end)] + [end]
    return [(a, b) for a, b in zip(cuts, cuts[1:]) if b > a]


def write_ranges(sections, symbols, path):
    starts = sorted(set(a for a, e in symbols.values()))
    ranges = []
    for start, end, obj in sections:
        if SIM_OBJECTS.search(obj):
            ranges += [(a, b, "x") for a, b in split_at_functions(start, end, starts)]
        elif CORE2_OBJECTS.search(obj):
            ranges.append((start, end, "c"))
        elif MUSIC_ARCHIVE.search(obj):
            ranges.append((start, end, "m"))
    for w in WAITS:
        if w in symbols:
            ranges.append((symbols[w][0], symbols[w][1], "x"))
    ranges.sort()
    merged = []
    for r in ranges:
        if merged and r[0] < merged[-1][1]:
            raise SystemExit("armcount: overlapping ranges in the map at %#x" % r[0])
        merged.append(r)
    with open(path, "w") as f:
        for s, e, c in merged:
            f.write("%x %x %s\n" % (s, e, c))
    return merged


def p95(values):
    v = sorted(values)
    return v[min(len(v) - 1, int(0.95 * len(v)))]


def profile_lines(path, symbols, top):
    """The functions with the most counted instructions, from the plugin's profile."""
    import bisect
    starts = sorted((a, name) for name, (a, e) in symbols.items() if e > a)
    keys = [a for a, _ in starts]
    per = {}
    total = 0
    with open(path) as f:
        for line in f:
            a, n = line.split()
            a, n = int(a, 16), int(n)
            i = bisect.bisect_right(keys, a) - 1
            name = starts[i][1] if i >= 0 and a < symbols[starts[i][1]][1] else "?%x" % a
            per[name] = per.get(name, 0) + n
            total += n
    out = []
    for name, n in sorted(per.items(), key=lambda kv: -kv[1])[:top]:
        out.append("    %5.1f%%  %s" % (100.0 * n / max(total, 1), name))
    return out


def run_stretch(args, ranges, marker, begin, start_ms, out_path):
    end_ms = start_ms + (args.frames * 1000 + 59) // 60
    env = dict(os.environ, ORVALITH_CLOCK="fixed", ORVALITH_MODE=str(args.mode), ORVALITH_START=str(start_ms),
               ORVALITH_END=str(end_ms), ORVALITH_SOUND="nosound")
    env.pop("ORVALITH_CAPTURE", None)
    cmd = [args.qemu]
    if args.cpu:
        cmd += ["-cpu", args.cpu]
    plugin = "%s,ranges=%s,marker=%#x,out=%s" % (args.plugin, ranges, marker, out_path)
    if begin:
        plugin += ",begin=%#x" % begin
    if args.profile:
        plugin += ",profile=%s.profile" % out_path
        if args.profile_startup:
            plugin += ",profilestartup=1"
    cmd += ["-plugin", plugin, os.path.abspath(args.gpe)]
    r = subprocess.run(cmd, env=env, cwd=os.path.dirname(os.path.abspath(args.gpe)), capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stdout + r.stderr)
        raise SystemExit("armcount: %s ended with status %d" % (" ".join(cmd), r.returncode))
    rows = []
    with open(out_path) as f:
        for line in f:
            p = line.split()
            rows.append((p[0], int(p[1]), int(p[2]), int(p[3])))
    return rows


def summarise(rows, scale):
    startup = [r for r in rows if r[0] == "startup"]
    frames = [r for r in rows if r[0] == "frame"]
    # The first frame joins the timeline late (the music skips ahead to the
    # stretch) and the last line is the shutdown: neither is a frame of the part.
    frames = frames[1:-1]
    if not frames:
        raise SystemExit("armcount: the run showed no frame")
    main = [f[1] + f[2] * scale for f in frames]
    core2 = [f[3] for f in frames]
    su = startup[0][1] + startup[0][2] if startup else 0
    return su, main, core2, [f[2] * scale for f in frames]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--gpe", default="build-arm/TheOrvalith_sim.gpe", help="the ARM program (with its .map beside it)")
    ap.add_argument("--map", help="its link map (default: the program's path + .map)")
    ap.add_argument("--plugin", default="build-arm/armcount_plugin.so")
    ap.add_argument("--qemu", default="qemu-arm")
    ap.add_argument("--cpu", default="", help="qemu -cpu model (ti925t for an ARMv4T old-ABI program)")
    ap.add_argument("--nm", default="arm-linux-gnueabi-nm")
    ap.add_argument("--mode", type=int, default=0, choices=[0, 12, 26])
    ap.add_argument("--frames", type=int, default=240)
    ap.add_argument("--rate", type=int, default=22050, help="music mixing rate the figures include")
    ap.add_argument("--only", default="", help="comma-separated part names (or part:mode) to run")
    ap.add_argument("--keep", help="folder to keep the per-frame counts in")
    ap.add_argument("--profile", type=int, default=0, help="also list the N functions with the most instructions")
    ap.add_argument("--profile-startup", action="store_true", help="profile the start-up instead of the frames")
    args = ap.parse_args()

    for p in (args.gpe, args.plugin):
        if not os.path.isfile(p):
            raise SystemExit("armcount: %s is missing" % p)
    map_path = args.map or args.gpe + ".map"
    if not os.path.isfile(map_path):
        raise SystemExit("armcount: %s is missing (the program's link map)" % map_path)
    args.plugin = os.path.abspath(args.plugin)
    sections = read_map(map_path)
    symbols = read_symbols(args.nm, args.gpe)
    if MARKER not in symbols:
        raise SystemExit("armcount: %s has no %s" % (args.gpe, MARKER))
    scale = (args.rate / 60.0 * 4) / UPDATE_BYTES

    work = args.keep or tempfile.mkdtemp(prefix="armcount-")
    os.makedirs(work, exist_ok=True)
    ranges = os.path.join(work, "ranges.txt")
    merged = write_ranges(sections, symbols, ranges)
    if not any(c == "x" for _, _, c in merged if True) or not any(c == "m" for _, _, c in merged):
        raise SystemExit("armcount: the map names no simulator or music code")

    wanted = [w for w in args.only.split(",") if w]
    print("%-12s %-10s %8s %8s %8s" % ("part", "mode", "mean", "p95", "worst"))
    startup = None
    music_all = []
    for part, mode, start in STRETCHES:
        if wanted and part not in wanted and "%s:%s" % (part, mode) not in wanted:
            continue
        out_path = os.path.join(work, "%s_%s.txt" % (part, mode))
        rows = run_stretch(args, ranges, symbols[MARKER][0], symbols.get(BEGIN, (0, 0))[0], start, out_path)
        su, main_f, core2, music = summarise(rows, scale)
        startup = su if startup is None else startup
        music_all += music
        m = [x / 1e6 for x in main_f]
        print("%-12s %-10s %8.2f %8.2f %8.2f" % (part, mode, statistics.mean(m), p95(m), max(m)), flush=True)
        if max(core2) > 0:
            c = [x / 1e6 for x in core2]
            print("%-12s %-10s %8.2f %8.2f %8.2f" % (part, mode + "/core2", statistics.mean(c), p95(c), max(c)),
                  flush=True)
        if args.profile:
            print("\n".join(profile_lines(out_path + ".profile", symbols, args.profile)), flush=True)
    if startup is not None:
        print("%-12s %-10s %8.1f" % ("startup", "", startup / 1e6))
        mm = [x / 1e6 for x in music_all]
        print("%-12s %-10s %8.2f %8.2f %8.2f  (included above, %d Hz)" % ("music", "", statistics.mean(mm), p95(mm),
                                                                          max(mm), args.rate))


if __name__ == "__main__":
    main()
