// SPDX-License-Identifier: MIT
// Sound effects, mixed by SDL_mixer on SDL's audio thread. The loops call
// one function per game event; each only starts a prepared sound (no
// allocation, no waiting) and does nothing when sound is off or muted.
#pragma once

// Opens the audio device and loads the effects from sounds_dir (a path
// ending in '/', holding lock.wav, volley.wav, ...). Without a device, or
// without the directory, one line goes to standard error and the game stays
// silent; a missing or unreadable file silences only its own sound, with one
// line each. Returns whether the device is open.
bool sound_open(const char* sounds_dir);
// Stops every sound and gives back the device and the sounds.
void sound_close();

// A target was locked: count is the lock count of the volley now, limit the
// most it may reach. The first lock sounds lowest, the limit highest.
void sound_lock(int count, int limit);
// fired targets were let go at once: a burst that grows heavier with the
// count, and the explosions of the first few of them.
void sound_volley(int fired);
// A target passed the camera unhit.
void sound_missed();
// The menu wheel turned one item on or back.
void sound_menu_turn();
// A menu choice was made (or the menu was left): its letters burst apart.
void sound_menu_select();
// The phrase of the won or the lost screen.
void sound_result(bool won);

// Muting stops what is playing and keeps every later sound silent. The flag
// holds whether or not a device is open.
void sound_set_muted(bool muted);
bool sound_muted();
// Returns the new state.
bool sound_toggle_mute();

// The volume of every sound started from now on, 0 (silent) to 10 (as the
// files are); besides muting, which it leaves as it is.
void sound_set_volume(int volume);
int sound_volume();
