#include "frames.h"

#include <SDL_gfxPrimitives.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace {

// Projected depths a segment may have at both ends to be drawn: in front of
// the eye and nearer than 1000.0.
constexpr Fixed MAX_DRAW_DEPTH = 65535999;

// True when the perspective divide of p gives the true quotient in every
// coordinate. A quotient beyond 32 bits would wrap and put the end (or its
// depth) somewhere it is not, so such a segment is better left out.
bool divide_fits(const Point& p) {
    if (p.w == 0) return true;  // apply_w makes it (1, 1, 1)
    for (Fixed v : {p.x, p.y, p.z}) {
        const int64_t q = static_cast<int64_t>(v) * 65536 / static_cast<int64_t>(p.w);
        if (q < INT32_MIN || q > INT32_MAX) return false;
    }
    return true;
}

bool depth_visible(Fixed z) { return z > 0 && z <= MAX_DRAW_DEPTH; }

struct Segment {
    Point r1, r2;
    bool drawable;
};

// The two matrices are applied one after the other, never pre-multiplied,
// so every segment gets exactly the rounding of two point products.
void transform_segment(const Matrix& m, const Matrix& camera, const Point& p1, const Point& p2, Segment& s) {
    Point q1, q2;
    apply_mp(m, p1, q1);
    apply_mp(m, p2, q2);
    apply_mp(camera, q1, s.r1);
    apply_mp(camera, q2, s.r2);
}

void project_segment(Segment& s) {
    const bool fits = divide_fits(s.r1) && divide_fits(s.r2);
    apply_w(s.r1);
    apply_w(s.r2);
    s.drawable = fits && depth_visible(s.r1.z) && depth_visible(s.r2.z);
}

void draw_segment(SDL_Surface* surface, const Segment& s, Uint8 level_rgb, Uint8 alpha) {
    if (!surface) return;
    aalineRGBA(surface, static_cast<Sint16>(s.r1.x >> 16), static_cast<Sint16>(s.r1.y >> 16),
               static_cast<Sint16>(s.r2.x >> 16), static_cast<Sint16>(s.r2.y >> 16), level_rgb, level_rgb, level_rgb,
               alpha);
}

Fixed min3(Fixed a, Fixed b, Fixed c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
Fixed max3(Fixed a, Fixed b, Fixed c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

}  // namespace

void render_compound(Compound& comp, Frame* frames, int n) {
    int64_t total = 0;
    for (int32_t j = 0; j < comp.nmodels; ++j) total += comp.models[j].figure.nlines;
    if (n <= 0) return;
    if (total < 0 || total > INT32_MAX / 2) total = 0;
    for (int i = 0; i < n; ++i) {
        frames[i].nlines = static_cast<int32_t>(total);
        frames[i].points = static_cast<Point*>(std::malloc(static_cast<size_t>(2 * total) * sizeof(Point)));
        if (!frames[i].points) frames[i].nlines = 0;
    }
    for (int i = 0; i < n; ++i) {
        apply_compound(comp);
        Frame& f = frames[i];
        if (f.points) {
            int64_t k = 0;
            for (int32_t j = 0; j < comp.nmodels; ++j) {
                const Figure& fig = comp.figures[j];
                // The transformed figure can only lack lines its model has
                // when an allocation failed; such lines are left out.
                const int32_t nl = comp.models[j].figure.nlines < fig.nlines ? comp.models[j].figure.nlines
                                                                             : fig.nlines;
                for (int32_t l = 0; l < nl && k + 1 < 2 * total; ++l) {
                    f.points[k] = *fig.lines[l].from;
                    f.points[k + 1] = *fig.lines[l].to;
                    k += 2;
                }
            }
            f.nlines = static_cast<int32_t>(k / 2);
        }
        advance_compound(comp);
    }
}

int frame_size(const Frame& frame) {
    return static_cast<int>(static_cast<uint32_t>(frame.nlines) * static_cast<uint32_t>(2 * sizeof(Point)));
}

void free_frame(Frame& frame) {
    std::free(frame.points);
    frame.points = nullptr;
    frame.nlines = 0;
}

void draw_frame(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame) {
    if (!frame.points) return;
    for (int32_t i = 0; i < frame.nlines; ++i) {
        Segment s;
        transform_segment(m, camera, frame.points[2 * i], frame.points[2 * i + 1], s);
        project_segment(s);
        if (s.drawable) draw_segment(surface, s, 255, 255);
    }
}

uint8_t fade_level(Fixed z1, Fixed z2, Fixed near_depth, Fixed far_depth) {
    // A level that sets no fade depths has near == far: nothing to fade over,
    // so every line keeps its full level.
    if (near_depth == far_depth) return 255;
    const Fixed mid = fixadd(z1, z2) / 2;
    const Fixed d = fixsub(mid, near_depth);
    if (d <= 0) return 255;
    const Fixed span = fixsub(far_depth, near_depth);
    const Fixed e = d < span ? d : span;
    const Fixed t = fixdiv(e, span);
    const int64_t h = (static_cast<int64_t>(t) * 16711680) >> 32;
    return static_cast<uint8_t>(255 - h);
}

void draw_frame_fade_z(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame,
                       Point& bbox_min, Point& bbox_max, Fixed near_depth, Fixed far_depth) {
    Point lo{EMPTY_BOX_MIN, EMPTY_BOX_MIN, EMPTY_BOX_MIN, 0};
    Point hi{EMPTY_BOX_MAX, EMPTY_BOX_MAX, EMPTY_BOX_MAX, 0};
    const int32_t n = frame.points ? frame.nlines : 0;
    for (int32_t i = 0; i < n; ++i) {
        Segment s;
        transform_segment(m, camera, frame.points[2 * i], frame.points[2 * i + 1], s);
        const uint8_t level = fade_level(s.r1.z, s.r2.z, near_depth, far_depth);
        project_segment(s);
        lo.x = min3(lo.x, s.r1.x, s.r2.x);
        lo.y = min3(lo.y, s.r1.y, s.r2.y);
        lo.z = min3(lo.z, s.r1.z, s.r2.z);
        hi.x = max3(hi.x, s.r1.x, s.r2.x);
        hi.y = max3(hi.y, s.r1.y, s.r2.y);
        hi.z = max3(hi.z, s.r1.z, s.r2.z);
        if (s.drawable) draw_segment(surface, s, level, level);
    }
    bbox_min.x = lo.x;
    bbox_min.y = lo.y;
    bbox_min.z = lo.z;
    bbox_max.x = hi.x;
    bbox_max.y = hi.y;
    bbox_max.z = hi.z;
}

int64_t clock_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void frame_rate_start(FrameRate& fr) {
    fr.start = clock_us();
    fr.last_report = clock_us();
}

void frame_rate_report(FrameRate& fr, uint32_t count) {
    if (clock_us() - fr.last_report <= 999999) return;
    const int64_t t1 = clock_us();
    const int64_t t2 = clock_us();
    const int64_t secs = (t1 - fr.start) / 1000000;
    const float rate = static_cast<float>(count) / (static_cast<float>(t2 - fr.start) / 1000000.0f);
    std::printf("%lu frames in %li secs = %ffps\n", static_cast<unsigned long>(count), static_cast<long>(secs),
                static_cast<double>(rate));
    std::fflush(nullptr);
    fr.last_report = clock_us();
}
