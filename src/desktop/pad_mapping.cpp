// SPDX-License-Identifier: MIT
// Desktop gamepads: each pad's layout from a mapping line, its controls
// translated into the console's button numbers and the Pause key.
#include "pad_mapping.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console/controls.h"
#include "desktop_keys.h"
#include "player/text_fields.h"
#include "shutdown.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define VOLLEY_ASK_SDL2 1
#endif

namespace {

constexpr int MAX_PADS = 8;
constexpr int MAX_BINDINGS = 24;
constexpr int AXIS_PRESS = 16000;    // leaves the dead zone; a trigger half pulled
constexpr int AXIS_RELEASE = 12000;  // back inside it: no chatter in between

// ---------------------------------------------------------------------------
// Built-in layouts.
//
// Linux drivers number a pad's buttons in the order of the key codes it has
// (south, east, north, west, shoulders, triggers, select, start, mode,
// thumbs, then extra buttons), and its axes in the order of their codes with
// the hat axes taken out; SDL 1.2 and SDL 2 keep those numbers. SDL 2's own
// drivers (HIDAPI, marked by the "h" in the GUID's last group) number every
// pad in SDL's own order instead, the Nintendo ones with the face buttons
// by their labels (south is "B"). The layouts are those of Linux: on other
// systems only the player's lines apply.
#define HIDAPI_LAYOUT "start:b6,back:b4,righttrigger:a5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1\n"
#define XBOX_LAYOUT \
    "a:b0,b:b1,back:b6,start:b7,righttrigger:a5,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1\n"
// The Xbox 360 wireless receiver's driver reports the d-pad as buttons.
#define XBOX_WIRELESS_LAYOUT \
    "a:b0,b:b1,back:b6,start:b7,righttrigger:a5,dpleft:b11,dpright:b12,dpup:b13,dpdown:b14,leftx:a0,lefty:a1\n"
#define PS3_LAYOUT \
    "a:b0,b:b1,back:b8,start:b9,righttrigger:a5,dpup:b13,dpdown:b14,dpleft:b15,dpright:b16,leftx:a0,lefty:a1\n"
#define PLAYSTATION_LAYOUT \
    "a:b0,b:b1,back:b8,start:b9,righttrigger:a5,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1\n"
// ZR is a plain button on this pad.
#define SWITCH_PRO_LAYOUT \
    "a:b0,b:b1,back:b9,start:b10,righttrigger:b8,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1\n"
// D-input mode: the buttons in the order of the pad's own report, A (east)
// first.
#define EIGHTBITDO_LAYOUT \
    "a:b1,b:b0,back:b10,start:b11,righttrigger:b9,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1\n"

#if defined(__linux__)
constexpr char BUILT_IN[] =
    "000000007e0500000000000000006800,Nintendo pad (SDL driver),a:b1,b:b0," HIDAPI_LAYOUT
    "00000000000000000000000000006800,Pad (SDL driver),a:b0,b:b1," HIDAPI_LAYOUT
    "000000005e0400008e02000000000000,Xbox 360 Controller," XBOX_LAYOUT
    "000000005e040000d102000000000000,Xbox One Controller," XBOX_LAYOUT
    "000000005e040000dd02000000000000,Xbox One Controller," XBOX_LAYOUT
    "000000005e040000ea02000000000000,Xbox One S Controller," XBOX_LAYOUT
    "000000005e040000120b000000000000,Xbox Series X Controller," XBOX_LAYOUT
    "000000006d0400001dc2000000000000,Logitech Gamepad F310," XBOX_LAYOUT
    "000000006d0400001fc2000000000000,Logitech Gamepad F710," XBOX_LAYOUT
    "000000005e0400001907000000000000,Xbox 360 Wireless Receiver," XBOX_WIRELESS_LAYOUT
    "000000004c0500006802000000000000,PS3 Controller," PS3_LAYOUT
    "000000004c050000c405000000000000,PS4 Controller," PLAYSTATION_LAYOUT
    "000000004c050000cc09000000000000,PS4 Controller," PLAYSTATION_LAYOUT
    "000000004c050000a00b000000000000,PS4 Controller (wireless adaptor)," PLAYSTATION_LAYOUT
    "000000004c050000e60c000000000000,PS5 Controller," PLAYSTATION_LAYOUT
    "000000004c050000f20d000000000000,PS5 Controller (Edge)," PLAYSTATION_LAYOUT
    "000000007e0500000920000000000000,Nintendo Switch Pro Controller," SWITCH_PRO_LAYOUT
    // In X-input mode an 8BitDo pad shows as an Xbox 360 pad, in Switch
    // mode as a Pro Controller.
    "00000000c82d00000000000000000000,8BitDo pad," EIGHTBITDO_LAYOUT
    // By the names the drivers and SDL give, for when the GUID is unknown.
    "00000000000000000000000000000000,Microsoft X-Box 360 pad," XBOX_LAYOUT
    "00000000000000000000000000000000,Xbox 360 Controller," XBOX_LAYOUT
    "00000000000000000000000000000000,Microsoft X-Box One pad," XBOX_LAYOUT
    "00000000000000000000000000000000,Microsoft X-Box One S pad," XBOX_LAYOUT
    "00000000000000000000000000000000,Xbox One Controller," XBOX_LAYOUT
    "00000000000000000000000000000000,Microsoft Xbox Series S|X Controller," XBOX_LAYOUT
    "00000000000000000000000000000000,Xbox Series X Controller," XBOX_LAYOUT
    "00000000000000000000000000000000,Generic X-Box pad," XBOX_LAYOUT
    "00000000000000000000000000000000,Logitech Gamepad F310," XBOX_LAYOUT
    "00000000000000000000000000000000,Logitech Gamepad F710," XBOX_LAYOUT
    "00000000000000000000000000000000,Xbox 360 Wireless Receiver," XBOX_WIRELESS_LAYOUT
    "00000000000000000000000000000000,Sony PLAYSTATION(R)3 Controller," PS3_LAYOUT
    "00000000000000000000000000000000,PS3 Controller," PS3_LAYOUT
    "00000000000000000000000000000000,Sony Interactive Entertainment Wireless Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,Sony Computer Entertainment Wireless Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,Wireless Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,PS4 Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,Sony Interactive Entertainment DualSense Wireless Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,DualSense Wireless Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,PS5 Controller," PLAYSTATION_LAYOUT
    "00000000000000000000000000000000,Nintendo Switch Pro Controller," SWITCH_PRO_LAYOUT
    "00000000000000000000000000000000,Pro Controller," SWITCH_PRO_LAYOUT
    "00000000000000000000000000000000,8BitDo SN30 Pro," EIGHTBITDO_LAYOUT
    "00000000000000000000000000000000,8BitDo SN30 Pro+," EIGHTBITDO_LAYOUT
    "00000000000000000000000000000000,8BitDo Pro 2," EIGHTBITDO_LAYOUT;
constexpr const char* PLATFORM = "Linux";
#elif defined(__EMSCRIPTEN__)
// In a browser every pad the browser knows comes in its standard layout
// (the Gamepad API's "standard" mapping), under this name (web/platform.cpp).
constexpr char BUILT_IN[] =
    "00000000000000000000000000000000,Browser standard gamepad,a:b0,b:b1,back:b8,start:b9,righttrigger:b7,"
    "dpup:b12,dpdown:b13,dpleft:b14,dpright:b15,leftx:a0,lefty:a1\n";
constexpr const char* PLATFORM = "Emscripten";
#else
constexpr char BUILT_IN[] = "";
#if defined(_WIN32)
constexpr const char* PLATFORM = "Windows";
#elif defined(__APPLE__)
constexpr const char* PLATFORM = "Mac OS X";
#else
constexpr const char* PLATFORM = "";
#endif
#endif

// A pad with no mapping: its raw numbers read as an Xbox pad's.
constexpr char FALLBACK_LAYOUT[] =
    "a:b0,b:b1,back:b6,start:b7,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1";

// ---------------------------------------------------------------------------
// Mapping lines.

struct Span {
    const char* begin;
    const char* end;
    bool empty() const { return begin >= end; }
    size_t size() const { return static_cast<size_t>(end - begin); }
};

Span trim(Span s) {
    while (s.begin < s.end && std::isspace(static_cast<unsigned char>(*s.begin))) ++s.begin;
    while (s.end > s.begin && std::isspace(static_cast<unsigned char>(s.end[-1]))) --s.end;
    return s;
}

bool equal_nocase(Span s, const char* text) {
    for (const char* p = s.begin; p < s.end; ++p, ++text) {
        if (*text == '\0') return false;
        if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*text)))
            return false;
    }
    return *text == '\0';
}

