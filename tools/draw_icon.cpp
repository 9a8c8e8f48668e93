// SPDX-License-Identifier: MIT
// draw_icon: the game's icon, drawn from one of its own shapes.
//
// Usage: draw_icon SHAPE_FILE OUT.svg
//   Reads the figure file with the game's reader, turns and places it with
//   the game's matrices, projects it through the play camera and fades its
//   lines with depth as a level does; then frames it with the green lock
//   marker over its screen box and the crosshair, on the black of the
//   screen. Writes the picture as SVG (the PNG sizes are made from it; see
//   scripts/make_icons.sh). Exit status 0, or 1 with a message on standard
//   error.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/config.h"
#include "console/figures.h"
#include "console/frames.h"
#include "console/level.h"
#include "console/matrix.h"

namespace {

// The view: a three-quarter look from above and to the left, at a depth
// where the shape spans about two thirds of the icon.
constexpr Fixed TURN_X = 61440;  // 0.9375 turn: nose a little down
constexpr Fixed TURN_Y = 8192;   // 0.125 turn
constexpr Fixed TURN_Z = 1536;
constexpr Fixed SIZE = 30 * FIXED_ONE;
constexpr Fixed DEPTH = 140 * FIXED_ONE;
constexpr Fixed NEAR_FADE = 110 * FIXED_ONE;
constexpr Fixed FAR_FADE = 230 * FIXED_ONE;

// The icon shows a square of the game's screen around the shape's screen
// box, the box filling FILL of it.
constexpr double ICON = 256.0;  // SVG units across
constexpr double FILL = 0.7;
constexpr double STROKE = 7.0;

struct End {
    double x, y;  // game screen pixels
    Fixed depth;  // z before the divide
};

End project(const Matrix& model, const Matrix& camera, const Point& p) {
    Point placed, seen;
    apply_mp(model, p, placed);
    apply_mp(camera, placed, seen);
    const Fixed depth = seen.z;
    apply_w(seen);
    return {seen.x / 65536.0, seen.y / 65536.0, depth};
}

// From the game's screen to the icon: the box centre goes to the icon's.
struct Crop {
    double cx, cy, scale;
    double x(double game_x) const { return ICON / 2 + (game_x - cx) * scale; }
    double y(double game_y) const { return ICON / 2 + (game_y - cy) * scale; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_icon SHAPE_FILE OUT.svg\n");
        return 1;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "draw_icon: cannot open %s\n", argv[1]);
        return 1;
    }
    Figure figure{};
    const int read = parse_figure(figure, in);
    std::fclose(in);
    if (read != 0 || figure.nlines == 0) {
        std::fprintf(stderr, "draw_icon: %s has no lines to draw\n", argv[1]);
        free_figure(figure);
        return 1;
    }

    Matrix turn, size, away, turned, model, camera;
    rotate(TURN_X, TURN_Y, TURN_Z, 0, turn);
    scale(SIZE, SIZE, SIZE, 0, size);
    translate(0, 0, DEPTH, 0, away);
    apply_mm(size, turn, turned);
    apply_mm(turned, away, model);
    play_camera(camera);

    struct Segment {
        End a, b;
        int grey;
    };
    std::vector<Segment> segments;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int32_t i = 0; i < figure.nlines; ++i) {
        const End a = project(model, camera, *figure.lines[i].from);
        const End b = project(model, camera, *figure.lines[i].to);
        segments.push_back({a, b, fade_level(a.depth, b.depth, NEAR_FADE, FAR_FADE)});
        for (const End& e : {a, b}) {
            x0 = std::min(x0, e.x);
            y0 = std::min(y0, e.y);
            x1 = std::max(x1, e.x);
            y1 = std::max(y1, e.y);
        }
    }
    free_figure(figure);
    // Far lines first, so that near ones cross over them.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& l, const Segment& r) { return l.grey < r.grey; });

    const Crop crop{(x0 + x1) / 2, (y0 + y1) / 2, ICON * FILL / std::max(x1 - x0, y1 - y0)};

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "draw_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!-- written by tools/draw_icon from %s -->\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                 "<rect x=\"4\" y=\"4\" width=\"248\" height=\"248\" rx=\"36\" fill=\"#000000\"/>\n"
                 "<g fill=\"none\" stroke-linecap=\"round\" stroke-width=\"%.1f\">\n",
                 argv[1], STROKE);
    for (const Segment& s : segments)
        std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#%02x%02x%02x\"/>\n",
                     crop.x(s.a.x), crop.y(s.a.y), crop.x(s.b.x), crop.y(s.b.y), s.grey, s.grey, s.grey);
    // The lock marker on the screen box, as the level draws it.
    std::fprintf(out, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" stroke=\"#00aa00\"/>\n", crop.x(x0),
                 crop.y(y0), (x1 - x0) * crop.scale, (y1 - y0) * crop.scale);
    // The crosshair on the box's centre: two brackets and the small ring.
    const auto at = [&](double game_px) { return ICON / 2 + game_px * crop.scale; };
    std::fprintf(out,
                 "<path d=\"M%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f M%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f\" "
                 "stroke=\"#00ff00\" stroke-linejoin=\"round\"/>\n",
                 at(-10), at(-12), at(-12), at(-10), at(-12), at(10), at(-10), at(12), at(10), at(-12), at(12), at(-10),
                 at(12), at(10), at(10), at(12));
    std::fprintf(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" stroke=\"#00ff00\"/>\n", at(0), at(0),
                 2.0 * crop.scale);
    std::fprintf(out, "</g>\n</svg>\n");
    const bool ok = std::fclose(out) == 0;
    if (!ok) std::fprintf(stderr, "draw_icon: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
