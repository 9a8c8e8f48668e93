// SPDX-License-Identifier: MIT
// Desktop pads of every layout, as real listed joysticks: SDL 2 virtual pads
// with the names and vendor and product ids of real ones.
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "count_allocations.h"
#include "desktop/pad_mapping.h"
#include "player/front_kit.h"
#include "player/input_kind.h"
#include "player/pause_screen.h"
#include "support.h"
#include "virtual_pads.h"

namespace {

// One physical control and the raw input it gives.
struct Control {
    enum Kind { none, button, hat, axis } kind = none;
    int index = 0;
    int on = 0;   // button: 1; hat: the direction's bit; axis: the value pushed
    int off = 0;  // axis: the value at rest
};

Control button(int index) { return {Control::button, index, 1, 0}; }
Control hat_bit(int bit) { return {Control::hat, 0, bit, 0}; }
Control axis(int index, int on, int off) { return {Control::axis, index, on, off}; }

class Pads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        release_virtual_pads();
        SDL_Quit();
    }
    void TearDown() override {
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
        detach_virtual_pads();
        restart_joysticks();
        drain_events();
        reset_pad_state();
    }

    // SDL 1.2 lists joysticks when its joystick subsystem starts.
    static void restart_joysticks() {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }

    // Attaches the pads, lists and opens them in SDL 1.2 as the loops do,
    // and starts from no pad known.
    void attach(std::initializer_list<VirtualPadSpec> specs) {
        for (const VirtualPadSpec& spec : specs) ASSERT_GE(attach_virtual_pad(spec), 0) << virtual_pad_error();
        restart_joysticks();
        ASSERT_EQ(SDL_NumJoysticks(), static_cast<int>(specs.size()));
        for (int i = 0; i < SDL_NumJoysticks(); ++i) ASSERT_NE(SDL_JoystickOpen(i), nullptr);
        // SDL 2 takes an axis's first value for its resting place and
        // reports no motion then; a real pad tells its axes when it is
        // opened. Centre them, past the game.
        int pad = 0;
        for (const VirtualPadSpec& spec : specs) {
            for (int a = 0; a < spec.axes; ++a) ASSERT_TRUE(set_virtual_axis(pad, a, 0));
            ++pad;
        }
        drain_events();
        reset_pad_state();
        hats.assign(specs.size(), 0);
    }

    // Sets a control of a pad and returns what poll_event then delivers.
    std::string set(int pad, const Control& c, bool pushed) {
        bool ok = true;
        switch (c.kind) {
        case Control::none: return "";
        case Control::button: ok = set_virtual_button(pad, c.index, pushed); break;
        case Control::axis: ok = set_virtual_axis(pad, c.index, static_cast<int16_t>(pushed ? c.on : c.off)); break;
        case Control::hat:
            hats[pad] = pushed ? hats[pad] | c.on : hats[pad] & ~c.on;
            ok = set_virtual_hat(pad, c.index, static_cast<uint8_t>(hats[pad]));
            break;
        }
        EXPECT_TRUE(ok) << virtual_pad_error();
        return drain();
    }
    std::string press(const Control& c, int pad = 0) { return set(pad, c, true); }
    std::string release(const Control& c, int pad = 0) { return set(pad, c, false); }

    // "+n" / "-n" a press or release of the console's button n, "+pause" /
    // "-pause" the Pause key, "h<hat>=<value>", "a<axis>=<value>", or
    // "t<type>"; "@p" marks events of pad p other than 0.
    static std::string drain() {
        std::string out;
        SDL_Event e;
        while (poll_event(&e)) {
            if (!out.empty()) out += ' ';
            int which = 0;
            if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) {
                out += (e.type == SDL_JOYBUTTONDOWN ? "+" : "-") + std::to_string(e.jbutton.button);
                which = e.jbutton.which;
            } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_PAUSE) {
                out += e.type == SDL_KEYDOWN ? "+pause" : "-pause";
            } else if (e.type == SDL_JOYHATMOTION) {
                out += "h" + std::to_string(e.jhat.hat) + "=" + std::to_string(e.jhat.value);
                which = e.jhat.which;
            } else if (e.type == SDL_JOYAXISMOTION) {
                out += "a" + std::to_string(e.jaxis.axis) + "=" + std::to_string(e.jaxis.value);
                which = e.jaxis.which;
            } else {
                out += "t" + std::to_string(e.type);
            }
            if (which != 0) out += "@" + std::to_string(which);
        }
        return out;
    }

    std::vector<int> hats;
};

