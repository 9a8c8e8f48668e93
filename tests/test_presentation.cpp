// SPDX-License-Identifier: MIT
// The renderer chosen where the user has not chosen one, and the video
// drivers that show nothing.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "desktop/presentation.h"

namespace {

TEST(Presentation, SoftwareOnlyForAnUnscaledWindow) {
    struct Case {
        const char* scaling;
        const char* expected;
    };
    // A null expectation means no driver is named and the choice is left to SDL. Unset, empty and
    // unreadable scalings count as unscaled, while "1.01" is already enough to count as scaled.
    const Case cases[] = {
        {nullptr, "software"}, {"", "software"}, {"1", "software"}, {"1.0", "software"},
        {"junk", "software"},  {"3", nullptr},   {"2.5", nullptr},  {"1.01", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaling != nullptr ? c.scaling : "(unset)");
        const char* got = default_render_driver(c.scaling);
        if (c.expected == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.expected);
    }
}

// A driver that shows nothing is no display, unless the player asked for one.
TEST(Presentation, UnseenDriversCountOnlyWhenNotAskedFor) {
    struct Case {
        const char* driver;
        const char* requested;
        bool unseen;
    };
    // The match ignores case, as "Offscreen" shows. An empty request counts as none, but a request
    // that names a driver clears the result even when the driver in use is another one, as with
    // "offscreen" against "dummy".
    const Case cases[] = {
        {"offscreen", nullptr, true}, {"offscreen", "", true},       {"dummy", nullptr, true},
        {"Offscreen", nullptr, true}, {"offscreen", "dummy", false}, {"dummy", "dummy", false},
        {"x11", nullptr, false},      {"wayland", nullptr, false},   {"kmsdrm", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.driver << " " << (c.requested ? c.requested : "(unset)"));
        EXPECT_EQ(video_driver_unseen(c.driver, c.requested), c.unseen);
    }
}

// The variables of the environment this test changes, put back afterwards.
class PresentationChoice : public testing::Test {
protected:
    // The value is copied because later setenv calls may change or free what getenv points to.
    // nullopt keeps an unset variable apart from an empty one.
    static std::optional<std::string> saved(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    void TearDown() override {
        put("SDL_RENDER_DRIVER", driver);
        put("SDL12COMPAT_WINDOW_SCALING", scaling);
    }
    // Both values are read while the fixture is constructed, so before the test body changes them;
    // TearDown then puts them back even after a failed assertion.
    std::optional<std::string> driver = saved("SDL_RENDER_DRIVER");
    std::optional<std::string> scaling = saved("SDL12COMPAT_WINDOW_SCALING");
};

// With the scaling unset the default would be "software", so finding "opengles2" shows that the
// user's value was kept.
TEST_F(PresentationChoice, TheUsersRendererWins) {
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    setenv("SDL_RENDER_DRIVER", "opengles2", 1);
    choose_presentation();
    EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "opengles2");
}

TEST_F(PresentationChoice, TheDefaultIsSetOnlyWhereItDiffersFromSdls) {
    unsetenv("SDL_RENDER_DRIVER");
    setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);
    choose_presentation();
    EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "software");

    // The first choice left "software" in the variable, which would now pass for the user's own
    // choice, so it is cleared again.
    unsetenv("SDL_RENDER_DRIVER");
    setenv("SDL12COMPAT_WINDOW_SCALING", "3", 1);
    choose_presentation();
    EXPECT_EQ(std::getenv("SDL_RENDER_DRIVER"), nullptr);
}

}  // namespace
