// SPDX-License-Identifier: MIT
// Figure (sprite) files: the section reader on its own, then the whole
// sprite build.
#include <cstdio>
#include <cstdlib>

#include "console/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = write_input(data, size);

    FILE* file = std::fopen(path, "r");
    if (!file) std::abort();
    Figure figure{};
    parse_figure(figure, file);
    std::fclose(file);
    if (figure.npoints < 0 || figure.nlines < 0) std::abort();
    for (int32_t i = 0; i < figure.nlines; ++i) {
        const Line& line = figure.lines[i];
        if (line.from < figure.points || line.from >= figure.points + figure.npoints) std::abort();
        if (line.to < figure.points || line.to >= figure.points + figure.npoints) std::abort();
    }
    free_figure(figure);

    Sprite sprite;
    if (read_sprite(path, sprite) == 0) free_sprite(sprite);
    return 0;
}