// ---------------------------------------------------------------------------
// Every layout gives the same game inputs.

struct Layout {
    const char* what;
    VirtualPadSpec pad;
    const char* player_mapping;  // SDL_GAMECONTROLLERCONFIG, or null
    Control south, east, back, start, trigger;
    Control up, right, down, left;  // of the d-pad
    Control stick_x, stick_up;
};

const Control HAT_UP = hat_bit(SDL_HAT_UP);
const Control HAT_RIGHT = hat_bit(SDL_HAT_RIGHT);
const Control HAT_DOWN = hat_bit(SDL_HAT_DOWN);
const Control HAT_LEFT = hat_bit(SDL_HAT_LEFT);
const Control TRIGGER_A5 = axis(5, 32767, -32768);
const Control STICK_X = axis(0, 30000, 0);
const Control STICK_UP = axis(1, -30000, 0);

// clang-format off
const Layout LAYOUTS[] = {
    {"Xbox 360 pad", {"Xbox 360 Controller", 0x045e, 0x028e, 6, 11, 1}, nullptr,
     button(0), button(1), button(6), button(7), TRIGGER_A5, HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"PlayStation 4 pad", {"Sony Interactive Entertainment Wireless Controller", 0x054c, 0x05c4, 6, 13, 1}, nullptr,
     button(0), button(1), button(8), button(9), TRIGGER_A5, HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"PlayStation 5 pad known by its ids only", {"Gamepad", 0x054c, 0x0ce6, 6, 13, 1}, nullptr,
     button(0), button(1), button(8), button(9), TRIGGER_A5, HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"PlayStation 3 pad known by its name only", {"Sony PLAYSTATION(R)3 Controller", 0, 0, 6, 17, 0}, nullptr,
     button(0), button(1), button(8), button(9), TRIGGER_A5, button(13), button(16), button(14), button(15), STICK_X, STICK_UP},
    {"Switch Pro Controller", {"Nintendo Switch Pro Controller", 0x057e, 0x2009, 4, 14, 1}, nullptr,
     button(0), button(1), button(9), button(10), button(8), HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"8BitDo pad in D-input mode", {"8BitDo Pro 2", 0x2dc8, 0x6006, 6, 15, 1}, nullptr,
     button(1), button(0), button(10), button(11), button(9), HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"unknown pad: raw numbers read as an Xbox pad's", {"Acme Pad", 0x1234, 0x5678, 6, 12, 1}, nullptr,
     button(0), button(1), button(6), button(7), Control{}, HAT_UP, HAT_RIGHT, HAT_DOWN, HAT_LEFT, STICK_X, STICK_UP},
    {"unknown pad with the player's mapping", {"Odd Pad", 0x4321, 0x8765, 8, 10, 0},
     "ff000000214300006587000000000000,Odd Pad,a:b5,b:b2,x:b4,back:b0,start:b3,righttrigger:+a6,"
     "dpup:-a5,dpdown:+a5,dpleft:-a4,dpright:+a4,leftx:a2,lefty:a3~,rightx:a0",
     button(5), button(2), button(0), button(3), axis(6, 32767, 0), axis(5, -32768, 0), axis(4, 32767, 0),
     axis(5, 32767, 0), axis(4, -32768, 0), axis(2, 30000, 0), axis(3, 30000, 0)},
};
// clang-format on