// The next comma-separated field of rest; rest moves past it.
Span next_field(Span& rest) {
    const char* comma = static_cast<const char*>(std::memchr(rest.begin, ',', rest.size()));
    const Span field{rest.begin, comma != nullptr ? comma : rest.end};
    rest.begin = comma != nullptr ? comma + 1 : rest.end;
    return field;
}

using Guid = std::array<uint8_t, 16>;

bool parse_guid(Span s, Guid& guid) {
    if (s.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        const int hi = hex_digit(s.begin[2 * i]);
        const int lo = hex_digit(s.begin[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        guid[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The GUID in eight 16-bit groups: bus, name checksum, vendor, 0, product,
// 0, version, driver.
int guid_group(const Guid& g, int k) { return g[2 * k] | g[2 * k + 1] << 8; }

bool guid_matches(const Guid& line, const Guid& pad) {
    bool keyed = false;
    for (int k = 0; k < 8; ++k) {
        if (k == 1 || guid_group(line, k) == 0) continue;
        if (guid_group(line, k) != guid_group(pad, k)) return false;
        keyed = true;
    }
    return keyed;
}

// A line written for another system is not for this one.
bool platform_fits(Span elements) {
    while (!elements.empty()) {
        const Span element = trim(next_field(elements));
        constexpr char KEY[] = "platform:";
        constexpr size_t KEY_SIZE = sizeof KEY - 1;
        if (element.size() >= KEY_SIZE && std::strncmp(element.begin, KEY, KEY_SIZE) == 0)
            return equal_nocase(trim(Span{element.begin + KEY_SIZE, element.end}), PLATFORM);
    }
    return true;
}

// What a lookup looks for, and the first lines found by GUID and by name.
struct Search {
    const char* name;
    const Guid* guid;  // null when unknown
    bool by_guid;
    bool by_name;
    char guid_line[PAD_LINE_MAX];
    char name_line[PAD_LINE_MAX];
};

void keep(char (&into)[PAD_LINE_MAX], Span line) {
    std::memcpy(into, line.begin, line.size());
    into[line.size()] = '\0';
}

void consider(Search& search, Span line) {
    line = trim(line);
    if (line.empty() || *line.begin == '#' || line.size() >= PAD_LINE_MAX) return;
    if (search.by_guid) return;  // nothing can beat it
    Span rest = line;
    Guid guid;
    if (!parse_guid(trim(next_field(rest)), guid)) return;
    const Span name = trim(next_field(rest));
    if (!platform_fits(rest)) return;
    if (search.guid != nullptr && guid_matches(guid, *search.guid)) {
        keep(search.guid_line, line);
        search.by_guid = true;
    } else if (!search.by_name && search.name != nullptr && equal_nocase(name, search.name)) {
        keep(search.name_line, line);
        search.by_name = true;
    }
}

void consider_text(Search& search, const char* text) {
    if (text == nullptr) return;
    Span rest{text, text + std::strlen(text)};
    while (!rest.empty()) {
        const char* newline = static_cast<const char*>(std::memchr(rest.begin, '\n', rest.size()));
        consider(search, Span{rest.begin, newline != nullptr ? newline : rest.end});
        rest.begin = newline != nullptr ? newline + 1 : rest.end;
    }
}

// Read through a fixed buffer, without the C library's buffered streams: a
// pad is looked up during a frame, and frames do not allocate.
void consider_file(Search& search, const char* path) {
    if (path == nullptr || *path == '\0') return;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "volley: pad mappings not read from %s: %s\n", path, std::strerror(errno));
        return;
    }
    static char chunk[4096];
    static char line[PAD_LINE_MAX];
    size_t length = 0;
    bool too_long = false;
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                if (!too_long) consider(search, Span{line, line + length});
                length = 0;
                too_long = false;
            } else if (length < sizeof line) {
                line[length++] = chunk[i];
            } else {
                too_long = true;
            }
        }
    }
    if (!too_long) consider(search, Span{line, line + length});
    close(fd);
}

