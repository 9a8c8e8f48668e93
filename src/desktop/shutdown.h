// SPDX-License-Identifier: MIT
// Ending the game when it is told to stop (SIGTERM, SIGINT, SIGHUP) or when
// its display goes away, so that it is never left running without a screen.
//
// A stop signal is turned into the window's close, which every loop already
// unwinds from; the program then ends normally with status 0. A watchdog
// thread bounds that wait: a game stuck in the display layer is ended hard.
// A display that goes away ends the game at once with one line on standard
// error and status 1. Everything here writes to standard error only.
#pragma once

// Before SDL_Init: the presentation defaults (a variable set by the user
// always wins), the stop signals' handlers and the watchdog.
void shutdown_before_video();

// After the video mode is set: watches the display's connection.
void shutdown_watch_display();

// True once for each stop signal received: the caller treats it as the
// window's close.
bool take_stop_request();

// Time the watchdog gives the program to end after a stop signal, and the
// time it gives the main thread to notice a lost display itself before it
// ends the program from the side.
constexpr int STOP_DEADLINE_MS = 600;
constexpr int DISPLAY_LOSS_GRACE_MS = 250;