TEST_F(Pads, EveryLayoutGivesTheSameGameInputs) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.what);
        if (l.player_mapping != nullptr) setenv("SDL_GAMECONTROLLERCONFIG", l.player_mapping, 1);
        attach({l.pad});

        EXPECT_EQ(press(l.south), "+12");
        EXPECT_EQ(release(l.south), "-12");
        EXPECT_EQ(press(l.east), "+11");
        EXPECT_EQ(release(l.east), "-11");
        EXPECT_EQ(press(l.back), "+8 +14");
        EXPECT_EQ(release(l.back), "-8 -14");
        EXPECT_EQ(press(l.start), "+pause");
        EXPECT_EQ(release(l.start), "-pause");
        if (l.trigger.kind != Control::none) {
            EXPECT_EQ(press(l.trigger), "+12");
            EXPECT_EQ(release(l.trigger), "-12");
            // Fire is held while either holds it.
            EXPECT_EQ(press(l.south), "+12");
            EXPECT_EQ(press(l.trigger), "");
            EXPECT_EQ(release(l.south), "");
            EXPECT_EQ(release(l.trigger), "-12");
        }

        EXPECT_EQ(press(l.up), "+0");
        EXPECT_EQ(press(l.right), "-0 +7");
        EXPECT_EQ(release(l.up), "-7 +6");
        EXPECT_EQ(release(l.right), "-6");
        EXPECT_EQ(press(l.down), "+4");
        EXPECT_EQ(press(l.left), "-4 +3");
        EXPECT_EQ(release(l.down), "-3 +2");
        EXPECT_EQ(release(l.left), "-2");
        EXPECT_EQ(press(l.stick_x), "+6");
        EXPECT_EQ(press(l.stick_up), "-6 +7");
        EXPECT_EQ(release(l.stick_x), "-7 +0");
        EXPECT_EQ(release(l.stick_up), "-0");

        // Every other button and axis does nothing: on a PlayStation pad
        // buttons 6 and 7 are the triggers, which must not quit.
        std::set<std::pair<int, int>> used;
        for (const Control& c :
             {l.south, l.east, l.back, l.start, l.trigger, l.up, l.right, l.down, l.left, l.stick_x, l.stick_up})
            used.insert({c.kind, c.index});
        for (int b = 0; b < l.pad.buttons; ++b) {
            if (used.count({Control::button, b}) != 0) continue;
            EXPECT_EQ(press(button(b)), "") << "button " << b;
            EXPECT_EQ(release(button(b)), "") << "button " << b;
        }
        for (int a = 0; a < l.pad.axes; ++a) {
            if (used.count({Control::axis, a}) != 0) continue;
            for (int value : {32767, -32768, 0})
                EXPECT_EQ(press(axis(a, value, 0)), "") << "axis " << a << " at " << value;
        }

        TearDown();
    }
}

// The pause of the levels and the demo sees a pad's Start as its own key.
TEST_F(Pads, StartPausesAndResumes) {
    attach({{"PS4 Controller", 0x054c, 0x05c4, 6, 13, 1}});
    PauseState pause;
    pause_reset(pause);
    auto feed = [&pause](bool down) {
        ASSERT_TRUE(set_virtual_button(0, 9, down));
        SDL_Event e;
        int taken = 0;
        while (poll_event(&e)) taken += pause_event(e, pause) ? 1 : 0;
        EXPECT_EQ(taken, 1);
    };
    feed(true);
    EXPECT_TRUE(pause.paused);
    feed(false);
    EXPECT_TRUE(pause.paused);
    feed(true);
    EXPECT_FALSE(pause.paused);
    feed(false);
    EXPECT_FALSE(pause.paused);
}

