// SPDX-License-Identifier: MIT
// SDL 2's side of the virtual pads; see virtual_pads.h.
#include "virtual_pads.h"

#include <cstring>
#include <dlfcn.h>
#include <vector>

#include <SDL2/SDL.h>

namespace {

// SDL 2 is loaded by sdl12-compat already; its functions are looked up by
// name, since this program links SDL 1.2's, which share some of the names.
struct Sdl2 {
    // Set only after every lookup and the subsystem start have succeeded, so a failed load is
    // tried again in full on the next attach.
    bool loaded = false;
    // decltype takes just the function's type from the SDL 2 header. The function is not called or
    // linked by name, so it cannot bind to SDL 1.2's.
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_JoystickAttachVirtualEx) attach = nullptr;
    decltype(&SDL_JoystickDetachVirtual) detach = nullptr;
    decltype(&SDL_JoystickOpen) open = nullptr;
    decltype(&SDL_JoystickClose) close = nullptr;
    decltype(&SDL_JoystickInstanceID) instance_id = nullptr;
    decltype(&SDL_NumJoysticks) count = nullptr;
    decltype(&SDL_JoystickGetDeviceInstanceID) device_instance_id = nullptr;
    decltype(&SDL_JoystickSetVirtualButton) set_button = nullptr;
    decltype(&SDL_JoystickSetVirtualAxis) set_axis = nullptr;
    decltype(&SDL_JoystickSetVirtualHat) set_hat = nullptr;
};

Sdl2 sdl2;
// A pad's number is its index here, so entries are not removed singly; the list is cleared as a
// whole.
std::vector<SDL_Joystick*> opened;
// Points to a string literal or to SDL's own error text and is never freed. SDL may overwrite its
// text at a later error.
const char* error = "";

template <class F>
bool find(void* lib, const char* name, F& f) {
    // F is deduced from the field passed in, so the cast always matches the type of the slot being
    // filled.
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (f == nullptr) error = name;
    return f != nullptr;
}

bool load() {
    if (sdl2.loaded) return true;
    // Since the library is already in the process, this returns a handle to that same copy.
    // Looking names up through the handle is what picks SDL 2's functions over SDL 1.2's of the
    // same name.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (lib == nullptr) {
        error = "libSDL2-2.0.so.0 not loaded";
        return false;
    }
    // The chain stops at the first missing function, which leaves that function's name in error.
    const bool all =
        find(lib, "SDL_InitSubSystem", sdl2.init_subsystem) && find(lib, "SDL_QuitSubSystem", sdl2.quit_subsystem) &&
        find(lib, "SDL_GetError", sdl2.get_error) && find(lib, "SDL_JoystickAttachVirtualEx", sdl2.attach) &&
        find(lib, "SDL_JoystickDetachVirtual", sdl2.detach) && find(lib, "SDL_JoystickOpen", sdl2.open) &&
        find(lib, "SDL_JoystickClose", sdl2.close) && find(lib, "SDL_JoystickInstanceID", sdl2.instance_id) &&
        find(lib, "SDL_NumJoysticks", sdl2.count) &&
        find(lib, "SDL_JoystickGetDeviceInstanceID", sdl2.device_instance_id) &&
        find(lib, "SDL_JoystickSetVirtualButton", sdl2.set_button) &&
        find(lib, "SDL_JoystickSetVirtualAxis", sdl2.set_axis) && find(lib, "SDL_JoystickSetVirtualHat", sdl2.set_hat);
    if (!all) return false;
    // SDL counts subsystem starts, so this one is paired with the single quit in
    // release_virtual_pads.
    if (sdl2.init_subsystem(SDL_INIT_JOYSTICK) < 0) {
        error = sdl2.get_error();
        return false;
    }
    sdl2.loaded = true;
    return true;
}

SDL_Joystick* pad_at(int pad) {
    // The -1 of a failed attach is caught here too. As opened is filled only after a successful
    // load, a pad that is found also means the function pointers are set.
    if (pad < 0 || pad >= static_cast<int>(opened.size())) {
        error = "no such virtual pad";
        return nullptr;
    }
    return opened[pad];
}

}  // namespace

int attach_virtual_pad(const VirtualPadSpec& spec) {
    if (!load()) return -1;
    SDL_VirtualJoystickDesc desc;
    // Fields not set below, callbacks among them, must be zero; SDL reads version to learn the
    // layout of the struct.
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(spec.axes);
    desc.nbuttons = static_cast<Uint16>(spec.buttons);
    desc.nhats = static_cast<Uint16>(spec.hats);
    desc.vendor_id = spec.vendor;
    desc.product_id = spec.product;
    desc.name = spec.name;
    // This is a device index, which can change when devices come or go, so only the opened handle
    // is kept.
    const int index = sdl2.attach(&desc);
    // When attach fails nothing is opened, so get_error below still describes the attach.
    SDL_Joystick* joystick = index >= 0 ? sdl2.open(index) : nullptr;
    if (joystick == nullptr) {
        error = sdl2.get_error();
        return -1;
    }
    opened.push_back(joystick);
    return static_cast<int>(opened.size()) - 1;
}

bool set_virtual_button(int pad, int button, bool down) {
    SDL_Joystick* j = pad_at(pad);
    return j != nullptr && sdl2.set_button(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool set_virtual_axis(int pad, int axis, int16_t value) {
    SDL_Joystick* j = pad_at(pad);
    return j != nullptr && sdl2.set_axis(j, axis, value) == 0;
}

bool set_virtual_hat(int pad, int hat, uint8_t value) {
    SDL_Joystick* j = pad_at(pad);
    return j != nullptr && sdl2.set_hat(j, hat, value) == 0;
}

void detach_virtual_pads() {
    for (SDL_Joystick* j : opened) {
        // The id must be read before the close, after which the handle is no longer valid. It then
        // finds the device's present index, which detach needs.
        const SDL_JoystickID id = sdl2.instance_id(j);
        sdl2.close(j);
        for (int i = 0; i < sdl2.count(); ++i) {
            if (sdl2.device_instance_id(i) == id) {
                sdl2.detach(i);
                // Detaching shifts the device indexes, so the search ends here and starts afresh
                // for the next pad.
                break;
            }
        }
    }
    opened.clear();
}

void release_virtual_pads() {
    // Without a successful load the function pointers may be null and there is no subsystem start
    // to undo.
    if (!sdl2.loaded) return;
    detach_virtual_pads();
    sdl2.quit_subsystem(SDL_INIT_JOYSTICK);
    // Makes the next attach go through load again, which restarts the joystick subsystem.
    sdl2.loaded = false;
}

const char* virtual_pad_error() { return error; }
