#!/bin/bash
# SPDX-License-Identifier: MIT
# Volley's launch script for PortMaster: the firmware's pad mapping, the
# player's files in the port folder, the binary and libraries of the
# device's architecture.

XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
if [ -d "/opt/system/Tools/PortMaster/" ]; then
    controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
    controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
    controlfolder="$XDG_DATA_HOME/PortMaster"
else
    controlfolder="/roms/ports/PortMaster"
fi

source "$controlfolder/control.txt"
[ -f "$controlfolder/mod_$CFW_NAME.txt" ] && source "$controlfolder/mod_$CFW_NAME.txt"
get_controls

GAMEDIR="/$directory/ports/volley"
cd "$GAMEDIR" || exit 1
> "$GAMEDIR/log.txt" && exec > >(tee "$GAMEDIR/log.txt") 2>&1

LIBS="$GAMEDIR/libs.$DEVICE_ARCH"
export LD_LIBRARY_PATH="$LIBS${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The port's C++ library and udev are older than any firmware's own, which
# its graphics drivers may need: taken from the port only where none is found.
# (VOLLEY_PORT_ROOT: where the device's own files are, for tests.)
for lib in "$LIBS"/fallback/*; do
    name=${lib##*/}
    found=""
    for dir in "$VOLLEY_PORT_ROOT"/{lib,usr/lib,lib64,usr/lib64} "$VOLLEY_PORT_ROOT"/{lib,usr/lib}/*-linux-gnu*; do
        [ -e "$dir/$name" ] && found=1 && break
    done
    if [ -z "$found" ]; then
        export LD_LIBRARY_PATH="$LD_LIBRARY_PATH:$LIBS/fallback"
        break
    fi
done

export SDL_GAMECONTROLLERCONFIG="$sdl_controllerconfig"
export VOLLEY_DATA_DIR="$GAMEDIR/data"
export VOLLEY_DATA_HOME="$GAMEDIR/conf"
# Whole multiples of 320 x 240 only, centred: a fraction doubles rows and
# columns unevenly on the screens that are not 640 x 480.
export VOLLEY_WHOLE_SCALE=${VOLLEY_WHOLE_SCALE:-1}
mkdir -p "$VOLLEY_DATA_HOME"

pm_platform_helper "$GAMEDIR/volley.$DEVICE_ARCH"
# VOLLEY_PORT_RUN: what runs the binary, for tests on another machine.
$VOLLEY_PORT_RUN "./volley.$DEVICE_ARCH" ${VOLLEY_PORT_ARGS:--m data/}
status=$?
pm_finish
exit $status