// Select and Start together close the game once, whichever comes first;
// each alone does only its own job.
TEST_F(Pads, SelectAndStartTogetherCloseTheGame) {
    attach({{"Xbox 360 Controller", 0x045e, 0x028e, 6, 11, 1}});
    const std::string close = "t" + std::to_string(SDL_QUIT);
    EXPECT_EQ(press(button(6)), "+8 +14");
    EXPECT_EQ(press(button(7)), "+pause " + close);
    EXPECT_EQ(release(button(6)), "-8 -14");
    EXPECT_EQ(press(button(6)), "+8 +14 " + close);
    EXPECT_EQ(release(button(7)), "-pause");
    EXPECT_EQ(release(button(6)), "-8 -14");
    EXPECT_EQ(press(button(7)), "+pause");
    EXPECT_EQ(release(button(7)), "-pause");
}

// ---------------------------------------------------------------------------
// Which listed joystick is the console's own.

TEST_F(Pads, ConsoleJoysticksPassUnchangedAndDesktopPadsAreTranslated) {
    attach({
        {"GP2X Joystick", 0, 0, 0, 19, 0},
        {"Arcade buttons", 0x1111, 0x2222, 0, 16, 0},  // neither axes nor hats
        {"gp2x with a hat", 0, 0, 2, 19, 1},           // the name decides
        {"Acme Pad", 0x1234, 0x5678, 2, 16, 1},
    });
    struct Row {
        int pad;
        const char* buttons;  // presses and releases of 7, 8, 12, 14
        const char* hat;      // hat 0 up, then centred
    };
    const Row rows[] = {
        {0, "+7 -7 +8 -8 +12 -12 +14 -14", nullptr},
        {1, "+7@1 -7@1 +8@1 -8@1 +12@1 -12@1 +14@1 -14@1", nullptr},
        {2, "+7@2 -7@2 +8@2 -8@2 +12@2 -12@2 +14@2 -14@2", "h0=1@2 h0=0@2"},
        {3, "+pause -pause", "+0@3 -0@3"},
    };
    for (const Row& r : rows) {
        std::string got;
        for (int b : {7, 8, 12, 14}) {
            for (bool down : {true, false}) {
                const std::string s = set(r.pad, button(b), down);
                got += got.empty() || s.empty() ? s : " " + s;
            }
        }
        EXPECT_EQ(got, r.buttons) << "pad " << r.pad;
        if (r.hat != nullptr) {
            const std::string up = press(HAT_UP, r.pad);
            EXPECT_EQ(up + " " + release(HAT_UP, r.pad), r.hat) << "pad " << r.pad;
        }
    }
}

// ---------------------------------------------------------------------------
// Finding a pad's line.

