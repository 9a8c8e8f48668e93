// SPDX-License-Identifier: MIT
// Lets a tool follow the data readers line by line: where in its file each
// delivered line began. The game sets no watcher, and then the line reader
// does nothing more than without one.
#pragma once

#include <cstdio>

// offset: the byte in the file where the delivered line began (-1 when the
// stream cannot tell). At end of file line is null.
using LineWatcher = void (*)(void* context, FILE* file, long offset, const char* line);

// A null watcher ends the watching.
void set_line_watcher(LineWatcher watcher, void* context);
bool lines_watched();
void line_delivered(FILE* file, long offset, const char* line);
