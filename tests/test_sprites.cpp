// SPDX-License-Identifier: MIT
// Sprites: making, copying with shared frames, the stage chain, the one-shot
// animation, the fall towards the camera, printing and freeing.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/fixed.h"
#include "console/matrix.h"
#include "console/sprites.h"
#include "support.h"

// Huge requests must come back as null (not abort, not be reserved lazily) so
// that the allocation failures can be reached.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }

namespace {

// Takes the point by value and hands that copy to apply_mp as both source and destination, so the
// caller's point stays as it was.
Point through(const Matrix& m, Point p) {
    apply_mp(m, p, p);
    return p;
}

// Whether a request of this size fails here; the failure tests need it to.
bool allocation_fails(std::size_t bytes) {
    // The volatile size keeps the compiler from working out the answer or dropping the malloc and
    // free pair, whose result is otherwise unused. Without it the check could report success for a
    // request that was never made.
    volatile std::size_t size = bytes;
    void* p = std::malloc(size);
    std::free(p);
    return p == nullptr;
}

// Each test gets a freshly made cube that owns its frames. TearDown frees it through its own
// pointers, so a test that changes cube.anims or cube.anims[0] has to put them back before it
// ends.
struct CubeSprite : testing::Test {
    Sprite cube;
    void SetUp() override {
        init_empty_sprite(cube);
        make_cube_sprite(cube);
    }
    void TearDown() override { free_sprite(cube); }
};

}  // namespace

TEST(SpriteInit, EmptySpriteOwnsNothingAndHasTheEmptyBox) {
    Sprite s;
    // Filling the struct with 0x5a first makes a field that init_empty_sprite skips show up as
    // 0x5a5a5a5a instead of passing by luck as zero.
    std::memset(&s, 0x5a, sizeof s);
    init_empty_sprite(s);
    EXPECT_EQ(s.nanims, 0);
    EXPECT_EQ(s.nframes, nullptr);
    EXPECT_EQ(s.anims, nullptr);
    EXPECT_EQ(s.shared_anim, nullptr);
    EXPECT_EQ(s.anim, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.hit_anim, 0);
    EXPECT_EQ(s.nmatrices, 0);
    EXPECT_EQ(s.msprites, nullptr);
    EXPECT_EQ(s.mdeltas, nullptr);
    EXPECT_EQ(s.playing + s.target_locked + s.destroyed + s.visible, 0);
    // The empty box is inside out, with its minimum far above its maximum, so the first ordinary
    // point merged into it by min and max replaces both corners.
    EXPECT_EQ(s.bbox_min.x, 2147483646);
    EXPECT_EQ(s.bbox_min.y, 2147483646);
    EXPECT_EQ(s.bbox_max.x, -2147483646);
    EXPECT_EQ(s.bbox_max.y, -2147483646);
    EXPECT_EQ(s.bbox_min.z, 0x5a5a5a5a);  // z and w are left alone
    EXPECT_TRUE(same(s.matrix, identity()));
    EXPECT_EQ(current_frame(s), nullptr);
    free_sprite(s);  // owns nothing: harmless
}

TEST_F(CubeSprite, OneAnimationOfOneHundredFramesStartingWithTheWholeCube) {
    ASSERT_EQ(cube.nanims, 1);
    EXPECT_EQ(cube.nframes[0], 100);
    EXPECT_EQ(cube.shared_anim[0], 0);
    EXPECT_EQ(cube.hit_anim, 0);
    EXPECT_EQ(cube.anim, 0);
    EXPECT_EQ(cube.frame, 0);
    EXPECT_EQ(cube.playing, 0);
    EXPECT_EQ(cube.nmatrices, 0);
    EXPECT_EQ(cube.msprites, nullptr);
    // The address is compared, not the contents: current_frame returns a pointer into the sprite's
    // own array and makes no copy.
    ASSERT_EQ(current_frame(cube), &cube.anims[0][0]);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(cube.anims[0][k].nlines, 12) << "frame " << k;
    // Frame 0 is the intact cube: every end at +-1 on each axis.
    const Frame& f = cube.anims[0][0];
    // A line has two ends, so 12 lines give 24 points. 65536 is 1.0 in 16.16 fixed point.
    for (int i = 0; i < 2 * f.nlines; ++i) {
        EXPECT_EQ(std::abs(f.points[i].x), 65536);
        EXPECT_EQ(std::abs(f.points[i].y), 65536);
        EXPECT_EQ(std::abs(f.points[i].z), 65536);
    }
    // Later frames have flown apart.
    EXPECT_NE(std::memcmp(cube.anims[0][50].points, f.points, 24 * sizeof(Point)), 0);
}

