#!/usr/bin/env python3
"""Instructions and cycles per frame of a handheld program under qemu-arm.

Runs the ARM program (by default build-arm/TheOrvalith_sim.gpe) over the
whole timeline on the fixed clock, once per display mode, with the counting
plugin, which keeps a cycle count of the handheld's cores (armcount_model.h)
for the three memory-cost settings at once: `low`, `high` and `high-nb`
(high cost, video memory written unbuffered). Prints per part, mode and
cost one line

  cycles PART MODE COST INSTR-MEAN INSTR-P95 CYCLES-MEAN CYCLES-P95 FPS  miss% lock% uncached%

(millions per frame of the main core; FPS: frames shown per second when a
frame that misses its vertical blank is shown a blank later, 3.33 M cycles
a 60 Hz frame, 4.0 M for mode 26 at 50 Hz; then the shares of the part's
cycles spent waiting for cache misses, in interlocks and on uncached
accesses), `core2` lines for the second core's command in the same frames,
`startup` lines (millions before the first frame; budget 0.2 G cycles) and
a `music` line per mode (its share, included in the parts).

What is counted: everything the program runs on its main thread, except the
simulated controller's code (the object files of the simulator and the
desktop compositor it draws with, and whatever they call), the busy waits
(vertical blank, blitter, second core). The music plays on the paced silent
output (ORVALITH_SOUND=paced): one frame's worth of samples per frame.
"""
import argparse
import bisect
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SHELL_SOURCE = os.path.join(HERE, "..", "..", "shell", "zol_shell.cpp")

COSTS = ["low", "high", "high-nb"]
CYCLES_PER_FRAME = {0: 200e6 / 60, 12: 200e6 / 60, 26: 4.0e6}  # 200 MHz; mode 26 is PAL at 50 Hz
REFRESH = {0: 60, 12: 60, 26: 50}
STARTUP_BUDGET = 0.2e9
FRAME_MS = 1000.0 / 60  # the simulator's fixed clock advances this much a frame in every mode

