#!/bin/sh
# One fixed-clock run of a program in one display mode, capturing every frame
# the tests look at, so that each run of the demo is played once:
#   - the frame table's frames of that mode (tests/golden/frames.txt: the
#     frame nets of the desktop program and of the simulator);
#   - a frame every EVERY of the whole demo (the simulator's frames are
#     compared with the desktop program's, byte for byte);
#   - on the panel, the first two seconds' frames 0, 60 and 120 (what the
#     README's capture example writes, one a second);
#   - on the panel, the table's entries played alone (ORVALITH_PART), one run each.
# Frames land in FOLDER/<run>/f_NNNNNN.bmp (NNNNNN: the frame number, 0 the
# title card), each run's output in FOLDER/<run>/out.txt; FOLDER/done is
# written last, when every run ended with status 0: the checksums of the
# program, the table and this script (`cksum`), which tell whether the
# frames are still those of the program and the table.
# Usage: capture_frames.sh TABLE MODE EVERY FOLDER PROGRAM [ARGS...]
set -u
[ $# -ge 5 ] || { echo "usage: $0 TABLE MODE EVERY FOLDER PROGRAM [ARGS...]" >&2; exit 2; }
table=$1 mode=$2 every=$3 folder=$4
shift 4
[ -f "$table" ] || { echo "capture_frames.sh: no frame table at $table" >&2; exit 1; }
case $mode in 0|12|26) ;; *) echo "capture_frames.sh: mode $mode is not 0, 12 or 26" >&2; exit 2 ;; esac
case $every in ''|*[!0-9]*|0) echo "capture_frames.sh: EVERY must be a positive whole number, not \"$every\"" >&2; exit 2 ;; esac

rm -rf "$folder"
mkdir -p "$folder" || exit 1
folder=$(cd "$folder" && pwd)

# The frames of one run: the table's, and for the whole demo the others above
# (a whole run presents 18301 frames; numbers past the end, asked for to show
# that the run ends there, are never written).
frames() {
    {
        awk -v run="$1" -v mode="$mode" '$1 == run && $2 == mode { print $3 }' "$table"
        if [ "$1" = Demo ]; then
            awk -v every="$every" 'BEGIN { for (f = 0; f < 20000; f += every) print f }'
            [ "$mode" != 0 ] || printf '0\n60\n120\n'
        fi
    } | sort -n -u | paste -s -d, -
}

runs=Demo
[ "$mode" != 0 ] || runs="$runs $(awk -v mode=0 '$1 != "Demo" && $1 !~ /^#/ && $2 == mode { print $1 }' "$table" | sort -u)"
for run in $runs; do
    list=$(frames "$run")
    [ -n "$list" ] || continue
    mkdir -p "$folder/$run"
    part=
    [ "$run" = Demo ] || part="ORVALITH_PART=$run"
    (cd "$folder/$run" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_SOUND=nosound ORVALITH_CLOCK=fixed \
        ORVALITH_FULLSCREEN=no ORVALITH_MODE="$mode" ORVALITH_CAPTURE=f ORVALITH_CAPTURE_FRAMES="$list" $part \
        "$@" > out.txt 2>&1)
    status=$?
    if [ $status -ne 0 ]; then
        echo "capture_frames.sh: $* ($run run, mode $mode) ended with status $status:" >&2
        tail -n 20 "$folder/$run/out.txt" >&2
        exit 1
    fi
done
{ cksum < "$1"; cksum < "$table"; cksum < "$0"; } > "$folder/done"