// The fields are set between init and make, so the test fails if make_cube_sprite resets the play
// state or recomputes the box.
TEST(SpriteMake, MakingLeavesPlayStateAloneAndKeepsTheBox) {
    Sprite s;
    init_empty_sprite(s);
    s.visible = 1;
    s.destroyed = 1;
    s.bbox_min.x = 5;
    make_cube_sprite(s);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.destroyed, 1);
    EXPECT_EQ(s.bbox_min.x, 5);
    free_sprite(s);
}

// advance_sprite steps before the frame is drawn, so a play started at frame 0 shows 1 first.
// Calls 1 to 99 give frames 1 to 99, and call 100 runs off the end, which rewinds to 0 and clears
// both visible and playing.
TEST_F(CubeSprite, PlayingShowsFramesOneToNinetyNineThenHides) {
    cube.visible = 1;
    cube.playing = 1;
    cube.frame = 0;
    for (int k = 1; k <= 99; ++k) {
        advance_sprite(cube);
        ASSERT_EQ(cube.frame, k);
        ASSERT_EQ(cube.visible, 1);
        ASSERT_EQ(cube.playing, 1);
        ASSERT_EQ(current_frame(cube), &cube.anims[0][k]);
    }
    advance_sprite(cube);
    EXPECT_EQ(cube.frame, 0);
    EXPECT_EQ(cube.visible, 0);
    EXPECT_EQ(cube.playing, 0);

    // At rest the frame stays where it is.
    cube.frame = 7;
    // playing was cleared by the end of the run above, so these two calls must not step the frame
    // to 8 or 9.
    advance_sprite(cube);
    advance_sprite(cube);
    EXPECT_EQ(cube.frame, 7);
}

TEST_F(CubeSprite, CurrentFrameIsNullForEveryStateWithoutAFrame) {
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so each case can
        // carry its own way of breaking the sprite.
        void (*spoil)(Sprite&);
    };
    const Case cases[] = {
        {"no animations", [](Sprite& s) { s.nanims = 0; }},
        {"animation index negative", [](Sprite& s) { s.anim = -1; }},
        {"animation index past the end", [](Sprite& s) { s.anim = 1; }},
        {"frame negative", [](Sprite& s) { s.frame = -1; }},
        {"frame past the end", [](Sprite& s) { s.frame = 100; }},
        {"no animation array", [](Sprite& s) { s.anims = nullptr; }},
        {"no frame array", [](Sprite& s) { s.anims[0] = nullptr; }},
    };
    Frame* const frames = cube.anims[0];
    Frame** const anims = cube.anims;
    for (const Case& c : cases) {
        // A plain struct copy, unlike copy_sprite: s has its own counts and indices but points at
        // the same arrays as cube. It is never freed, since cube still owns everything it points
        // to.
        Sprite s = cube;
        c.spoil(s);
        EXPECT_EQ(current_frame(s), nullptr) << c.what;
        // The last case writes null through the shared array into cube's own slot. Restoring it
        // keeps the frames reachable for the check below and for TearDown to release.
        cube.anims = anims;
        cube.anims[0] = frames;
    }
    // 99 is the last valid index of 100 frames, the neighbour of the rejected 100 in the table.
    cube.frame = 99;
    EXPECT_EQ(current_frame(cube), &frames[99]);
}

TEST(SpriteAnimation, PlayingASpriteWithoutFramesHidesItAtOnce) {
    Sprite glyph;  // a glyph that was never loaded
    // With everything zero there is no frame count array, so advance_sprite has to notice that
    // there are no animations before it looks up a length.
    std::memset(&glyph, 0, sizeof glyph);
    glyph.visible = 1;
    glyph.playing = 1;
    advance_sprite(glyph);
    EXPECT_EQ(glyph.visible, 0);
    EXPECT_EQ(glyph.playing, 0);
    EXPECT_EQ(current_frame(glyph), nullptr);
}

