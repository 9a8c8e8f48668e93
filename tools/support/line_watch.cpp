// SPDX-License-Identifier: MIT
#include "line_watch.h"

namespace {

// One slot for the whole program: a newly set watcher replaces the last.
LineWatcher current_watcher = nullptr;
void* current_context = nullptr;

}  // namespace

void set_line_watcher(LineWatcher watcher, void* context) {
    current_watcher = watcher;
    // Ending the watching drops the caller's context too, whatever was passed.
    current_context = watcher ? context : nullptr;
}

bool lines_watched() { return current_watcher != nullptr; }

void line_delivered(FILE* file, long offset, const char* line) {
    if (current_watcher) current_watcher(current_context, file, offset, line);
}
