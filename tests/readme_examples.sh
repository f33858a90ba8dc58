#!/bin/sh
# Runs every command of the README's sh blocks, in order and in one shell, from a scratch top
# folder whose build/ is the build under test: the examples as written, each
# played only as long as it takes to show its effect (a stretch of demo time
# longer than LIMIT_MS is cut to LIMIT_MS: ORVALITH_END, ORVALITH_PART_MS),
# `make run` and `make video` with ORVALITH_END=LIMIT_MS (`make test` is what
# runs this, so it is left out), all on SDL's dummy drivers and the fixed
# clock. Then checks what the examples promise to leave behind; with a
# captures folder (the desktop program's panel-mode run, capture_frames.sh)
# the frames of the capture example must equal the frames captured there.
# Usage: readme_examples.sh <source folder> <build folder> [<captures folder>]
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) captures=${3:-}
LIMIT_MS=2000
work=$(mktemp -d "${TMPDIR:-/tmp}/orv_readme.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
ln -s "$src/Makefile" "$work/Makefile"
# The link dates from the Makefile it points to, so that `make run` finds
# the program as current as it is in the source folder.
touch -h -r "$src/Makefile" "$work/Makefile"
ln -s "$bin" "$work/build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_CLOCK=fixed ORVALITH_FULLSCREEN=no
unset ORVALITH_START ORVALITH_END ORVALITH_PART ORVALITH_PART_MS ORVALITH_VIDEO ORVALITH_CAPTURE DISPLAY WAYLAND_DISPLAY

# A command with its stretch of demo time cut to LIMIT_MS: ORVALITH_END to
# ORVALITH_START (0 by default) + LIMIT_MS, ORVALITH_PART_MS to LIMIT_MS.
shorten() {
    awk -v limit="$LIMIT_MS" '
        function setting(name) { return match($0, name "=[0-9]+") ? substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1) + 0 : -1 }
        function put(name, value) { match($0, name "=[0-9]+"); $0 = substr($0, 1, RSTART - 1) name "=" value substr($0, RSTART + RLENGTH) }
        {
            start = setting("ORVALITH_START"); if (start < 0) start = 0
            end = setting("ORVALITH_END"); if (end > start + limit) put("ORVALITH_END", start + limit)
            ms = setting("ORVALITH_PART_MS"); if (ms > limit) put("ORVALITH_PART_MS", limit)
            print
        }'
}

# One command per line: the lines of each sh block with their continuations joined.
awk '/^```sh$/ { inside = 1; next }
     /^```$/   { if (inside && cmd != "") print cmd; inside = 0; cmd = ""; next }
     inside    { line = $0; more = sub(/\\$/, "", line); cmd = cmd line; if (!more) { print cmd; cmd = "" } }' \
    "$src/README.md" > "$work/commands"
count=$(wc -l < "$work/commands")
[ "$count" -gt 0 ] || { echo "no sh blocks found in README.md"; exit 1; }

# All of them in one shell, one after another, as when pasted into a terminal.
n=0 ran=0
echo failed=0 > "$work/run.sh"
while IFS= read -r cmd; do
    n=$((n + 1))
    case $cmd in
    "make test"*) echo "== skipped (it runs this test): $cmd"; continue ;;
    "make run"* | "make video"*) cmd="ORVALITH_END=$LIMIT_MS $cmd" ;;
    *) cmd=$(printf '%s\n' "$cmd" | shorten) ;;
    esac
    ran=$((ran + 1))
    printf 'echo "== command %d"\n%s\n[ $? -eq 0 ] || { echo "FAILED: command %d"; failed=1; }\n' "$n" "$cmd" "$n" >> "$work/run.sh"
done < "$work/commands"
echo 'exit $failed' >> "$work/run.sh"
sed 's/^/   /' "$work/commands"
(cd "$work" && sh ./run.sh < /dev/null)
failed=$?

# What the examples leave: one PNG per second of the stretch captured (the
# title card is the first), each frame the one the desktop program shows
# there; the voxel video, and make video's file, which git ignores.
check() { if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; failed=1; fi; }
capture=$(grep "ORVALITH_CAPTURE=capture/f" "$work/run.sh")
if [ -n "$capture" ]; then
    end=$(printf '%s\n' "$capture" | sed -n 's/.*ORVALITH_END=\([0-9]*\).*/\1/p')
    want=$((end / 1000 + 1))
    pngs=$(ls "$work"/capture/*.png 2>/dev/null | wc -l)
    check '[ "$pngs" -eq "$want" ]' "$want PNG frames of the first $((end / 1000)) s (found $pngs)"
    if [ -n "$captures" ]; then
        i=0
        while [ $i -lt "$want" ]; do
            file=$(printf 'f_%06d.bmp' $i) frame=$(printf 'f_%06d.bmp' $((i * 60)))
            check 'cmp -s "$work/capture/$file" "$captures/Demo/$frame"' "capture/$file is frame $((i * 60)) of the demo"
            i=$((i + 1))
        done
    fi
fi
grep -q "ORVALITH_VIDEO=voxel.mp4" "$work/commands" && check '[ -s "$work/voxel.mp4" ]' "voxel.mp4 written"
if grep -q "^make video" "$work/commands"; then
    check '[ -s "$work/TheOrvalith.mp4" ]' "make video wrote TheOrvalith.mp4"
    if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        check 'git -C "$src" check-ignore -q TheOrvalith.mp4' "git ignores TheOrvalith.mp4"
    fi
fi
echo "$ran of $count README commands run"
exit $failed
