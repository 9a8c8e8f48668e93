// SPDX-License-Identifier: MIT
#include "frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <SDL_gfxPrimitives.h>

namespace {

uint32_t term(Fixed a, Fixed b) { return static_cast<uint32_t>(fixmul(a, b)); }

// The play loops' camera (projection, then the move to the screen centre)
// has zeros and ones in most places. For such a camera the product keeps
// only the terms that are not exactly 0 or exactly the other factor, with
// the same result as the full product.
struct Camera {
    const Matrix& m;
    bool sparse;
    explicit Camera(const Matrix& camera)
        : m(camera),
          sparse(camera.m[0][0] == FIXED_ONE && camera.m[0][1] == 0 && camera.m[0][2] == 0 && camera.m[0][3] == 0 &&
                 camera.m[1][0] == 0 && camera.m[1][1] == FIXED_ONE && camera.m[1][2] == 0 && camera.m[1][3] == 0 &&
                 camera.m[2][2] == FIXED_ONE && camera.m[3][2] == 0) {}

    void apply(const Point& q, Point& r) const {
        if (!sparse) {
            apply_mp(m, q, r);
            return;
        }
        const auto wx = q.w == FIXED_ONE ? static_cast<uint32_t>(m.m[3][0]) : term(q.w, m.m[3][0]);
        const auto wy = q.w == FIXED_ONE ? static_cast<uint32_t>(m.m[3][1]) : term(q.w, m.m[3][1]);
        const auto ww = q.w == FIXED_ONE ? static_cast<uint32_t>(m.m[3][3]) : term(q.w, m.m[3][3]);
        r.x = static_cast<Fixed>(static_cast<uint32_t>(q.x) + term(q.z, m.m[2][0]) + wx);
        r.y = static_cast<Fixed>(static_cast<uint32_t>(q.y) + term(q.z, m.m[2][1]) + wy);
        r.w = static_cast<Fixed>(term(q.z, m.m[2][3]) + ww);
        r.z = q.z;
    }
};

// Perspective divide as apply_w does it, each quotient computed once.
// False when a quotient does not fit 32 bits: it would wrap and put the end
// (or its depth) somewhere it is not, so such a segment is better left out.
// The end keeps the wrapped values either way, as apply_w leaves them.
bool divide(Point& p) {
    if (p.w == 0) {
        apply_w(p);  // (1, 1, 1)
        return true;
    }
    const int64_t w = p.w;
    const int64_t qx = static_cast<int64_t>(p.x) * 65536 / w;
    const int64_t qy = static_cast<int64_t>(p.y) * 65536 / w;
    const int64_t qz = static_cast<int64_t>(p.z) * 65536 / w;
    p.x = static_cast<Fixed>(qx);
    p.y = static_cast<Fixed>(qy);
    p.z = static_cast<Fixed>(qz);
    p.w = FIXED_ONE;
    return qx == p.x && qy == p.y && qz == p.z;
}

// One end of a segment after both products and the divide.
struct End {
    Point r;      // projected: screen x and y, depth z
    Fixed depth;  // z before the divide, for the fade
    bool fits;    // the divide kept every quotient
    bool ahead;   // in front of the eye: a divisor of 0 or below would mirror it
};

// A sprite's matrix almost always moves, turns and scales without
// projecting; it is tested once per drawing.
struct Placement {
    const Matrix& m;
    bool affine;
    explicit Placement(const Matrix& matrix) : m(matrix), affine(is_affine(matrix)) {}
    void apply(const Point& p, Point& q) const {
        if (affine)
            apply_mp_affine(m, p, q);
        else
            apply_mp(m, p, q);
    }
};

void project_end(const Placement& m, const Camera& camera, const Point& p, End& e) {
    Point q;
    m.apply(p, q);
    camera.apply(q, e.r);
    e.depth = e.r.z;
    e.ahead = e.r.w > 0;
    e.fits = divide(e.r);
}

bool drawable(const End& e1, const End& e2) {
    return e1.ahead && e2.ahead && e1.fits && e2.fits && depth_visible(e1.r.z) && depth_visible(e2.r.z);
}

void draw_line(SDL_Surface* surface, const End& e1, const End& e2, Uint8 level_rgb, Uint8 alpha) {
    aalineRGBA(surface, static_cast<Sint16>(e1.r.x >> 16), static_cast<Sint16>(e1.r.y >> 16),
               static_cast<Sint16>(e2.r.x >> 16), static_cast<Sint16>(e2.r.y >> 16), level_rgb, level_rgb, level_rgb,
               alpha);
}

// Ends already projected in this drawing, and the screen box over them.
// A shape at rest lists each corner once for every line that meets it (a
// cube: 24 ends, 8 corners), and an equal point always projects to the same
// end, so each corner is projected, and widens the box, once. Lines flying
// apart share no ends: when the first lookups find nothing the cache steps
// aside.
class EndCache {
public:
    Point lo{EMPTY_BOX_MIN, EMPTY_BOX_MIN, EMPTY_BOX_MIN, 0};
    Point hi{EMPTY_BOX_MAX, EMPTY_BOX_MAX, EMPTY_BOX_MAX, 0};

