// SPDX-License-Identifier: MIT
// Desktop gamepads: every common pad gives the game the same inputs.
//
// The console's SDL driver reports its stick as buttons 0 to 7 and its other
// controls as buttons 8 and up; the loops read those numbers. A desktop pad
// reports a hat, axes and button numbers of its own, which differ from one
// pad and driver to the next. Each pad's layout is found in a table of
// mappings written in the format SDL 2 reads from SDL_GAMECONTROLLERCONFIG
// ("GUID,name,a:b0,b:b1,..."): the player's own lines first, then the
// built-in ones. The mapped controls become what the console sends:
//   d-pad and left stick -> stick buttons 0 to 7 (the d-pad wins while it is
//                           off centre; the stick has a dead zone that does
//                           not chatter at its edge)
//   south face button, right trigger -> 12 fire / menu select
//   east face button                 -> 11 fast
//   Back / Select / Share            -> 8 level quit and 14 menu quit
//   Start / Options                  -> the Pause key (SDLK_PAUSE) down / up
//   Select and Start held together   -> SDL_QUIT, as a closed window
//   everything else                  -> nothing
// A pad with no mapping has its raw numbers read as an Xbox pad's (0 south,
// 1 east, 6 Back, 7 Start, hat 0, axes 0 and 1). A joystick whose name
// contains "GP2X", or that has neither axes nor hats and no mapping, is the
// console's own: its events pass through unchanged, as do those of a
// joystick SDL does not list (events pushed by a program), unless it has
// sent hat or axis motion.
#pragma once

#include <cstdint>

#include <SDL.h>

// SDL_PollEvent's contract, with desktop pads translated (and the desktop
// keys' aliases applied first, see desktop_keys.h). Every loop takes its
// events through here.
int poll_event(SDL_Event* event);

// Forgets every pad (held controls, layouts found) and the translated events
// not yet delivered; the next event of a pad looks its layout up again.
void reset_pad_state();

// Where a pad's layout comes from.
enum class PadMappingOrigin : uint8_t { none, player, built_in };

constexpr int PAD_LINE_MAX = 1024;

// The mapping line for a pad of this name and GUID (32 hex digits as SDL 2
// writes them, or null when unknown), copied into line. The player's lines
// (SDL_GAMECONTROLLERCONFIG, then the file SDL_GAMECONTROLLERCONFIG_FILE
// names) come before the built-in ones; within each, a GUID match before a
// name match, and the first matching line wins. In a line's GUID a group of
// four zero digits matches anything, and the name's checksum (digits 5 to 8)
// is never compared. Names compare without regard to case. Lines for another
// platform ("platform:Windows") and comment lines ("#") are skipped.
PadMappingOrigin find_pad_mapping(const char* name, const char* guid, char (&line)[PAD_LINE_MAX]);
