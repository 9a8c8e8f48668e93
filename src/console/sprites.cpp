// SPDX-License-Identifier: MIT
#include "sprites.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes for count elements of size, computed wide so that a huge count fails
// the allocation instead of wrapping to a small one.
std::size_t bytes_for(int32_t count, std::size_t size) {
    return count > 0 ? static_cast<std::size_t>(count) * size : 0;
}

// A copy of count elements of src in a new array; null for an empty array.
// ok turns false only when an allocation was needed and failed.
template <typename T>
T* duplicate(const T* src, int32_t count, bool& ok) {
    ok = true;
    if (count <= 0) return nullptr;
    T* out = static_cast<T*>(std::malloc(bytes_for(count, sizeof(T))));
    if (out == nullptr) {
        ok = false;
        return nullptr;
    }
    if (src != nullptr) {
        std::memcpy(out, src, bytes_for(count, sizeof(T)));
    } else {
        std::memset(out, 0, bytes_for(count, sizeof(T)));
    }
    return out;
}

int32_t frames_of_current_anim(const Sprite& sprite) {
    if (sprite.nanims <= 0 || sprite.nframes == nullptr) return 0;
    if (sprite.anim < 0 || sprite.anim >= sprite.nanims) return 0;
    return sprite.nframes[sprite.anim];
}

}  // namespace

void init_empty_sprite(Sprite& sprite) {
    sprite.nanims = 0;
    sprite.nframes = nullptr;
    sprite.anims = nullptr;
    sprite.shared_anim = nullptr;
    sprite.anim = 0;
    sprite.frame = 0;
    sprite.playing = 0;
    sprite.hit_anim = 0;
    sprite.target_locked = 0;
    sprite.bbox_min.x = EMPTY_BOX_MIN;
    sprite.bbox_min.y = EMPTY_BOX_MIN;
    sprite.bbox_max.x = EMPTY_BOX_MAX;
    sprite.bbox_max.y = EMPTY_BOX_MAX;
    sprite.destroyed = 0;
    sprite.visible = 0;
    id(sprite.matrix);
    sprite.nmatrices = 0;
    sprite.msprites = nullptr;
    sprite.mdeltas = nullptr;
}

void make_sprite_from_figure(Sprite& sprite, const Figure& figure) {
    Compound comp{};
    explode(figure, comp);

    sprite.nanims = 1;
    sprite.nmatrices = 0;
    sprite.msprites = nullptr;
    sprite.mdeltas = nullptr;
    sprite.hit_anim = 0;
    sprite.frame = 0;
    sprite.anim = 0;
    sprite.playing = 0;

    sprite.nframes = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    sprite.shared_anim = static_cast<uint8_t*>(std::malloc(sizeof(uint8_t)));
    sprite.anims = static_cast<Frame**>(std::malloc(sizeof(Frame*)));
    Frame* frames = static_cast<Frame*>(std::malloc(sizeof(Frame) * SPRITE_FRAMES));
    if (sprite.nframes == nullptr || sprite.shared_anim == nullptr || sprite.anims == nullptr || frames == nullptr) {
        std::puts("Failed to allocate memory in make_sprite_from_figure");
        // Keep nothing half-made: the sprite has one animation it cannot show.
        std::free(sprite.nframes);
        std::free(sprite.shared_anim);
        std::free(sprite.anims);
        std::free(frames);
        sprite.nframes = nullptr;
        sprite.shared_anim = nullptr;
        sprite.anims = nullptr;
        free_compound(comp);
        return;
    }
    sprite.nframes[0] = SPRITE_FRAMES;
    sprite.shared_anim[0] = 0;
    sprite.anims[0] = frames;
    render_compound(comp, frames, SPRITE_FRAMES);
    free_compound(comp);
}

void make_cube_sprite(Sprite& sprite) {
    Figure cube{};
    make_cube(cube);
    make_sprite_from_figure(sprite, cube);
    free_figure(cube);
}

