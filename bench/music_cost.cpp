// SPDX-License-Identifier: MIT
// The work of one game frame's music, for scripts/music_cost.sh: each unit
// makes the sample frames of 1/60 s, the way SDL's audio thread makes them,
// but on the main thread between the markers volley_unit_begin and
// volley_unit_end (the QEMU counting plugin counts there on ARM; callgrind
// counts inside music_unit on x86).
//
// Mono, as the game's device is.
//
//   music_cost synth SONG RATE UNITS       the game's synthesiser, all layers on
//   music_cost vorbis FILE.ogg RATE UNITS  Ogg Vorbis decoded by libvorbisfile
//   music_cost xmp FILE.mod RATE UNITS     a tracker module mixed by libxmp
//   music_cost render SONG RATE UNITS      the synthesiser's stream, raw 16-bit
//                                          mono on standard output (uncounted)
//
// Prints the peak heap in use once the player is set up (glibc's mallinfo2).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "player/music.h"

#ifdef VOLLEY_HAVE_VORBIS
#include <vorbis/vorbisfile.h>
#endif
#ifdef VOLLEY_HAVE_XMP
#include <xmp.h>
#endif

namespace {

volatile unsigned units_begun = 0;
volatile unsigned units_ended = 0;

}  // namespace

extern "C" __attribute__((noinline)) void volley_unit_begin() { units_begun = units_begun + 1; }
extern "C" __attribute__((noinline)) void volley_unit_end() { units_ended = units_ended + 1; }

namespace {

using Make = bool (*)(void* state, Sint16* out, int frames);

__attribute__((noinline)) bool music_unit(Make make, void* state, Sint16* out, int frames) {
    return make(state, out, frames);
}

bool synth_make(void* state, Sint16* out, int frames) {
    synth_render(*static_cast<Synth*>(state), out, frames, 1, 7);
    return true;
}

#ifdef VOLLEY_HAVE_VORBIS
bool vorbis_make(void* state, Sint16* out, int frames) {
    auto* file = static_cast<OggVorbis_File*>(state);
    char* at = reinterpret_cast<char*>(out);
    int left = frames * 2;
    while (left > 0) {
        int section = 0;
        const long n = ov_read(file, at, left, 0, 2, 1, &section);
        if (n == 0) ov_raw_seek(file, 0);  // looped, as the game would
        if (n < 0) return false;
        at += n;
        left -= static_cast<int>(n);
    }
    return true;
}
#endif

#ifdef VOLLEY_HAVE_XMP
bool xmp_make(void* state, Sint16* out, int frames) {
    return xmp_play_buffer(static_cast<xmp_context>(state), out, frames * 2, 0) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: music_cost synth|vorbis|xmp FILE RATE UNITS\n");
        return 2;
    }
    const std::string kind = argv[1];
    const char* path = argv[2];
    const int rate = std::atoi(argv[3]);
    const int units = std::atoi(argv[4]);
    const int frames = rate / 60;
    std::vector<Sint16> out(static_cast<size_t>(frames) * 2);
    Make make = nullptr;
    void* state = nullptr;
    Song song;
    Synth synth;
    if (kind == "synth" || kind == "render") {
        std::string why;
        if (!song_read(path, song, why)) {
            std::fprintf(stderr, "music_cost: %s: %s\n", path, why.c_str());
            return 1;
        }
        synth_start(synth, &song, rate);
        synth.wanted_layers = 2;
        make = synth_make;
        state = &synth;
    }
#ifdef VOLLEY_HAVE_VORBIS
    OggVorbis_File vorbis;
    if (kind == "vorbis") {
        if (ov_fopen(path, &vorbis) != 0) {
            std::fprintf(stderr, "music_cost: %s: not Ogg Vorbis\n", path);
            return 1;
        }
        make = vorbis_make;
        state = &vorbis;
    }
#endif
#ifdef VOLLEY_HAVE_XMP
    xmp_context xmp = nullptr;
    if (kind == "xmp") {
        xmp = xmp_create_context();
        if (xmp_load_module(xmp, path) != 0 || xmp_start_player(xmp, rate, XMP_FORMAT_MONO) != 0) {
            std::fprintf(stderr, "music_cost: %s: libxmp cannot play it\n", path);
            return 1;
        }
        make = xmp_make;
        state = xmp;
    }
#endif
    if (make == nullptr) {
        std::fprintf(stderr, "music_cost: %s is not built in\n", kind.c_str());
        return 2;
    }
    if (kind == "render") {
        for (int u = 0; u < units; ++u) {
            make(state, out.data(), frames);
            std::fwrite(out.data(), sizeof(Sint16), static_cast<size_t>(frames), stdout);
        }
        return 0;
    }
    // A bar in first, so that every voice has begun.
    for (int i = 0; i < 120; ++i) make(state, out.data(), frames);
    const struct mallinfo2 heap = mallinfo2();
    long sum = 0;
    for (int u = 0; u < units; ++u) {
        volley_unit_begin();
        if (!music_unit(make, state, out.data(), frames)) return 1;
        volley_unit_end();
        for (int i = 0; i < frames; ++i) sum += out[static_cast<size_t>(i)] != 0;
    }
    std::printf("heap %zu\nunits %d\nframes %d\nsounding %ld\n", heap.uordblks, units, frames, sum);
    return 0;
}