// The line found, a GUID match before a name match; false when none was.
bool take(const Search& search, char (&line)[PAD_LINE_MAX]) {
    if (search.by_guid || search.by_name) {
        std::memcpy(line, search.by_guid ? search.guid_line : search.name_line, sizeof line);
        return true;
    }
    line[0] = '\0';
    return false;
}

// ---------------------------------------------------------------------------
// Layouts: what each of a pad's inputs drives.

enum Target : uint8_t {
    SOUTH,
    EAST,
    BACK,
    START,
    RIGHT_TRIGGER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    LEFT_X,
    LEFT_Y,
    TARGETS
};

constexpr const char* TARGET_NAMES[TARGETS] = {"a",      "b",      "back",    "start", "righttrigger", "dpup",
                                               "dpdown", "dpleft", "dpright", "leftx", "lefty"};

bool is_stick_axis(int target) { return target == LEFT_X || target == LEFT_Y; }

enum class Source : uint8_t { button, hat, axis };

struct Binding {
    uint8_t target;
    int8_t out_half;  // a stick axis: +1 or -1 drives that half only, 0 all of it
    Source source;
    uint8_t index;
    uint8_t hat_mask;
    int8_t in_half;  // an axis: +1 or -1 reads that half only, 0 all of it
    bool inverted;
    bool pressed;
    int value;  // last reading: a whole axis -32768..32767, anything else 0..32767
};

