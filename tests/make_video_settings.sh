#!/bin/sh
# `make video` from a scratch top folder over the build under test: the
# ORVALITH_* settings a user exports reach the program as they are, and the
# Makefile's own values (the file TheOrvalith.mp4, VIDEO_LAYOUT) only apply
# where the environment names none. Each run records 0.3 s of the voxel part.
# Usage: make_video_settings.sh <source folder> <build folder>
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orv_makevideo.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
ln -s "$src/Makefile" "$work/Makefile"
ln -s "$bin" "$work/build"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVALITH_START=180000 ORVALITH_END=180300
unset ORVALITH_VIDEO ORVALITH_VIDEO_LAYOUT ORVALITH_MODE ORVALITH_CAPTURE DISPLAY WAYLAND_DISPLAY VIDEO_LAYOUT

failed=0
# case: what runs (in the scratch folder) | the file expected | its picture size
while IFS='|' read -r name cmd file size; do
    rm -f "$work"/*.mp4
    (cd "$work" && eval "$cmd") > "$work/out.txt" 2>&1 < /dev/null
    got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/$file" 2>/dev/null)
    others=$(cd "$work" && ls *.mp4 2>/dev/null | grep -vx "$file")
    if [ "$got" = "$size" ] && [ -z "$others" ]; then
        echo "ok: $name"
    else
        echo "FAILED: $name: $file is ${got:-missing} (wanted $size)${others:+, also written: $others}"
        sed 's/^/   /' "$work/out.txt"
        failed=1
    fi
done <<'EOF'
defaults|make video|TheOrvalith.mp4|720x480
the Makefile's layout|make video VIDEO_LAYOUT=panel|TheOrvalith.mp4|660x380
an exported layout|ORVALITH_VIDEO_LAYOUT=panel make video|TheOrvalith.mp4|660x380
an exported layout over the Makefile's|ORVALITH_VIDEO_LAYOUT=tv make video VIDEO_LAYOUT=panel|TheOrvalith.mp4|720x480
an exported file, relative to the top folder|ORVALITH_VIDEO=clip.mp4 make video|clip.mp4|720x480
EOF
exit $failed