# Stretches for the per-function breakdown (--profile): part, start ms.
STRETCHES = [
    ("Logo", 16000), ("Logo", 58000),
    ("LightShadow", 68000), ("LightShadow", 80000),
    ("3DPart", 110000), ("3DPart", 128000), ("3DPart", 148000),
    ("IIBlobs", 158000),
    ("Voxel", 180000),
    ("Fract", 210000), ("Fract", 225000),
    ("Twister", 240000), ("Twister", 270000),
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
UPPER_SIZE = 0x600000  # the upper memory mapping: the second core's memory


def read_timeline(path=SHELL_SOURCE):
    """(name, start ms, end ms) of the parts that play, from the shell's timeline table."""
    parts = []
    with open(path) as f:
        for m in re.finditer(r"\{(\d+), (\d+), \w*?_DP_(\w+)_Reset,", f.read()):
            start, end = int(m.group(1)), int(m.group(2))
            if end > start:
                parts.append((m.group(3), start, end))
    if not parts:
        raise SystemExit("armcount: no timeline in %s" % path)
    return sorted(parts, key=lambda p: p[1])


def part_at(parts, t):
    for name, start, end in parts:
        if start <= t < end:
            return name
    return None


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


class Frame:
    """One line of the plugin's output."""
    FIELDS = ["cycles", "music_cycles", "miss", "lock", "uncached", "core2_cycles"]

    def __init__(self, line):
        p = line.split()
        if len(p) != 1 + 3 + 6 * len(COSTS) + 4:
            raise ValueError("armcount: unexpected line from the plugin: %r" % line)
        self.kind = p[0]
        n = [int(x) for x in p[1:]]
        self.instr, self.music, self.core2 = n[0], n[1], n[2]
        self.cost = []
        for c in range(len(COSTS)):
            self.cost.append(dict(zip(self.FIELDS, n[3 + 6 * c:9 + 6 * c])))
        self.uncached_reads, self.uncached_writes, self.misses, self.core2_misses = n[-4:]


def qemu_command(args, ranges, symbols, out_path, profile=None, profile_startup=False):
    cmd = [args.qemu]
    if args.cpu:
        cmd += ["-cpu", args.cpu]
    plugin = "%s,ranges=%s,marker=%#x,out=%s,upper=%#x" % (args.plugin, ranges, symbols[MARKER][0], out_path,
                                                            UPPER_SIZE)
    if BEGIN in symbols:
        plugin += ",begin=%#x" % symbols[BEGIN][0]
    if profile:
        plugin += ",profile=%s" % profile
        if profile_startup:
            plugin += ",profilestartup=1"
    return cmd + ["-plugin", plugin, os.path.abspath(args.gpe)]


def run(args, cmd, mode, start_ms=None, end_ms=None):
    env = dict(os.environ, ORVALITH_CLOCK="fixed", ORVALITH_MODE=str(mode), ORVALITH_SOUND="paced")
    for name in ("ORVALITH_CAPTURE", "ORVALITH_START", "ORVALITH_END", "ORVALITH_PART"):
        env.pop(name, None)
    if start_ms is not None:
        env["ORVALITH_START"] = str(start_ms)
    if end_ms is not None:
        env["ORVALITH_END"] = str(end_ms)
    r = subprocess.run(cmd, env=env, cwd=os.path.dirname(os.path.abspath(args.gpe)), capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stdout[-4000:] + r.stderr[-4000:])
        raise SystemExit("armcount: %s ended with status %d" % (" ".join(cmd), r.returncode))


def read_frames(path):
    with open(path) as f:
        return [Frame(line) for line in f if line.strip()]


def shown_per_second(cycles, budget, refresh):
    """Frames shown a second when each frame takes the blanks its cycles need."""
    blanks = sum(max(1, math.ceil(c / budget)) for c in cycles)
    return refresh * len(cycles) / blanks if blanks else 0.0


def report_mode(mode, frames, parts, start_ms, out):
    """The lines of one mode: parts, second core, start-up, music."""
    startup = [f for f in frames if f.kind == "startup"]
    shown = [f for f in frames if f.kind == "frame"]
    # The last line is the shutdown, not a frame; a run that starts late
    # joins its first frame late.
    shown = shown[:-1]
    if start_ms:
        shown = shown[1:]
        first_t = start_ms + FRAME_MS
    else:
        first_t = 0.0
    if not shown:
        raise SystemExit("armcount: the run in mode %d showed no frame" % mode)
    by_part = {}
    for i, f in enumerate(shown):
        name = part_at(parts, first_t + i * FRAME_MS)
        if name:
            by_part.setdefault(name, []).append(f)
    budget, refresh = CYCLES_PER_FRAME[mode], REFRESH[mode]
    heaviest = (0.0, None)
    for name, _, _ in parts:
        fs = by_part.get(name)
        if not fs:
            continue
        instr = [f.instr + f.music for f in fs]
        for c, cost in enumerate(COSTS):
            cyc = [f.cost[c]["cycles"] for f in fs]
            total = max(sum(cyc), 1)
            shares = [100.0 * sum(f.cost[c][k] for f in fs) / total for k in ("miss", "lock", "uncached")]
            out.append("cycles %-11s %2d %-7s %6.2f %6.2f %6.2f %6.2f %5.1f  miss %2.0f%% lock %2.0f%% uncached %2.0f%%" % (
                name, mode, cost, statistics.mean(instr) / 1e6, p95(instr) / 1e6, statistics.mean(cyc) / 1e6,
                p95(cyc) / 1e6, shown_per_second(cyc, budget, refresh), shares[0], shares[1], shares[2]))
            if cost == "high-nb" and p95(cyc) / budget > heaviest[0]:
                heaviest = (p95(cyc) / budget, name)
        reads = statistics.mean(f.uncached_reads for f in fs)
        misses = statistics.mean(f.misses for f in fs)
        out.append("  %-11s %2d: %.0f uncached reads, %.0f uncached writes, %.0f data-cache misses a frame" % (
            name, mode, reads, statistics.mean(f.uncached_writes for f in fs), misses))
    busy = [f for f in shown if f.core2]
    if busy:
        instr = [f.core2 for f in busy]
        for c, cost in enumerate(COSTS):
            cyc = [f.cost[c]["core2_cycles"] for f in busy]
            out.append("cycles %-11s %2d %-7s %6.2f %6.2f %6.2f %6.2f %5.1f  %.0f data-cache misses a frame" % (
                "core2", mode, cost, statistics.mean(instr) / 1e6, p95(instr) / 1e6, statistics.mean(cyc) / 1e6,
                p95(cyc) / 1e6, shown_per_second(cyc, budget, refresh), statistics.mean(f.core2_misses for f in busy)))
    if startup and not start_ms:
        s = startup[0]
        for c, cost in enumerate(COSTS):
            cyc = s.cost[c]["cycles"]
            out.append("cycles %-11s %2d %-7s %6.1f %6.1f %6.1f %6.1f %5s  (budget %.0f M cycles)" % (
                "startup", mode, cost, (s.instr + s.music) / 1e6, (s.instr + s.music) / 1e6, cyc / 1e6, cyc / 1e6,
                "ok" if cyc <= STARTUP_BUDGET else "OVER", STARTUP_BUDGET / 1e6))
    music = [f.music for f in shown]
    music_cyc = [f.cost[COSTS.index("high")]["music_cycles"] for f in shown]
    out.append("music       %2d  %.2f / %.2f M instructions, %.2f / %.2f M cycles (high) a frame, mean / p95, "
               "included above" % (mode, statistics.mean(music) / 1e6, p95(music) / 1e6,
                                   statistics.mean(music_cyc) / 1e6, p95(music_cyc) / 1e6))
    return heaviest


def profile_lines(path, symbols, top):
    """The functions with the most cycles (high-nb) and their instructions, from the plugin's profile."""
    starts = sorted((a, name) for name, (a, e) in symbols.items() if e > a)
    keys = [a for a, _ in starts]
    per = {}
    total_i = total_c = 0
    with open(path) as f:
        for line in f:
            a, n, c = line.split()
            a, n, c = int(a, 16), int(n), int(c)
            i = bisect.bisect_right(keys, a) - 1
            name = starts[i][1] if i >= 0 and a < symbols[starts[i][1]][1] else "?%x" % a
            pi, pc = per.get(name, (0, 0))
            per[name] = (pi + n, pc + c)
            total_i += n
            total_c += c
    out = ["    cycles  instr  function"]
    for name, (n, c) in sorted(per.items(), key=lambda kv: -kv[1][1])[:top]:
        out.append("    %5.1f%% %5.1f%%  %s" % (100.0 * c / max(total_c, 1), 100.0 * n / max(total_i, 1), name))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--gpe", default="build-arm/TheOrvalith_sim.gpe", help="the ARM program (with its .map beside it)")
    ap.add_argument("--map", help="its link map (default: the program's path + .map)")
    ap.add_argument("--plugin", default="build-arm/armcount_plugin.so")
    ap.add_argument("--qemu", default="qemu-arm")
    ap.add_argument("--cpu", default="", help="qemu -cpu model (ti925t for an ARMv4T old-ABI program)")
    ap.add_argument("--nm", default="arm-linux-gnueabi-nm")
    ap.add_argument("--mode", default="0,12,26", help="display modes to run, comma-separated (0, 12, 26)")
    ap.add_argument("--jobs", type=int, default=1, help="modes run at the same time")
    ap.add_argument("--only", default="", help="comma-separated parts: run only their stretch of the timeline")
    ap.add_argument("--frames", type=int, default=240, help="frames of each profiled stretch")
    ap.add_argument("--keep", help="folder to keep the per-frame counts in")
    ap.add_argument("--profile", type=int, default=0,
                    help="also list the N functions with the most cycles of the heaviest part (its stretches)")
    ap.add_argument("--profile-startup", action="store_true", help="profile the start-up instead")
    args = ap.parse_args()

    try:
        modes = [int(m) for m in args.mode.split(",") if m]
    except ValueError:
        raise SystemExit("armcount: --mode takes 0, 12 and 26, comma-separated")
    if not modes or any(m not in CYCLES_PER_FRAME for m in modes):
        raise SystemExit("armcount: --mode takes 0, 12 and 26, comma-separated")
    for p in (args.gpe, args.plugin):
        if not os.path.isfile(p):
            raise SystemExit("armcount: %s is missing" % p)
    map_path = args.map or args.gpe + ".map"
    if not os.path.isfile(map_path):
        raise SystemExit("armcount: %s is missing (the program's link map)" % map_path)
    args.plugin = os.path.abspath(args.plugin)
    parts = read_timeline()
    sections = read_map(map_path)
    symbols = read_symbols(args.nm, args.gpe)
    if MARKER not in symbols:
        raise SystemExit("armcount: %s has no %s" % (args.gpe, MARKER))

    work = args.keep or tempfile.mkdtemp(prefix="armcount-")
    os.makedirs(work, exist_ok=True)
    ranges = os.path.join(work, "ranges.txt")
    merged = write_ranges(sections, symbols, ranges)
    if not any(c == "x" for _, _, c in merged) or not any(c == "m" for _, _, c in merged):
        raise SystemExit("armcount: the map names no simulator or music code")

    wanted = [w for w in args.only.split(",") if w]
    names = [p[0] for p in parts]
    for w in wanted:
        if w not in names:
            raise SystemExit("armcount: --only takes parts of the timeline: %s" % ", ".join(names))
    # The whole timeline, or the stretch from the first to the last part asked for.
    window = (None, None)
    if wanted:
        chosen = [p for p in parts if p[0] in wanted]
        window = (min(p[1] for p in chosen), max(p[2] for p in chosen))

    if args.profile_startup:
        out_path = os.path.join(work, "startup.txt")
        prof = out_path + ".profile"
        run(args, qemu_command(args, ranges, symbols, out_path, prof, True), modes[0], 0, 1000)
        print("\n".join(profile_lines(prof, symbols, args.profile or 20)))
        return

    # One run per mode gives all three cost settings.
    results = {}
    errors = []

    def one(mode):
        out_path = os.path.join(work, "mode%d.txt" % mode)
        try:
            run(args, qemu_command(args, ranges, symbols, out_path), mode, *window)
            results[mode] = read_frames(out_path)
        except (SystemExit, ValueError, OSError) as e:
            errors.append(str(e))

    pending = list(modes)
    while pending:
        batch, pending = pending[:max(1, args.jobs)], pending[max(1, args.jobs):]
        threads = [threading.Thread(target=one, args=(m,)) for m in batch]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    if errors:
        raise SystemExit("\n".join(errors))

    print("cycles PART        MODE COST    INSTR-MEAN P95  CYCLES-MEAN P95   FPS   (millions a frame)")
    heaviest = (0.0, None, None)
    for mode in modes:
        out = []
        ratio, name = report_mode(mode, results[mode], [p for p in parts if not wanted or p[0] in wanted],
                                  window[0], out)
        print("\n".join(out), flush=True)
        if name and ratio > heaviest[0]:
            heaviest = (ratio, name, mode)
    if args.profile and heaviest[1]:
        _, name, mode = heaviest
        print("heaviest: %s in mode %d (p95 at high-nb %.2f x its frame)" % (name, mode, heaviest[0]))
        for part, start in STRETCHES:
            if part != name:
                continue
            out_path = os.path.join(work, "profile_%s_%d.txt" % (part, start))
            prof = out_path + ".profile"
            end = start + int(args.frames * FRAME_MS) + 1
            run(args, qemu_command(args, ranges, symbols, out_path, prof), mode, start, end)
            print("  %s from %d ms, %d frames:" % (part, start, args.frames))
            print("\n".join(profile_lines(prof, symbols, args.profile)), flush=True)


if __name__ == "__main__":
    main()