struct Layout {
    std::array<Binding, MAX_BINDINGS> bindings;
    int count;
};

bool read_number(const char*& p, const char* end, int& value) {
    value = 0;
    const char* start = p;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p)) && p - start < 4) value = value * 10 + (*p++ - '0');
    return p > start;
}

// "b3", "h0.4", "a2", "+a5", "-a1", "a3~".
bool parse_source(Span s, Binding& binding) {
    binding.in_half = 0;
    binding.inverted = false;
    if (!s.empty() && (*s.begin == '+' || *s.begin == '-')) binding.in_half = *s.begin++ == '+' ? 1 : -1;
    if (!s.empty() && s.end[-1] == '~') {
        binding.inverted = true;
        --s.end;
    }
    if (s.empty()) return false;
    const char kind = *s.begin++;
    int index = 0;
    if (!read_number(s.begin, s.end, index) || index > 255) return false;
    binding.index = static_cast<uint8_t>(index);
    binding.hat_mask = 0;
    switch (kind) {
    case 'b': binding.source = Source::button; break;
    case 'a': binding.source = Source::axis; break;
    case 'h': {
        int mask = 0;
        if (s.empty() || *s.begin++ != '.' || !read_number(s.begin, s.end, mask) || mask < 1 || mask > 15) return false;
        binding.source = Source::hat;
        binding.hat_mask = static_cast<uint8_t>(mask);
        break;
    }
    default: return false;
    }
    if (binding.source != Source::axis && (binding.in_half != 0 || binding.inverted)) return false;
    return s.empty();
}

// Keys the game does not use (x, guide, lefttrigger, platform, ...) are
// passed over; a key it uses with an input it cannot read is reported.
void parse_elements(Span elements, Span line_name, Layout& layout) {
    layout.count = 0;
    while (!elements.empty()) {
        const Span element = trim(next_field(elements));
        if (element.empty()) continue;
        const char* colon = static_cast<const char*>(std::memchr(element.begin, ':', element.size()));
        Span key{element.begin, colon != nullptr ? colon : element.end};
        int8_t out_half = 0;
        if (!key.empty() && (*key.begin == '+' || *key.begin == '-')) out_half = *key.begin++ == '+' ? 1 : -1;
        int target = 0;
        while (target < TARGETS && !equal_nocase(key, TARGET_NAMES[target])) ++target;
        if (target == TARGETS) continue;
        Binding binding{};
        const bool readable = colon != nullptr && (out_half == 0 || is_stick_axis(target)) &&
                              parse_source(trim(Span{colon + 1, element.end}), binding);
        if (!readable || layout.count == MAX_BINDINGS) {
            std::fprintf(stderr, "volley: pad mapping \"%.*s\": \"%.*s\" %s, left out\n",
                         static_cast<int>(line_name.size()), line_name.begin, static_cast<int>(element.size()),
                         element.begin, readable ? "is one too many" : "is not understood");
            continue;
        }
        binding.target = static_cast<uint8_t>(target);
        binding.out_half = out_half;
        layout.bindings[layout.count++] = binding;
    }
}

// A mapping line: GUID, name, then the elements.
void parse_line(const char* line, Layout& layout) {
    Span rest{line, line + std::strlen(line)};
    next_field(rest);
    const Span name = trim(next_field(rest));
    parse_elements(rest, name, layout);
}

// ---------------------------------------------------------------------------
// Pads.