// The name (second field) of a mapping line.
std::string line_name(const char* line) {
    const std::string s = line;
    const size_t a = s.find(',');
    const size_t b = s.find(',', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : s.substr(a + 1, b - a - 1);
}

TEST(PadMappingLookup, PlayerFirstGuidBeforeNameFirstLineWins) {
    TempDir dir;
    const std::string file = (dir.path / "pads.txt").string();
    struct Case {
        const char* what;
        const char* name;
        const char* guid;
        const char* config;  // SDL_GAMECONTROLLERCONFIG, or null
        const char* file;    // the text of SDL_GAMECONTROLLERCONFIG_FILE, or null
        PadMappingOrigin origin;
        const char* found;  // the line's name
    };
    const Case cases[] = {
        {"PlayStation 4 pad through the kernel driver", "PS4 Controller", "030000004c050000c405000011810000", nullptr,
         nullptr, PadMappingOrigin::built_in, "PS4 Controller"},
        {"the same pad through SDL's own driver", "PS4 Controller", "050000004c050000cc09000000016800", nullptr,
         nullptr, PadMappingOrigin::built_in, "Pad (SDL driver)"},
        {"a Nintendo pad through SDL's own driver", "Nintendo Switch Pro Controller",
         "030000007e0500000920000000006800", nullptr, nullptr, PadMappingOrigin::built_in, "Nintendo pad (SDL driver)"},
        {"8BitDo, any product", "8BitDo Zero", "05000000c82d00000660000000010000", nullptr, nullptr,
         PadMappingOrigin::built_in, "8BitDo pad"},
        {"no GUID: by name, whatever the case", "xbox 360 CONTROLLER", nullptr, nullptr, nullptr,
         PadMappingOrigin::built_in, "Xbox 360 Controller"},
        {"unknown", "Acme Pad", "03000000341200007856000000010000", nullptr, nullptr, PadMappingOrigin::none, ""},
        {"the player's line beats the built-in one", "Xbox 360 Controller", "030000005e0400008e02000014010000",
         "030000005e0400008e02000014010000,My Xbox,a:b1", nullptr, PadMappingOrigin::player, "My Xbox"},
        {"even when it names the pad only", "Xbox 360 Controller", "030000005e0400008e02000014010000",
         "00000000000000000000000000000000,Xbox 360 Controller,a:b3", nullptr, PadMappingOrigin::player,
         "Xbox 360 Controller"},
        {"a line for another system is skipped", "Xbox 360 Controller", "030000005e0400008e02000014010000",
         "030000005e0400008e02000014010000,My Xbox,a:b1,platform:Windows", nullptr, PadMappingOrigin::built_in,
         "Xbox 360 Controller"},
        {"another version of the pad is another pad", "Acme Pad", "03000000341200007856000002010000",
         "03000000341200007856000001010000,Acme v1,a:b1", nullptr, PadMappingOrigin::none, ""},
        {"the name's checksum is not compared", "Acme Pad", "0300abcd341200007856000001010000",
         "03000000341200007856000001010000,Acme v1,a:b1", nullptr, PadMappingOrigin::player, "Acme v1"},
        {"a GUID in the file beats a name in the variable", "Acme Pad", "03000000341200007856000001010000",
         "00000000000000000000000000000000,Acme Pad,a:b1", "03000000341200007856000000000000,Acme by GUID,a:b2\n",
         PadMappingOrigin::player, "Acme by GUID"},
        {"comments, blank lines, CR LF, bad GUIDs and bare names are skipped", "Acme Pad", nullptr,
         "# mine\r\n\r\nxinput,Acme Pad,a:b0\r\n0000000000000000000000000000000,Acme Pad,a:b1\r\nAcme Pad\r\n"
         "00000000000000000000000000000000,Acme Pad,a:b4\r\n",
         nullptr, PadMappingOrigin::player, "Acme Pad"},
        {"a file that is missing is left out", "PS4 Controller", nullptr, nullptr, "", PadMappingOrigin::built_in,
         "PS4 Controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.config != nullptr)
            setenv("SDL_GAMECONTROLLERCONFIG", c.config, 1);
        else
            unsetenv("SDL_GAMECONTROLLERCONFIG");
        std::filesystem::remove(file);
        if (c.file != nullptr) {
            if (*c.file != '\0') std::ofstream(file) << c.file;
            setenv("SDL_GAMECONTROLLERCONFIG_FILE", file.c_str(), 1);
        } else {
            unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
        }
        char line[PAD_LINE_MAX];
        EXPECT_EQ(find_pad_mapping(c.name, c.guid, line), c.origin);
        EXPECT_EQ(line_name(line), c.found);
        if (std::string(c.what).rfind("comments", 0) == 0) {
            EXPECT_STREQ(line, "00000000000000000000000000000000,Acme Pad,a:b4");
        }
    }
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
}

// A player's line with inputs the game cannot read keeps the rest.
TEST_F(Pads, UnreadableInputsOfALineAreLeftOut) {
    setenv("SDL_GAMECONTROLLERCONFIG",
           "00000000000000000000000000000000,Odd Pad,a:b0,b:q1,back:b2~,start:h0.0,+a:b3,righttrigger:a99999,"
           "leftx,dpup:b4x",
           1);
    attach({{"Odd Pad", 0, 0, 6, 10, 1}});
    EXPECT_EQ(press(button(0)), "+12");
    EXPECT_EQ(release(button(0)), "-12");
    for (int b : {1, 2, 3, 4}) EXPECT_EQ(press(button(b)) + release(button(b)), "") << "button " << b;
    EXPECT_EQ(press(HAT_UP) + release(HAT_UP), "");
    EXPECT_EQ(press(STICK_X) + press(TRIGGER_A5), "");
}

// A pad is looked up and translated during a frame, and frames never
// allocate.
TEST_F(Pads, LookingUpAndTranslatingAPadAllocatesNothing) {
    TempDir dir;
    const std::string file = (dir.path / "pads.txt").string();
    std::ofstream(file) << "03000000341200007856000000000000,Acme,a:b1\n";
    setenv("SDL_GAMECONTROLLERCONFIG_FILE", file.c_str(), 1);
    attach({{"PS4 Controller", 0x054c, 0x05c4, 6, 13, 1}});
    // SDL 2 keeps the entries of its event queue for reuse: fill it once,
    // past the game.
    for (int i = 0; i < 4; ++i) {
        for (bool down : {true, false}) {
            ASSERT_TRUE(set_virtual_button(0, 0, down));
            drain_events();
        }
    }

    uint64_t allocated = 0;
    std::string got;
    auto measured = [&](const Control& c, bool down) {
        const bool ok = c.kind == Control::button
                            ? set_virtual_button(0, c.index, down)
                            : set_virtual_axis(0, c.index, static_cast<int16_t>(down ? c.on : c.off));
        ASSERT_TRUE(ok);
        const uint64_t before = allocation_count();
        SDL_Event e;
        while (poll_event(&e)) got += e.type == SDL_JOYBUTTONDOWN ? "+" : e.type == SDL_JOYBUTTONUP ? "-" : "k";
        allocated += allocation_count() - before;
    };
    measured(button(9), true);  // the first event: the pad is looked up
    measured(button(9), false);
    measured(TRIGGER_A5, true);
    measured(TRIGGER_A5, false);
    measured(STICK_X, true);
    measured(STICK_X, false);
    EXPECT_EQ(got, "kk+-+-") << "the pad was translated";
    EXPECT_EQ(allocated, 0u);
}

}  // namespace

// The front end's screens are reached from a pad: Start opens the help, the
// east button the options, the d-pad's right the records (on the main menu);
// in a screen south chooses and Back leaves.
TEST_F(Pads, TheMenusScreensAreReachedFromAPad) {
    attach({{"Xbox 360 Controller", 0x045e, 0x028e, 6, 11, 1}});
    struct Step {
        bool hat;
        int input;  // a button, or the hat's value
        InputPlace where;
        FrontInput first;
    };
    const Step steps[] = {
        {false, 7, InputPlace::main_menu, FrontInput::help},
        {false, 1, InputPlace::main_menu, FrontInput::options},
        {true, SDL_HAT_RIGHT, InputPlace::main_menu, FrontInput::records},
        {true, SDL_HAT_RIGHT, InputPlace::screen, FrontInput::right},
        {false, 0, InputPlace::screen, FrontInput::select},
        {false, 6, InputPlace::screen, FrontInput::back},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(s.hat ? set_virtual_hat(0, 0, static_cast<uint8_t>(s.input))
                          : set_virtual_button(0, s.input, true));
        std::vector<FrontInput> seen;
        SDL_Event e;
        while (poll_event(&e)) {
            note_input(e);
            const FrontInput in = front_input(e, s.where);
            if (in != FrontInput::none) seen.push_back(in);
        }
        ASSERT_FALSE(seen.empty()) << "input " << s.input;
        EXPECT_EQ(seen.front(), s.first) << "input " << s.input;
        EXPECT_EQ(input_in_use(), InputKind::PAD);
        ASSERT_TRUE(s.hat ? set_virtual_hat(0, 0, SDL_HAT_CENTERED) : set_virtual_button(0, s.input, false));
        while (poll_event(&e)) {}
    }
    input_reset();
}
