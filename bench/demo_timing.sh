#!/usr/bin/env bash
# Plays the whole demo headless on the fixed clock (1000/60 ms per frame,
# no waiting) once in each display mode and reports how long each run took:
# wall-clock seconds, processor seconds (user + system, all threads) and the
# speed over real time. Fails when a run does not end by itself with status 0
# or its wall-clock time is over the limit.
#
#   bench/demo_timing.sh [path/to/TheOrvalith.exe] [limit in seconds, default 20]
set -u

exe=${1:-build/TheOrvalith.exe}
limit=${2:-20}
demo_seconds=305

if [ ! -x "$exe" ]; then
    echo "demo_timing: no program at $exe (build it first)" >&2
    exit 2
fi
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
# Wall-clock figures stretch when other work shares the processor; the load
# average tells how busy the machine was.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null), processors: $(nproc 2>/dev/null)"
TIMEFORMAT='%R %U %S'
printf '%-5s %8s %8s %11s  %s\n' mode wall_s cpu_s x_realtime result
for mode in 0 12 26; do
    { time (cd "$work" && env -u ORVALITH_CAPTURE SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        ORVALITH_CLOCK=fixed ORVALITH_MODE=$mode ORVALITH_FULLSCREEN=no "$exe" >"$work/out_$mode.txt" 2>&1) ; } \
        2>"$work/time_$mode.txt"
    rc=$?
    read -r wall user sys <"$work/time_$mode.txt"
    line=$(awk -v w="$wall" -v u="$user" -v s="$sys" -v d="$demo_seconds" -v l="$limit" -v m="$mode" -v rc="$rc" \
        'BEGIN { r = rc != 0 ? "exit status " rc : (w > l ? "over " l " s" : "ok");
                 printf "%-5s %8.2f %8.2f %10.1fx  %s", m, w, u + s, d / w, r }')
    echo "$line"
    case "$line" in *ok) ;; *) status=1 ;; esac
done
exit $status