enum class PadKind : uint8_t { unknown, console, desktop };

struct PadState {
    PadKind kind;
    Layout layout;
    bool fire, fast, back, start;  // as last sent
    int axis_x;                    // -1, 0, 1 after the dead zone
    int axis_y;
    int held;  // stick position last reported as pressed, -1 none
};

std::array<PadState, MAX_PADS> pads;
std::array<SDL_Event, 16> pending;  // one SDL event gives at most eight
int pending_first = 0;
int pending_count = 0;

void clear_pads() {
    for (PadState& pad : pads) {
        pad = PadState{};
        pad.kind = PadKind::unknown;
        pad.held = -1;
    }
}

struct PadsInit {
    PadsInit() { clear_pads(); }
} pads_init;

void push_pending(const SDL_Event& event) {
    if (pending_count >= static_cast<int>(pending.size())) return;
    pending[(pending_first + pending_count) % pending.size()] = event;
    ++pending_count;
}

void push_button(bool down, Uint8 which, int button) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = which;
    event.jbutton.button = static_cast<Uint8>(button);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    push_pending(event);
}

void push_pause_key(bool down) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_PAUSE;
    event.key.keysym.mod = KMOD_NONE;
    push_pending(event);
}

bool name_says_console(const char* name) {
    if (name == nullptr) return false;
    const char* wanted = "gp2x";
    const size_t n = std::strlen(name);
    for (size_t i = 0; i + 4 <= n; ++i) {
        size_t k = 0;
        while (k < 4 && std::tolower(static_cast<unsigned char>(name[i + k])) == wanted[k]) ++k;
        if (k == 4) return true;
    }
    return false;
}

#ifdef VOLLEY_ASK_SDL2
// SDL 1.2 has no call for a joystick's GUID. Under sdl12-compat, SDL 2 is
// loaded in the process and the 1.2 list was taken from its list, in the
// same order, when the joystick subsystem started; while the two still agree
// (same count, same name) SDL 2 is asked.
struct Sdl2Guid {
    Uint8 data[16];
};

bool guid_from_sdl2(int index, const char* name, Guid& guid) {
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) return false;
    const auto count = reinterpret_cast<int (*)()>(dlsym(lib, "SDL_NumJoysticks"));
    const auto name_of = reinterpret_cast<const char* (*)(int)>(dlsym(lib, "SDL_JoystickNameForIndex"));
    const auto guid_of = reinterpret_cast<Sdl2Guid (*)(int)>(dlsym(lib, "SDL_JoystickGetDeviceGUID"));
    bool found = false;
    if (count != nullptr && name_of != nullptr && guid_of != nullptr && count() == SDL_NumJoysticks()) {
        const char* name2 = name_of(index);
        if (name2 != nullptr && name != nullptr && std::strcmp(name2, name) == 0) {
            const Sdl2Guid g = guid_of(index);
            std::memcpy(guid.data(), g.data, guid.size());
            for (uint8_t byte : guid) found = found || byte != 0;
        }
    }
    dlclose(lib);
    return found;
}
#else
bool guid_from_sdl2(int, const char*, Guid&) { return false; }
#endif

void print_guid(char (&text)[33], const Guid& guid) {
    constexpr char DIGITS[] = "0123456789abcdef";
    for (size_t i = 0; i < guid.size(); ++i) {
        text[2 * i] = DIGITS[guid[i] >> 4];
        text[2 * i + 1] = DIGITS[guid[i] & 15];
    }
    text[32] = '\0';
}