    EndCache(const Placement& m, const Camera& camera) : m_(m), camera_(camera) {}

    const End& get(const Point& p) {
        if (bypass_) return project(p, scratch_);
        uint32_t h = (static_cast<uint32_t>(p.x) * 0x9e3779b1u ^ static_cast<uint32_t>(p.y) * 0x85ebca77u ^
                      static_cast<uint32_t>(p.z) * 0xc2b2ae3du ^ static_cast<uint32_t>(p.w)) >>
                     (32 - BITS);
        for (;;) {
            Slot& slot = slots_[h];
            if (!used_[h]) {
                used_[h] = 1;
                slot.source = p;
                // Full enough, or nothing shared so far: project directly.
                if (++misses_ == LIMIT || (misses_ == TRIAL && !hit_)) bypass_ = true;
                return project(p, slot.end);
            }
            if (std::memcmp(&slot.source, &p, sizeof(Point)) == 0) {
                hit_ = true;
                return slot.end;
            }
            h = (h + 1) & (SIZE - 1);
        }
    }

private:
    const End& project(const Point& p, End& e) {
        project_end(m_, camera_, p, e);
        lo.x = std::min(lo.x, e.r.x);
        lo.y = std::min(lo.y, e.r.y);
        lo.z = std::min(lo.z, e.r.z);
        hi.x = std::max(hi.x, e.r.x);
        hi.y = std::max(hi.y, e.r.y);
        hi.z = std::max(hi.z, e.r.z);
        return e;
    }

    static constexpr int BITS = 6;
    static constexpr int SIZE = 1 << BITS;
    static constexpr int LIMIT = SIZE * 3 / 4;
    static constexpr int TRIAL = 8;
    struct Slot {
        Point source;
        End end;
    };
    const Placement& m_;
    const Camera& camera_;
    Slot slots_[SIZE];
    uint8_t used_[SIZE] = {};
    int misses_ = 0;
    bool hit_ = false;
    bool bypass_ = false;
    End scratch_;
};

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
        // advance_compound leaves the figures applied to the advanced
        // chains, which is all apply_compound would redo.
        if (i == 0) apply_compound(comp);
        Frame& f = frames[i];
        if (f.points) {
            int64_t k = 0;
            for (int32_t j = 0; j < comp.nmodels; ++j) {
                const Figure& fig = comp.figures[j];
                // The transformed figure can only lack lines its model has
                // when an allocation failed; such lines are left out.
                const int32_t nl =
                    comp.models[j].figure.nlines < fig.nlines ? comp.models[j].figure.nlines : fig.nlines;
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
    if (!surface || !frame.points) return;
    const Camera cam(camera);
    const Placement place(m);
    for (int32_t i = 0; i < frame.nlines; ++i) {
        End e1, e2;
        project_end(place, cam, frame.points[2 * i], e1);
        project_end(place, cam, frame.points[2 * i + 1], e2);
        if (drawable(e1, e2)) draw_line(surface, e1, e2, 255, 255);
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

void draw_frame_fade_z(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame, Point& bbox_min,
                       Point& bbox_max, Fixed near_depth, Fixed far_depth) {
    const int32_t n = frame.points ? frame.nlines : 0;
    const Camera cam(camera);
    const Placement place(m);
    EndCache ends(place, cam);
    for (int32_t i = 0; i < n; ++i) {
        // Copied: once the cache steps aside both ends come from one scratch place.
        const End e1 = ends.get(frame.points[2 * i]);
        const End& e2 = ends.get(frame.points[2 * i + 1]);
        if (surface && drawable(e1, e2)) {
            const uint8_t level = fade_level(e1.depth, e2.depth, near_depth, far_depth);
            draw_line(surface, e1, e2, level, level);
        }
    }
    bbox_min.x = ends.lo.x;
    bbox_min.y = ends.lo.y;
    bbox_min.z = ends.lo.z;
    bbox_max.x = ends.hi.x;
    bbox_max.y = ends.hi.y;
    bbox_max.z = ends.hi.z;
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