TEST_F(CubeSprite, CopiesShareTheFramesButOwnEverythingElse) {
    // The stage and the values below differ from what init_empty_sprite sets, so a field that
    // copy_sprite forgets shows in the copies.
    add_sprite_matrix(cube, translation(1, 2, 3), translation(0, 0, -5));
    cube.visible = 1;
    cube.frame = 4;
    cube.target_locked = 1;
    cube.bbox_min.x = 77;

    Sprite copy, copy2;
    init_empty_sprite(copy);
    init_empty_sprite(copy2);
    copy_sprite(copy, cube);
    copy_sprite(copy2, copy);  // a copy of a copy shares the owner's frames too

    for (const Sprite* c : {&copy, &copy2}) {
        ASSERT_EQ(c->nanims, 1);
        EXPECT_EQ(c->anims[0], cube.anims[0]);
        // The flag marks frames that belong to another sprite. A copy made from a copy carries it
        // as well, so neither copy releases the cube's frames.
        EXPECT_EQ(c->shared_anim[0], 1);
        EXPECT_EQ(c->nframes[0], 100);
        // The bookkeeping arrays must be separate allocations even though the frames are shared,
        // because each sprite frees its own.
        EXPECT_NE(c->nframes, cube.nframes);
        EXPECT_NE(c->anims, cube.anims);
        EXPECT_NE(c->shared_anim, cube.shared_anim);
        ASSERT_EQ(c->nmatrices, 1);
        EXPECT_NE(c->msprites, cube.msprites);
        EXPECT_NE(c->mdeltas, cube.mdeltas);
        EXPECT_TRUE(same(c->msprites[0], translation(1, 2, 3)));
        EXPECT_TRUE(same(c->mdeltas[0], translation(0, 0, -5)));
        EXPECT_EQ(c->visible, 1);
        EXPECT_EQ(c->frame, 4);
        EXPECT_EQ(c->target_locked, 1);
        EXPECT_EQ(c->bbox_min.x, 77);
    }
    EXPECT_EQ(cube.shared_anim[0], 0);

    // Moving a copy leaves the owner's stages alone.
    advance_sprite(copy);
    // The copy's stage has moved by its delta, from z 3 to z -2. The owner's would have moved too
    // if the stage arrays were shared.
    EXPECT_TRUE(same(cube.msprites[0], translation(1, 2, 3)));

    // Freeing the copies leaves the owner drawable.
    free_sprite(copy);
    free_sprite(copy2);
    const Frame* f = current_frame(cube);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->nlines, 12);
    // Adding up w reads all 24 points, so the address sanitizer would report frames released with
    // the copies. The sum also shows that the contents are intact, with w at 1.0 in every point.
    int64_t sum = 0;
    for (int i = 0; i < 24; ++i) sum += f->points[i].w;
    EXPECT_EQ(sum, 24 * int64_t{FIXED_ONE});
}

TEST(SpriteCopy, OwnerFreedFirstThenCopiesReleasesEachFrameArrayOnce) {
    // Under the address sanitizer a double release or a leak fails this test.
    Sprite owner;
    init_empty_sprite(owner);
    make_cube_sprite(owner);
    Sprite copies[3];
    for (Sprite& c : copies) {
        init_empty_sprite(c);
        copy_sprite(c, owner);
    }
    // From here the copies hold pointers to released frames. They may still be freed, because
    // free_sprite goes by shared_anim and leaves those frames alone, but they must not be drawn.
    free_sprite(owner);
    EXPECT_EQ(owner.anims, nullptr);
    for (Sprite& c : copies) free_sprite(c);
}

TEST(SpriteCopy, ACopyOfASpriteWithoutStagesHasNoStages) {
    Sprite owner, copy;
    init_empty_sprite(owner);
    make_cube_sprite(owner);
    init_empty_sprite(copy);
    copy_sprite(copy, owner);
    EXPECT_EQ(copy.nmatrices, 0);
    EXPECT_EQ(copy.shared_anim[0], 1);
    advance_sprite(copy);
    EXPECT_TRUE(same(copy.matrix, identity()));  // drawn through the identity
    // A copy without stages can still grow its own chain, and the owner's count and arrays must
    // not follow.
    add_sprite_matrix(copy, translation(1, 0, 0), identity());
    EXPECT_EQ(owner.nmatrices, 0);
    EXPECT_EQ(owner.msprites, nullptr);
    free_sprite(copy);
    free_sprite(owner);
}

