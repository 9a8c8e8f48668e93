// SPDX-License-Identifier: MIT
// Input mapping of the level loop and the desktop gamepad translation.
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "support_events.h"

namespace {

// Positions are 16.16 fixed point, so 131072 is 2.0 pixels a frame and the fast step 4.0.
constexpr Fixed S = 131072;  // normal step
constexpr Fixed F = 262144;  // fast step

// Builds a button event as SDL would deliver it, with the state field agreeing with the type;
// drain() checks that same agreement on what comes back.
SDL_Event joy(Uint8 type, int button, int which = 0) {
    SDL_Event e{};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.which = static_cast<Uint8>(which);
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}
SDL_Event jdown(int button, int which = 0) { return joy(SDL_JOYBUTTONDOWN, button, which); }
SDL_Event jup(int button, int which = 0) { return joy(SDL_JOYBUTTONUP, button, which); }

// The state process_event changes through references. It starts at rest, at normal speed, and
// carries over from one event to the next.
struct Control {
    Point velocity{0, 0, 0, 0};
    Fixed speed = S;
    uint8_t fire = 0;
    uint8_t quit = 0;
};

// The events are applied in order to a new Control, and the other fields are what must hold after
// the last one.
struct MappingCase {
    const char* name;
    std::vector<SDL_Event> events;
    Fixed vx, vy, speed;
    int fire, quit;
};

// A stick release stops the motion only if it fits the current direction. In the roll from up to
// left, the release of 0 comes while moving up-left and the release of 1 while moving left, so
// both are ignored and the velocity ends at (-S, 0). Speed and fire are single values shared by
// key and button: letting go of either one ends the effect even if the other is still held. A
// change of speed also rescales a motion under way, so z turns -S into -F.
TEST(Input, ProcessEventSequences) {
    // clang-format off
    const std::vector<MappingCase> cases = {
        {"stick rolls from up to up-right", {jdown(0), jdown(7), jup(0)}, S, -S, S, 0, 0},
        {"diagonal released while moving diagonally stops", {jdown(7), jup(7)}, 0, 0, S, 0, 0},
        {"straight released while moving diagonally", {jdown(7), jup(0)}, S, -S, S, 0, 0},
        {"roll up, up-left, left", {jdown(0), jdown(1), jup(0), jdown(2), jup(1)}, -S, 0, S, 0, 0},
        {"left released while moving up-left", {jdown(1), jup(2)}, -S, -S, S, 0, 0},
        {"down released while moving down", {jdown(4), jup(4)}, 0, 0, S, 0, 0},
        {"right released while moving right", {jdown(6), jup(6)}, 0, 0, S, 0, 0},
        {"diagonal released while moving straight", {jdown(3), jdown(2), jup(3)}, -S, 0, S, 0, 0},
        {"every stick position", {jdown(5)}, S, S, S, 0, 0},
        {"stick overrides a held arrow", {key_down(SDLK_LEFT), jdown(0)}, 0, -S, S, 0, 0},
        {"arrow released after the stick took over", {key_down(SDLK_LEFT), jdown(0), key_up(SDLK_LEFT)}, 0, -S, S, 0, 0},
        {"arrows set one axis each", {key_down(SDLK_UP), key_down(SDLK_RIGHT)}, S, -S, S, 0, 0},
        {"arrow release stops its axis only", {key_down(SDLK_UP), key_down(SDLK_RIGHT), key_up(SDLK_DOWN)},
         S, 0, S, 0, 0},
        {"z while moving left", {key_down(SDLK_LEFT), key_down(SDLK_z)}, -F, 0, F, 0, 0},
        {"z released while moving left", {key_down(SDLK_LEFT), key_down(SDLK_z), key_up(SDLK_z)}, -S, 0, S, 0, 0},
        {"z at rest, then moving", {key_down(SDLK_z), key_down(SDLK_RIGHT)}, F, 0, F, 0, 0},
        {"z held, button 11 released", {key_down(SDLK_z), jdown(11), jup(11), key_down(SDLK_DOWN)}, 0, S, S, 0, 0},
        {"button 11 held, z released", {jdown(11), jdown(3), key_down(SDLK_z), key_up(SDLK_z)}, -S, S, S, 0, 0},
        {"fast stick", {jdown(11), jdown(3)}, -F, F, F, 0, 0},
        {"a held, button 12 released", {key_down(SDLK_a), jdown(12), jup(12)}, 0, 0, S, 0, 0},
        {"button 12 held, a released", {jdown(12), key_up(SDLK_a)}, 0, 0, S, 0, 0},
        {"fire", {key_down(SDLK_a)}, 0, 0, S, 1, 0},
        {"escape released", {key_down(SDLK_ESCAPE), key_up(SDLK_ESCAPE)}, 0, 0, S, 0, 1},
        {"q released", {key_down(SDLK_q), key_up(SDLK_q)}, 0, 0, S, 0, 1},
        {"button 8 released", {jdown(8), jup(8)}, 0, 0, S, 0, 1},
        {"window close does nothing here", {quit_event()}, 0, 0, S, 0, 0},
        {"other buttons and keys do nothing",
         {jdown(6), jdown(9), jdown(10), jdown(13), jdown(14), jup(9), key_down(SDLK_SPACE)},
         S, 0, S, 0, 0},
    };
    // clang-format on
    for (const MappingCase& c : cases) {
        // A new Control for each case keeps speed, fire and quit from leaking into the next.
        Control s;
        for (const SDL_Event& e : c.events) process_event(e, s.velocity, s.speed, s.fire, s.quit);
        EXPECT_EQ(s.velocity.x, c.vx) << c.name;
        EXPECT_EQ(s.velocity.y, c.vy) << c.name;
        EXPECT_EQ(s.speed, c.speed) << c.name;
        EXPECT_EQ(s.fire, c.fire) << c.name;
        EXPECT_EQ(s.quit, c.quit) << c.name;
    }
}

// A level can go on handling events after the one that quits, so neither the release of a quit key
// nor any other input here may reset the flag.
TEST(Input, QuitFlagIsNeverCleared) {
    Control s;
    s.quit = 1;
    for (const SDL_Event& e : {key_up(SDLK_ESCAPE), key_up(SDLK_q), jup(8), key_down(SDLK_a), jdown(0), quit_event()})
        process_event(e, s.velocity, s.speed, s.fire, s.quit);
    EXPECT_EQ(s.quit, 1);
}

// ---------------------------------------------------------------------------
// poll_event: pushed events come back translated.

class PadTranslation : public ::testing::Test {
protected:
    // SDL 1.2 starts its event queue with the video subsystem, so pushing and polling need this
    // even though nothing is drawn. It runs once for the whole suite.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    // Empties the queue with SDL's own poll, so leftovers bypass the translation, then forgets the
    // pads. The translation remembers each device between calls, outside this fixture, and a pad
    // seen in one test would change the next.
    void SetUp() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        reset_pad_state();
    }