void copy_sprite(Sprite& destination, const Sprite& source) {
    destination = source;
    bool ok_m = false, ok_d = false;
    destination.msprites = duplicate(source.msprites, source.nmatrices, ok_m);
    destination.mdeltas = ok_m ? duplicate(source.mdeltas, source.nmatrices, ok_d) : nullptr;
    if (!ok_m || !ok_d) {
        std::puts("Failed to allocate matrix memory in copy_sprite");
        std::free(destination.msprites);
        std::free(destination.mdeltas);
        init_empty_sprite(destination);
        return;
    }

    bool ok_n = false, ok_a = false;
    destination.nframes = duplicate(source.nframes, source.nanims, ok_n);
    destination.anims = ok_n ? duplicate(source.anims, source.nanims, ok_a) : nullptr;
    uint8_t* shared = nullptr;
    bool ok_s = false;
    if (ok_n && ok_a && source.nanims > 0) {
        shared = static_cast<uint8_t*>(std::malloc(bytes_for(source.nanims, sizeof(uint8_t))));
        ok_s = shared != nullptr;
        if (ok_s) std::memset(shared, 1, bytes_for(source.nanims, sizeof(uint8_t)));
    } else if (ok_n && ok_a) {
        ok_s = true;
    }
    if (!ok_n || !ok_a || !ok_s) {
        std::puts("Failed to allocate memory in copy_sprite");
        std::free(destination.nframes);
        std::free(destination.anims);
        std::free(destination.msprites);
        std::free(destination.mdeltas);
        init_empty_sprite(destination);
        return;
    }
    destination.shared_anim = shared;
}

void add_sprite_matrix(Sprite& sprite, const Matrix& m, const Matrix& delta) {
    const int32_t count = sprite.nmatrices < 0 ? 0 : sprite.nmatrices;
    const std::size_t bytes = (static_cast<std::size_t>(count) + 1) * sizeof(Matrix);
    Matrix* grown = static_cast<Matrix*>(std::realloc(sprite.msprites, bytes));
    if (grown == nullptr) {
        std::puts("Failed to allocate msprites in add_sprite_matrix");
        return;
    }
    sprite.msprites = grown;
    grown = static_cast<Matrix*>(std::realloc(sprite.mdeltas, bytes));
    if (grown == nullptr) {
        std::puts("Failed to allocate mdeltas in add_sprite_matrix");
        return;
    }
    sprite.mdeltas = grown;
    sprite.msprites[count] = m;
    sprite.mdeltas[count] = delta;
    sprite.nmatrices = count + 1;
}

void advance_sprite(Sprite& sprite) {
    if (sprite.playing) {
        ++sprite.frame;
        if (sprite.frame >= frames_of_current_anim(sprite)) {
            sprite.frame = 0;
            sprite.visible = 0;
            sprite.playing = 0;
        }
    }
    id(sprite.matrix);
    if (sprite.msprites == nullptr || sprite.mdeltas == nullptr) return;
    // A product with the identity is its other factor exactly, so the
    // stages that stand still and the first step of the chain skip it.
    Matrix t;
    for (int32_t i = 0; i < sprite.nmatrices; ++i) {
        if (!is_identity(sprite.mdeltas[i])) {
            apply_mm(sprite.msprites[i], sprite.mdeltas[i], t);
            sprite.msprites[i] = t;
        }
        if (i == 0) {
            sprite.matrix = sprite.msprites[0];
        } else {
            apply_mm(sprite.msprites[i], sprite.matrix, t);
            sprite.matrix = t;
        }
    }
}