TEST(SpriteCopy, ACopyOfAnEmptySpriteIsEmpty) {
    Sprite empty, copy;
    init_empty_sprite(empty);
    init_empty_sprite(copy);
    copy_sprite(copy, empty);
    EXPECT_EQ(copy.nanims, 0);
    EXPECT_EQ(current_frame(copy), nullptr);
    free_sprite(copy);
}

TEST(SpriteStages, AddAppendsStagesInOrder) {
    Sprite s;
    init_empty_sprite(s);
    // Four different x values make a swap of matrix and delta, or of the two stages, visible. They
    // are raw fixed point, so 1 here means 1/65536.
    add_sprite_matrix(s, translation(1, 0, 0), translation(2, 0, 0));
    add_sprite_matrix(s, translation(3, 0, 0), translation(4, 0, 0));
    ASSERT_EQ(s.nmatrices, 2);
    EXPECT_TRUE(same(s.msprites[0], translation(1, 0, 0)));
    EXPECT_TRUE(same(s.mdeltas[0], translation(2, 0, 0)));
    EXPECT_TRUE(same(s.msprites[1], translation(3, 0, 0)));
    EXPECT_TRUE(same(s.mdeltas[1], translation(4, 0, 0)));
    free_sprite_matrices(s);
    EXPECT_EQ(s.msprites, nullptr);
    EXPECT_EQ(s.mdeltas, nullptr);
}

TEST(SpriteStages, AdvanceMovesEachStageByItsDelta) {
    Sprite s;
    init_empty_sprite(s);
    advance_sprite(s);
    EXPECT_TRUE(same(s.matrix, identity()));  // no stages: the identity

    const Fixed z0 = int_to_fixed(600);
    // -0x8000 is -0.5 in fixed point, so three advances take z from 600 to 598.5. Row 3 of a
    // matrix holds the shift, with z in column 2.
    add_sprite_matrix(s, translation(0, 0, z0), translation(0, 0, -0x8000));
    add_sprite_matrix(s, translation(int_to_fixed(5), 0, 0), identity());
    for (int i = 1; i <= 3; ++i) {
        advance_sprite(s);
        EXPECT_EQ(s.msprites[0].m[3][2], z0 - i * 0x8000) << "after " << i;
        EXPECT_TRUE(same(s.msprites[1], translation(int_to_fixed(5), 0, 0)));
    }
    // The first frame drawn after a stage is set shows it moved by one delta.
    EXPECT_TRUE(same(s.matrix, translation(int_to_fixed(5), 0, z0 - 3 * 0x8000)));
    free_sprite(s);
}

TEST(SpriteStages, HigherStagesActFirstOnThePoints) {
    // A menu character: pen position, turn, and a push of 20 into the picture.
    Sprite s;
    init_empty_sprite(s);
    Matrix quarter_turn_y;
    // An angle of 65536 is a full turn, so 16384 is a quarter. Its sine and cosine are whole
    // numbers, which lets the result below be compared exactly.
    rotate(0, 16384, 0, 0, quarter_turn_y);
    add_sprite_matrix(s, translation(int_to_fixed(3), int_to_fixed(4), 0), identity());
    add_sprite_matrix(s, quarter_turn_y, identity());
    add_sprite_matrix(s, translation(0, 0, int_to_fixed(-20)), identity());
    advance_sprite(s);
    // (1, 0, 0) -> z - 20: (1, 0, -20) -> turned: (20, 0, 1) -> shifted: (23, 4, 1)
    const Point p = through(s.matrix, Point{FIXED_ONE, 0, 0, FIXED_ONE});
    EXPECT_EQ(p.x, int_to_fixed(23));
    EXPECT_EQ(p.y, int_to_fixed(4));
    EXPECT_EQ(p.z, int_to_fixed(1));
    EXPECT_EQ(p.w, FIXED_ONE);
    free_sprite(s);
}