    // Takes a copy because SDL_PushEvent wants a pointer to a non-const event; SDL copies it into
    // the queue. In SDL 1.2 the call returns 0 on success.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
    // value is the hat's whole position, not a change; index selects the hat on the device.
    static void hat(Uint8 value, int which = 0, int index = 0) {
        SDL_Event e{};
        e.type = SDL_JOYHATMOTION;
        e.jhat.type = SDL_JOYHATMOTION;
        e.jhat.which = static_cast<Uint8>(which);
        e.jhat.hat = static_cast<Uint8>(index);
        e.jhat.value = value;
        push(e);
    }
    // Axis 0 is horizontal and axis 1 vertical, with negative values for left and up.
    static void axis(int index, Sint16 value, int which = 0) {
        SDL_Event e{};
        e.type = SDL_JOYAXISMOTION;
        e.jaxis.type = SDL_JOYAXISMOTION;
        e.jaxis.which = static_cast<Uint8>(which);
        e.jaxis.axis = static_cast<Uint8>(index);
        e.jaxis.value = value;
        push(e);
    }
    // What poll_event delivers, as "+n" (press of button n), "-n" (release),
    // "+pause" / "-pause" (the Pause key) or "t<type>" for other events.
    static std::string drain() {
        std::string out;
        SDL_Event e;
        // Polls until nothing is left, since one raw event can come out as two, such as a release
        // and a press, or as none.
        while (poll_event(&e)) {
            if (!out.empty()) out += ' ';
            if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) {
                const bool down = e.type == SDL_JOYBUTTONDOWN;
                EXPECT_EQ(e.jbutton.state, down ? SDL_PRESSED : SDL_RELEASED);
                out += (down ? "+" : "-") + std::to_string(e.jbutton.button);
                // The device is shown only when it is not 0, so most expected strings stay short:
                // "+2@1" is button 2 pressed on device 1.
                if (e.jbutton.which != 0) out += "@" + std::to_string(e.jbutton.which);
            } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_PAUSE) {
                out += e.type == SDL_KEYDOWN ? "+pause" : "-pause";
            } else {
                out += "t" + std::to_string(e.type);
            }
        }
        return out;
    }
};

