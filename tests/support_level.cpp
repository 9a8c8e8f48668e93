// SPDX-License-Identifier: MIT
#include "support_level.h"

#include <cstdlib>

#include "support.h"

namespace {
// Builds levels in memory, without level files. cube_level makes the sprites with identity
// matrices, and add_change then appends the changes that place them, both using the same number of
// stages. The arrays come from malloc and realloc, so they must be released with free.
constexpr int STAGES = 2;
}

Level cube_level(int nsprites, int last_frame, int max_targets) {
    Level level{};
    level.min_fade_depth = 0;
    level.max_fade_depth = F(1000);
    level.max_targets = max_targets;
    level.last_frame = last_frame;
    level.nsprites = nsprites;
    // At least one element is requested, since malloc(0) may return null.
    level.sprites = static_cast<Sprite*>(std::malloc(sizeof(Sprite) * (nsprites > 0 ? nsprites : 1)));
    for (int i = 0; i < nsprites; ++i) {
        Sprite& s = level.sprites[i];
        init_empty_sprite(s);
        if (i == 0) {
            make_cube_sprite(s);
        } else {
            copy_sprite(s, level.sprites[0]);
        }
        // Has to come before the assignments below, which overwrite the pointers.
        free_sprite_matrices(s);
        s.nmatrices = STAGES;
        s.msprites = static_cast<Matrix*>(std::malloc(sizeof(Matrix) * STAGES));
        s.mdeltas = static_cast<Matrix*>(std::malloc(sizeof(Matrix) * STAGES));
        for (int k = 0; k < STAGES; ++k) {
            id(s.msprites[k]);
            id(s.mdeltas[k]);
        }
    }
    return level;
}

void add_change(Level& level, int frame, int sprite, int visibility, int reinitialize, double z, double dz, double x,
                double y) {
    // May move the array, so references to earlier changes do not survive. The first call passes
    // null, which makes realloc act as malloc.
    level.changes = static_cast<Change*>(std::realloc(level.changes, sizeof(Change) * (level.nchanges + 1)));
    Change& c = level.changes[level.nchanges++];
    c = Change{};
    c.frame = frame;
    c.sprite = sprite;
    c.visibility = static_cast<uint8_t>(visibility);
    c.reinitialize = reinitialize;
    id(c.matrix);
    c.nmatrices = STAGES;
    c.initial = static_cast<Matrix*>(std::malloc(sizeof(Matrix) * STAGES));
    c.deltas = static_cast<Matrix*>(std::malloc(sizeof(Matrix) * STAGES));
    translate(F(x), F(y), F(z), 0, c.initial[0]);
    translate(0, 0, F(dz), 0, c.deltas[0]);
    scale(F(10), F(10), F(10), 0, c.initial[1]);
    // An identity delta leaves the scale of 10 as it is.
    id(c.deltas[1]);
}