TEST(SpriteFall, ChainOfEveryLengthGetsTheThreeFallStages) {
    // Chains shorter than, equal to and longer than the three stages the fall needs: the short
    // ones must grow, the others must be overwritten in place.
    for (int stages : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << stages << " stages before");
        Sprite s;
        init_empty_sprite(s);
        for (int i = 0; i < stages; ++i)
            add_sprite_matrix(s, translation(int_to_fixed(i + 1), 0, 0), translation(0, FIXED_ONE, 0));
        const Matrix* const kept = s.msprites;
        s.anim = 3;
        s.hit_anim = 2;
        s.frame = 9;
        s.playing = s.target_locked = s.destroyed = 1;

        // The six draws are recorded and the generator is seeded again, so the fall below consumes
        // the same numbers. The commas separate declarators, which are evaluated left to right, so
        // r1 to r6 are in drawing order.
        seed_random(1234);
        const int32_t r1 = next_random(), r2 = next_random(), r3 = next_random();
        const int32_t r4 = next_random(), r5 = next_random(), r6 = next_random();
        seed_random(1234);
        init_sprite_fall_to_camera(s);

        ASSERT_EQ(s.nmatrices, stages < 3 ? 3 : stages);
        if (stages >= 3) {
            EXPECT_EQ(s.msprites, kept);  // arrays reused
        }
        EXPECT_EQ(s.visible, 1);
        EXPECT_EQ(s.frame + s.playing + s.target_locked + s.destroyed, 0);
        EXPECT_EQ(s.anim, 3);
        EXPECT_EQ(s.hit_anim, 2);

        // The first draw sets the depth, the second x and the third y. With r2 % 420 at 0 x is
        // 210, and at 419 it is -209.
        EXPECT_TRUE(same(s.msprites[0], translation(int_to_fixed(210 - r2 % 420), int_to_fixed(170 - r3 % 340),
                                                    int_to_fixed(500 + r1 % 500))));
        EXPECT_TRUE(same(s.mdeltas[0], translation(0, 0, -0x8000)));
        Matrix ten, spin;
        // 655360 is 10.0, so the cube is drawn ten times its size.
        scale(655360, 655360, 655360, 0, ten);
        // 1965 is the largest angle per axis, about 10.8 degrees, and it is applied again on each
        // frame.
        rotate(r4 % 1966, r5 % 1966, r6 % 1966, 0, spin);
        EXPECT_TRUE(same(s.msprites[1], ten));
        EXPECT_TRUE(same(s.mdeltas[1], identity()));
        EXPECT_TRUE(same(s.msprites[2], identity()));
        // The spin is the delta of a stage that starts as the identity, so the turn builds up
        // frame by frame. As the highest of the three it acts before the scaling and the shift,
        // and the cube turns about its own centre.
        EXPECT_TRUE(same(s.mdeltas[2], spin));
        // Stages past the third keep their matrices. They act on the points before the fall does.
        for (int i = 3; i < stages; ++i) EXPECT_TRUE(same(s.msprites[i], translation(int_to_fixed(i + 1), 0, 0)));

        // Each frame brings it 0.5 nearer.
        const Fixed z = s.msprites[0].m[3][2];
        advance_sprite(s);
        EXPECT_EQ(s.msprites[0].m[3][2], z - 0x8000);
        free_sprite(s);
    }
}

TEST(SpriteFall, StartPlacesStayInTheirRanges) {
    seed_random(99);
    Sprite s;
    init_empty_sprite(s);
    // One sprite is reused for all 200 falls. After the first it has its three stages, so later
    // calls only overwrite them.
    for (int i = 0; i < 200; ++i) {
        init_sprite_fall_to_camera(s);
        const Matrix& m = s.msprites[0];
        // The low 16 bits are the fraction, so this checks that x is a whole number.
        ASSERT_EQ(m.m[3][0] & 0xffff, 0);
        // The ends follow from the remainders: 210 - 419 is -209, 170 - 339 is -169 and 500 + 499
        // is 999. They hold only while the draws are not negative, as a draw of -1 would give a
        // depth of 499.
        ASSERT_GE(m.m[3][0], int_to_fixed(-209));
        ASSERT_LE(m.m[3][0], int_to_fixed(210));
        ASSERT_GE(m.m[3][1], int_to_fixed(-169));
        ASSERT_LE(m.m[3][1], int_to_fixed(170));
        ASSERT_GE(m.m[3][2], int_to_fixed(500));
        ASSERT_LE(m.m[3][2], int_to_fixed(999));
    }
    free_sprite(s);
}

