#!/bin/sh
# Runs every command of the README's sh blocks, in order and in one shell, from a scratch top
# folder whose build/ is the build under test: the examples exactly as
# written, `make run` and `make video` with a short ORVALITH_END (`make test`
# is what runs this, so it is left out), all on SDL's dummy drivers and the
# fixed clock. Then checks what the examples promise to leave behind.
# Usage: readme_examples.sh <source folder> <build folder>
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orv_readme.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
ln -s "$src/Makefile" "$work/Makefile"
ln -s "$bin" "$work/build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_CLOCK=fixed ORVALITH_FULLSCREEN=no
unset ORVALITH_START ORVALITH_END ORVALITH_PART ORVALITH_PART_MS ORVALITH_VIDEO ORVALITH_CAPTURE DISPLAY WAYLAND_DISPLAY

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
    "make run"* | "make video"*) cmd="ORVALITH_END=3000 $cmd" ;;
    esac
    ran=$((ran + 1))
    printf 'echo "== command %d"\n%s\n[ $? -eq 0 ] || { echo "FAILED: command %d"; failed=1; }\n' "$n" "$cmd" "$n" >> "$work/run.sh"
done < "$work/commands"
echo 'exit $failed' >> "$work/run.sh"
sed 's/^/   /' "$work/commands"
(cd "$work" && sh ./run.sh < /dev/null)
failed=$?

# What the examples leave: one PNG per second of the first minute (the title
# card is the first), the voxel video, and make video's file, which git ignores.
check() { if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; failed=1; fi; }
if grep -q "ORVALITH_CAPTURE=capture/f" "$work/commands"; then
    pngs=$(ls "$work"/capture/*.png 2>/dev/null | wc -l)
    check '[ "$pngs" -eq 61 ]' "61 PNG frames of the first minute (found $pngs)"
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