TEST_F(PadTranslation, OtherEventsAndConsoleButtonsPassUnchanged) {
    push(key_down(SDLK_a));
    push(quit_event());
    // Device 0 has sent no hat or axis event since the reset, so its button 0 is the console
    // stick's up and not a pad's A.
    push(jdown(0));
    push(jup(0));
    push(jdown(12));
    // In SDL 1.2 a key press is type 2 and the quit event type 12.
    EXPECT_EQ(drain(), "t2 t12 +0 -0 +12");
    // drain() prints only the type of a key event, so the key itself is checked separately here.
    SDL_Event e{};
    push(key_down(SDLK_z));
    ASSERT_EQ(poll_event(&e), 1);
    EXPECT_EQ(e.key.keysym.sym, SDLK_z);
    EXPECT_EQ(poll_event(&e), 0);
}

// The stick buttons run counter-clockwise from 0 at up: 1 up-left, 2 left, 3 down-left, 4 down, 5
// down-right, 6 right, 7 up-right. The steps share one device state, so their order matters. A
// repeated position yields nothing, a change yields the old release before the new press, and the
// contradictory up with down counts as centred.
TEST_F(PadTranslation, HatBecomesStickButtons) {
    struct Step {
        Uint8 value;
        const char* expected;
    };
    const Step steps[] = {
        {SDL_HAT_UP, "+0"},          {SDL_HAT_RIGHTUP, "-0 +7"},   {SDL_HAT_RIGHT, "-7 +6"},
        {SDL_HAT_RIGHT, ""},         {SDL_HAT_RIGHTDOWN, "-6 +5"}, {SDL_HAT_DOWN, "-5 +4"},
        {SDL_HAT_LEFTDOWN, "-4 +3"}, {SDL_HAT_LEFT, "-3 +2"},      {SDL_HAT_LEFTUP, "-2 +1"},
        {SDL_HAT_CENTERED, "-1"},    {SDL_HAT_CENTERED, ""},       {SDL_HAT_UP | SDL_HAT_DOWN, ""},
    };
    for (const Step& s : steps) {
        hat(s.value);
        EXPECT_EQ(drain(), s.expected) << "hat value " << int(s.value);
    }
    hat(SDL_HAT_UP, 0, 1);  // a second hat is not the stick
    EXPECT_EQ(drain(), "");
}

// An axis comes out of the dead zone at 16000 and is back inside at 12000; in between it keeps its
// state. So 13000 holds the right position after 16000 but does not bring it back after 12000.
// Each axis is judged apart: with the horizontal one still resting at 13000, full up gives "+0"
// and not "+7". The value -32768 matters because its magnitude does not fit in a Sint16.
TEST_F(PadTranslation, LeftStickWithDeadZoneAndHysteresis) {
    struct Step {
        int axis;
        Sint16 value;
        const char* expected;
    };
    const Step steps[] = {
        {0, 15999, ""},                          // inside the dead zone
        {0, 16000, "+6"},                        // out: right
        {0, 13000, ""},                          // wobbling near the edge does not chatter
        {0, 17000, ""},       {0, 12000, "-6"},  // well inside again
        {0, 13000, ""},                          // not far enough to come out
        {1, -32768, "+0"},                       // up
        {0, -20000, "-0 +1"}, {1, 0, "-1 +2"},     {1, 30000, "-2 +3"},
        {0, 0, "-3 +4"},      {0, 20000, "-4 +5"}, {2, -32768, ""},  // a trigger resting at its end is no stick
        {3, 32767, ""},       {1, 0, "-5 +6"},     {0, 0, "-6"},
    };
    for (const Step& s : steps) {
        axis(s.axis, s.value);
        EXPECT_EQ(drain(), s.expected) << "axis " << s.axis << " value " << s.value;
    }
}

