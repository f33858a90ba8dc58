#!/bin/sh
# The browser build (emscripten) and the fuzz build compile the engine with
# clang, which warns about things GCC lets pass. Checks every source of the
# engine and the desktop backend with clang++ (and the browser's own layer
# with em++, where emscripten is installed) under the build's warnings, as
# errors. Skipped (77) without clang++.
# Usage: clang_warnings.sh <source folder> <build folder>
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
command -v clang++ > /dev/null || { echo "clang++ is not installed (make fuzz installs it)"; exit 77; }
cd "$src" || exit 1
includes="-I. -Ilowlevel -Ilowlevel/desktop -Itools -Imenu -Iparts -Ishell -Icoprocessor -I$bin/generated"
failed=0 count=0
check() { # compiler, then the files
    cc=$1
    shift
    for f in "$@"; do
        count=$((count + 1))
        out=$($cc -std=c++17 -fsyntax-only -Wall -Wextra -Werror -D_GNU_SOURCE $includes $sdl "$f" 2>&1) ||
            { echo "$out"; failed=1; }
    done
}
sdl=$(pkg-config --cflags sdl 2>/dev/null || echo -I/usr/include/SDL)
check clang++ lowlevel/*.cpp lowlevel/desktop/*.cpp tools/*.cpp menu/*.cpp parts/*.cpp shell/*.cpp coprocessor/*.cpp
# The browser's layer needs libmikmod's source headers, as its build does.
mikmod=$(ls -d build-src/libmikmod/libmikmod-*/include 2>/dev/null | head -n 1)
if command -v em++ > /dev/null && [ -n "$mikmod" ]; then
    sdl="-I$mikmod"
    NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    export NODE_PATH
    check em++ lowlevel/web/*.cpp
else
    echo "em++ or libmikmod's source is missing: the browser's own layer is not checked (make web fetches both)"
fi
echo "$count files checked"
exit $failed