void init_sprite_fall_to_camera(Sprite& sprite) {
    sprite.visible = 1;
    sprite.frame = 0;
    sprite.playing = 0;
    sprite.target_locked = 0;
    sprite.destroyed = 0;

    const int32_t r1 = next_random();
    const int32_t r2 = next_random();
    const int32_t r3 = next_random();
    const int32_t r4 = next_random();
    const int32_t r5 = next_random();
    const int32_t r6 = next_random();

    // The fall needs three stages; a shorter chain is grown to three, a
    // longer one keeps its size and its higher stages.
    if (sprite.nmatrices < 3 || sprite.msprites == nullptr || sprite.mdeltas == nullptr) {
        const std::size_t bytes = 3 * sizeof(Matrix);
        Matrix* ms = static_cast<Matrix*>(std::realloc(sprite.msprites, bytes));
        if (ms == nullptr) return;
        sprite.msprites = ms;
        Matrix* ds = static_cast<Matrix*>(std::realloc(sprite.mdeltas, bytes));
        if (ds == nullptr) return;
        sprite.mdeltas = ds;
        sprite.nmatrices = 3;
    }

    translate(int_to_fixed(210 - r2 % 420), int_to_fixed(170 - r3 % 340), int_to_fixed(500 + r1 % 500), 0,
              sprite.msprites[0]);
    translate(0, 0, -0x8000, 0, sprite.mdeltas[0]);
    scale(655360, 655360, 655360, 0, sprite.msprites[1]);
    id(sprite.mdeltas[1]);
    id(sprite.msprites[2]);
    rotate(r4 % 1966, r5 % 1966, r6 % 1966, 0, sprite.mdeltas[2]);
}

void print_sprite(const Sprite& sprite) {
    std::printf("nanims %i\n", sprite.nanims);
    if (sprite.nframes != nullptr) {
        for (int32_t i = 0; i < sprite.nanims; ++i) std::printf("nframes[%i] %i\n", i, sprite.nframes[i]);
    }
    if (sprite.shared_anim != nullptr) {
        for (int32_t i = 0; i < sprite.nanims; ++i) std::printf("shared_anim[%i] %i\n", i, sprite.shared_anim[i]);
    }
    std::printf("anim %i\n", sprite.anim);
    std::printf("frame %i\n", sprite.frame);
    std::printf("playing %i\n", sprite.playing);
    std::printf("hit_anim %i\n", sprite.hit_anim);
    std::printf("target_locked %i\n", sprite.target_locked);
    std::printf("destroyed %i\n", sprite.destroyed);
    std::printf("sprite->visible %i\n", sprite.visible);
    std::puts("--------------------");
}

void free_sprite_anims(Sprite& sprite) {
    if (sprite.anims != nullptr && sprite.shared_anim != nullptr) {
        for (int32_t i = 0; i < sprite.nanims; ++i) {
            Frame* frames = sprite.anims[i];
            if (frames == nullptr || sprite.shared_anim[i] != 0) continue;
            const int32_t n = sprite.nframes != nullptr ? sprite.nframes[i] : 0;
            for (int32_t k = 0; k < n; ++k) free_frame(frames[k]);
            std::free(frames);
            sprite.anims[i] = nullptr;
        }
    }
    std::free(sprite.nframes);
    std::free(sprite.anims);
    std::free(sprite.shared_anim);
    sprite.nframes = nullptr;
    sprite.anims = nullptr;
    sprite.shared_anim = nullptr;
}

void free_sprite_matrices(Sprite& sprite) {
    std::free(sprite.msprites);
    std::free(sprite.mdeltas);
    sprite.msprites = nullptr;
    sprite.mdeltas = nullptr;
}

void free_sprite(Sprite& sprite) {
    free_sprite_anims(sprite);
    free_sprite_matrices(sprite);
}

const Frame* current_frame(const Sprite& sprite) {
    if (sprite.nanims <= 0 || sprite.anims == nullptr || sprite.nframes == nullptr) return nullptr;
    if (sprite.anim < 0 || sprite.anim >= sprite.nanims) return nullptr;
    const Frame* frames = sprite.anims[sprite.anim];
    if (frames == nullptr) return nullptr;
    if (sprite.frame < 0 || sprite.frame >= sprite.nframes[sprite.anim]) return nullptr;
    return &frames[sprite.frame];
}