TEST_F(PadTranslation, HatWinsOverTheStickWhileOffCentre) {
    axis(0, 30000);
    EXPECT_EQ(drain(), "+6");
    hat(SDL_HAT_UP);
    EXPECT_EQ(drain(), "-6 +0");
    axis(0, 0);  // the stick lets go while the hat holds
    EXPECT_EQ(drain(), "");
    // Moves the stick down while the hat still holds up. Nothing comes out yet, but the position
    // is remembered and appears as button 4 once the hat is centred.
    axis(1, 30000);
    hat(SDL_HAT_CENTERED);
    EXPECT_EQ(drain(), "-0 +4");  // back to the stick's own position
}

TEST_F(PadTranslation, PadButtonsMapToRolesAndNeverMoveTheCrosshair) {
    // A centred hat yields no button, yet it marks device 0 as a pad. Without it, button 0 would
    // pass through as up instead of becoming fire.
    hat(SDL_HAT_CENTERED);  // a pad that has shown it has a hat
    EXPECT_EQ(drain(), "");
    struct Step {
        int button;
        const char* press;
        const char* release;
    };
    // clang-format off
    const Step steps[] = {
        {0, "+12", "-12"},  // A: fire, menu select
        {1, "+11", "-11"},  // B: fast
        {6, "+8 +14", "-8 -14"},  // Back: quits a level, the demo and a menu
        {7, "+pause", "-pause"},  // Start: pauses and resumes
        {2, "", ""},  {3, "", ""},  {4, "", ""},  {5, "", ""},
        {8, "", ""},  {9, "", ""},  {10, "", ""}, {12, "", ""},
    };
    // clang-format on
    for (const Step& s : steps) {
        // Press and release are drained separately to check each on its own. Pad buttons without a
        // role must vanish: passed unchanged, 2 to 5 would be read as stick directions.
        push(jdown(s.button));
        EXPECT_EQ(drain(), s.press) << "pad button " << s.button;
        push(jup(s.button));
        EXPECT_EQ(drain(), s.release) << "pad button " << s.button;
    }
}

TEST_F(PadTranslation, PadsAreTrackedApartAndResetForgetsThem) {
    hat(SDL_HAT_LEFT, 1);
    push(jdown(0, 1));
    push(jdown(0, 0));  // device 0 has shown no stick: passes as the console's up
    // Device 1 became a pad through its hat, so its button 0 turns into 12, while the same button
    // on device 0 is untouched.
    EXPECT_EQ(drain(), "+2@1 +12@1 +0");
    // The reset sends no release for what was held, so the next drain shows just the new press,
    // and device 1 counts as a console stick again.
    reset_pad_state();
    push(jdown(0, 1));
    EXPECT_EQ(drain(), "+0@1");
}

// Runs both stages together: hat events become stick buttons in poll_event, and process_event
// turns those into velocity. Since the old release arrives before the new press, the press has the
// last word.
TEST_F(PadTranslation, RollingTheHatKeepsTheCrosshairMoving) {
    Control s;
    // Captures the control by reference, so each step continues from the velocity the one before
    // left.
    auto feed = [&s] {
        SDL_Event e;
        while (poll_event(&e)) process_event(e, s.velocity, s.speed, s.fire, s.quit);
    };
    hat(SDL_HAT_UP);
    feed();
    EXPECT_EQ(s.velocity.y, -S);
    hat(SDL_HAT_RIGHTUP);
    feed();
    // The hat's move gives "-0 +7", and the press of 7 sets both axes at once.
    EXPECT_EQ(s.velocity.x, S);
    EXPECT_EQ(s.velocity.y, -S);
    hat(SDL_HAT_RIGHT);
    feed();
    EXPECT_EQ(s.velocity.x, S);
    EXPECT_EQ(s.velocity.y, 0);
    hat(SDL_HAT_LEFT);  // straight across: the old release must not stop the new move
    feed();
    EXPECT_EQ(s.velocity.x, -S);
    hat(SDL_HAT_CENTERED);
    feed();
    EXPECT_EQ(s.velocity.x, 0);
    EXPECT_EQ(s.velocity.y, 0);
}

TEST(WindowClose, FlagIsNotedAndCleared) {
    // The flag is global, so it is cleared first, whatever ran before, and again at the end for
    // the tests that follow.
    clear_window_close();
    EXPECT_FALSE(window_close_requested());
    note_window_close();
    EXPECT_TRUE(window_close_requested());
    clear_window_close();
    EXPECT_FALSE(window_close_requested());
}

}  // namespace