TEST(SpritePrint, TwoAnimationsPrintAllCountsBeforeAllFlags) {
    // These arrays live on the stack and are only lent to the sprite, so it must not be passed to
    // free_sprite.
    int32_t counts[2] = {100, 7};
    uint8_t shared[2] = {0, 1};
    Sprite s;
    init_empty_sprite(s);
    s.nanims = 2;
    s.nframes = counts;
    s.shared_anim = shared;
    s.anim = 1;
    s.frame = 5;
    s.playing = 1;
    s.destroyed = 1;
    s.visible = 1;
    testing::internal::CaptureStdout();
    print_sprite(s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "nanims 2\n"
              "nframes[0] 100\n"
              "nframes[1] 7\n"
              "shared_anim[0] 0\n"
              "shared_anim[1] 1\n"
              "anim 1\n"
              "frame 5\n"
              "playing 1\n"
              "hit_anim 0\n"
              "target_locked 0\n"
              "destroyed 1\n"
              "sprite->visible 1\n"
              "--------------------\n");
}

TEST(SpriteFailures, StageThatCannotBeAddedLeavesTheChain) {
    // One below the maximum, so that the count plus one still fits in 32 bits and the failure
    // comes from the allocation, not from an overflowing count.
    const int32_t huge = INT32_MAX - 1;  // the next stage needs 128 GiB
    if (!allocation_fails((static_cast<std::size_t>(huge) + 1) * sizeof(Matrix))) {
        GTEST_SKIP() << "this machine grants the request";
    }
    Sprite s;
    init_empty_sprite(s);
    // The count claims stages that do not exist while the arrays stay null, so the request has to
    // fail before any stage is read or written.
    s.nmatrices = huge;
    testing::internal::CaptureStdout();
    add_sprite_matrix(s, identity(), identity());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to allocate msprites in add_sprite_matrix\n");
    EXPECT_EQ(s.nmatrices, huge);
    EXPECT_EQ(s.msprites, nullptr);
    EXPECT_EQ(s.mdeltas, nullptr);
}

TEST(SpriteFailures, FailedCopyLeavesTheDestinationEmpty) {
    struct Case {
        int32_t nanims, nmatrices;
        // The size of the request that should fail, tried beforehand with allocation_fails. The
        // two cases ask for about 64 GiB of matrices and 8 GiB of frame counts.
        std::size_t first_request;
        const char* message;
    };
    const Case cases[] = {
        {1, INT32_MAX / 2, static_cast<std::size_t>(INT32_MAX / 2) * sizeof(Matrix),
         "Failed to allocate matrix memory in copy_sprite\n"},
        {INT32_MAX, 0, static_cast<std::size_t>(INT32_MAX) * sizeof(int32_t),
         "Failed to allocate memory in copy_sprite\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // GTEST_SKIP returns from the whole test, so a machine that grants one case's request does
        // not run the cases after it either.
        if (!allocation_fails(c.first_request)) {
            GTEST_SKIP() << "this machine grants the request";
        }
        // Counts the copy cannot make room for; the arrays are never read.
        Sprite source;
        init_empty_sprite(source);
        source.nanims = c.nanims;
        source.nmatrices = c.nmatrices;
        source.visible = 1;
        Sprite dest;
        init_empty_sprite(dest);
        testing::internal::CaptureStdout();
        copy_sprite(dest, source);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // Both counts must be back at zero along with the null arrays: a count left over from the
        // source would send later loops through null pointers.
        EXPECT_EQ(dest.nanims, 0);
        EXPECT_EQ(dest.nmatrices, 0);
        EXPECT_EQ(dest.nframes, nullptr);
        EXPECT_EQ(dest.anims, nullptr);
        EXPECT_EQ(dest.shared_anim, nullptr);
        EXPECT_EQ(dest.msprites, nullptr);
        EXPECT_EQ(dest.mdeltas, nullptr);
        free_sprite(dest);  // safe: it owns nothing
    }
}
