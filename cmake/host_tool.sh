#!/bin/sh
# Runs a build-time generator of the ARM or browser build through the host's build of
# the same generator (ORV_HOST_TOOLS, the native build folder): the
# generators' output is the same on every machine, and running them under
# an emulator would only cost time.
#   host_tool.sh HOST_BUILD_DIR ARM_TOOL ARGS...
host=$1
tool=$(basename "$2" .js) # the browser build names its programs *.js
shift 2
if [ ! -x "$host/$tool" ]; then
    echo "host_tool.sh: $host/$tool is missing; build the native tree first (make build)" >&2
    exit 1
fi
exec "$host/$tool" "$@"