// A listed joystick's kind and layout, told once on standard error so that a
// player sees which layout a pad got and what to write for one that has none.
PadKind classify_listed(int which) {
    PadState& pad = pads[which];
    const char* name = SDL_JoystickName(which);
    if (name_says_console(name)) {
        std::fprintf(stderr, "volley: pad %d \"%s\": the console's own buttons\n", which, name);
        return PadKind::console;
    }
    Guid guid;
    char guid_text[33] = "unknown";
    const bool has_guid = guid_from_sdl2(which, name, guid);
    if (has_guid) print_guid(guid_text, guid);
    static char line[PAD_LINE_MAX];
    const PadMappingOrigin origin = find_pad_mapping(name, has_guid ? guid_text : nullptr, line);
    if (origin != PadMappingOrigin::none) {
        parse_line(line, pad.layout);
        Span rest{line, line + std::strlen(line)};
        next_field(rest);
        const Span line_name = trim(next_field(rest));
        std::fprintf(stderr, "volley: pad %d \"%s\" (GUID %s): %s mapping \"%.*s\"\n", which, name ? name : "",
                     guid_text, origin == PadMappingOrigin::player ? "the player's" : "built-in",
                     static_cast<int>(line_name.size()), line_name.begin);
        return PadKind::desktop;
    }
    // The loops open joystick 0 and never close it; opening again only hands
    // back the same device.
    SDL_Joystick* stick = SDL_JoystickOpen(which);
    if (stick == nullptr) return PadKind::console;
    if (SDL_JoystickNumAxes(stick) <= 0 && SDL_JoystickNumHats(stick) <= 0) {
        std::fprintf(stderr, "volley: pad %d \"%s\": no axes nor hats, taken as the console's own buttons\n", which,
                     name ? name : "");
        return PadKind::console;
    }
    parse_elements(Span{FALLBACK_LAYOUT, FALLBACK_LAYOUT + sizeof FALLBACK_LAYOUT - 1}, Span{}, pad.layout);
    std::fprintf(stderr,
                 "volley: pad %d \"%s\" (GUID %s): no mapping known, buttons read as an Xbox pad's "
                 "(SDL_GAMECONTROLLERCONFIG can map it)\n",
                 which, name ? name : "", guid_text);
    return PadKind::desktop;
}

PadKind pad_kind(int which) {
    PadState& pad = pads[which];
    if (pad.kind != PadKind::unknown) return pad.kind;
    if (which >= SDL_NumJoysticks()) return PadKind::console;  // nothing to ask
    pad.kind = classify_listed(which);
    return pad.kind;
}

// ---------------------------------------------------------------------------
// Translation.

constexpr int POSITION[3][3] = {
    {1, 0, 7},   // up row: up-left, up, up-right
    {2, -1, 6},  // middle: left, centre, right
    {3, 4, 5},   // down row
};

int position_of(int dx, int dy) { return POSITION[dy + 1][dx + 1]; }

int axis_direction(int old, int value) {
    if (value >= AXIS_PRESS) return 1;
    if (value <= -AXIS_PRESS) return -1;
    if (old > 0 && value > AXIS_RELEASE) return 1;
    if (old < 0 && value < -AXIS_RELEASE) return -1;
    return 0;
}

// How far a binding's input is pushed, 0..32767; a whole axis counts from
// its negative end, as a trigger rests there.
int pressure(const Binding& b) {
    if (b.source == Source::axis && b.in_half == 0) return (b.value + 32768) / 2;
    return b.value;
}

// The binding's new reading when the event is from its input.
bool read_input(const Binding& b, const SDL_Event& event, int& value) {
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (b.source != Source::button || b.index != event.jbutton.button) return false;
        value = event.type == SDL_JOYBUTTONDOWN ? 32767 : 0;
        return true;
    case SDL_JOYHATMOTION:
        if (b.source != Source::hat || b.index != event.jhat.hat) return false;
        value = (event.jhat.value & b.hat_mask) != 0 ? 32767 : 0;
        return true;
    case SDL_JOYAXISMOTION: {
        if (b.source != Source::axis || b.index != event.jaxis.axis) return false;
        int v = event.jaxis.value;
        if (b.inverted) v = ~v;  // -32768..32767 onto 32767..-32768
        if (b.in_half > 0) v = v > 0 ? v : 0;
        if (b.in_half < 0) v = v < 0 ? ~v : 0;
        value = v;
        return true;
    }
    default: return false;
    }
}

int clamp_axis(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

void update_stick(Uint8 which, int dpad_x, int dpad_y) {
    PadState& pad = pads[which];
    const int dpad = position_of(dpad_x, dpad_y);
    const int now = dpad >= 0 ? dpad : position_of(pad.axis_x, pad.axis_y);
    if (now == pad.held) return;
    if (pad.held >= 0) push_button(false, which, pad.held);
    if (now >= 0) push_button(true, which, now);
    pad.held = now;
}

void translate_mapped(Uint8 which, const SDL_Event& event) {
    PadState& pad = pads[which];
    bool touched = false;
    for (int i = 0; i < pad.layout.count; ++i) {
        Binding& b = pad.layout.bindings[i];
        int value;
        if (!read_input(b, event, value)) continue;
        b.value = value;
        const int p = pressure(b);
        b.pressed = p >= AXIS_PRESS || (b.pressed && p > AXIS_RELEASE);
        touched = true;
    }
    if (!touched) return;

    bool held[TARGETS] = {};
    int stick[2] = {0, 0};
    for (int i = 0; i < pad.layout.count; ++i) {
        const Binding& b = pad.layout.bindings[i];
        if (!is_stick_axis(b.target)) {
            held[b.target] = held[b.target] || b.pressed;
        } else if (b.out_half != 0) {
            stick[b.target - LEFT_X] += b.out_half * pressure(b);
        } else {
            stick[b.target - LEFT_X] += b.value;
        }
    }

    const bool fire = held[SOUTH] || held[RIGHT_TRIGGER];
    if (fire != pad.fire) push_button(fire, which, BUTTON_FIRE);
    if (held[EAST] != pad.fast) push_button(held[EAST], which, BUTTON_FAST);
    if (held[BACK] != pad.back) {
        push_button(held[BACK], which, BUTTON_QUIT);
        push_button(held[BACK], which, BUTTON_MENU_QUIT);
    }
    if (held[START] != pad.start) push_pause_key(held[START]);
    // A handheld has no window to close and no keyboard: Select and Start
    // together end the game as a closed window does, from any screen.
    if (held[BACK] && held[START] && !(pad.back && pad.start)) {
        SDL_Event close;
        std::memset(&close, 0, sizeof close);
        close.type = SDL_QUIT;
        push_pending(close);
    }
    pad.fire = fire;
    pad.fast = held[EAST];
    pad.back = held[BACK];
    pad.start = held[START];

    pad.axis_x = axis_direction(pad.axis_x, clamp_axis(stick[0]));
    pad.axis_y = axis_direction(pad.axis_y, clamp_axis(stick[1]));
    update_stick(which, held[DPAD_RIGHT] - held[DPAD_LEFT], held[DPAD_DOWN] - held[DPAD_UP]);
}

void translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYHATMOTION:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION: {
        // All three start with type and which.
        const Uint8 which = event.jhat.which;
        if (which >= MAX_PADS) {
            push_pending(event);
            return;
        }
        if (pad_kind(which) == PadKind::console) {
            if (which < SDL_NumJoysticks()) {
                push_pending(event);
                return;
            }
            // Not listed, but it moves: a desktop pad of unknown layout.
            PadState& pad = pads[which];
            pad.kind = PadKind::desktop;
            parse_elements(Span{FALLBACK_LAYOUT, FALLBACK_LAYOUT + sizeof FALLBACK_LAYOUT - 1}, Span{}, pad.layout);
        }
        translate_mapped(which, event);
        return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const Uint8 which = event.jbutton.which;
        if (which >= MAX_PADS || pad_kind(which) == PadKind::console) {
            push_pending(event);
            return;
        }
        translate_mapped(which, event);
        return;
    }
    default: push_pending(event); return;
    }
}

}  // namespace

PadMappingOrigin find_pad_mapping(const char* name, const char* guid_text, char (&line)[PAD_LINE_MAX]) {
    Guid guid;
    const bool has_guid = guid_text != nullptr && parse_guid(Span{guid_text, guid_text + std::strlen(guid_text)}, guid);
    static Search search;
    search.name = name;
    search.guid = has_guid ? &guid : nullptr;
    search.by_guid = search.by_name = false;
    consider_text(search, std::getenv("SDL_GAMECONTROLLERCONFIG"));
    consider_file(search, std::getenv("SDL_GAMECONTROLLERCONFIG_FILE"));
    if (take(search, line)) return PadMappingOrigin::player;
    consider_text(search, BUILT_IN);
    return take(search, line) ? PadMappingOrigin::built_in : PadMappingOrigin::none;
}

int poll_event(SDL_Event* event) {
    // A stop signal closes the window, whichever loop is running.
    if (take_stop_request()) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
    if (event == nullptr) return pending_count > 0 ? 1 : SDL_PollEvent(nullptr);
    while (pending_count == 0) {
        SDL_Event raw;
        if (!SDL_PollEvent(&raw)) return 0;
        if (!desktop_key_filter(raw)) continue;
        translate(raw);
    }
    *event = pending[pending_first];
    pending_first = (pending_first + 1) % static_cast<int>(pending.size());
    --pending_count;
    return 1;
}

void reset_pad_state() {
    clear_pads();
    pending_first = 0;
    pending_count = 0;
}
