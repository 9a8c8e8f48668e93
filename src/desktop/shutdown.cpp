// SPDX-License-Identifier: MIT
// Stop signals, the display-loss watchdog and the ways out of the program.
// The browser build leaves this file out (see web/platform.cpp).
#include "shutdown.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

const int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> stop_signal{0};        // the first stop signal, 0 before one came
std::atomic<bool> stop_pending{false};  // received but not yet handed to a loop
std::atomic<bool> ending{false};        // the process is being ended hard
std::atomic<bool> exit_begun{false};    // the program returned; only library teardown is left
std::atomic<int> display_fd{-1};        // the display's connection, -1 while unknown
int wake[2] = {-1, -1};                 // signal handler and set-up -> watchdog
bool started = false;

void say(const char* text) {
    // Unbuffered and lock-free: callable from any thread at any moment.
    const ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
    (void)n;
}

void poke(char what) {
    const int saved = errno;
    const ssize_t n = write(wake[1], &what, 1);
    (void)n;
    errno = saved;
}

void on_stop_signal(int sig) {
    int none = 0;
    if (!stop_signal.compare_exchange_strong(none, sig)) return;  // already stopping
    stop_pending.store(true);
    poke('s');
}

void sleep_ms(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {}
}

const char LOST_LINE[] = "volley: lost the connection to the display\n";

[[noreturn]] void end_for_lost_display() {
    say(LOST_LINE);
    _exit(1);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Called by Xlib on the thread that found the connection broken. Xlib's own
// handler would call exit(), whose handlers then shut the display layer
// down over the dead connection and can spin there forever. (SDL's header
// names the X11 driver only where the X11 headers are installed: a build
// without them, as for a handheld with no X server, has no use for it.)
int on_display_io_error(void*) {
    if (!ending.exchange(true)) {
        std::fflush(stdout);
        end_for_lost_display();
    }
    for (;;) pause();  // the watchdog is ending the process
}
#endif

// Runs first of the exit handlers. After a stop signal everything the
// player kept is written by now, and the display layer's own shutdown could
// only delay the end (over a frozen display it never returns): the X server
// and the kernel release what it holds.
void on_exit_begun() {
    exit_begun.store(true);
    if (stop_signal.load() == 0) return;
    if (ending.exchange(true)) {
        for (;;) pause();  // the watchdog is ending the process
    }
    std::fflush(nullptr);
    _exit(0);
}

// The stop did not finish in time: the program is stuck, most likely in the
// display layer.
void end_stuck_stop() {
    if (ending.exchange(true)) return;
    if (exit_begun.load()) {
        say("volley: the display took too long to close; ended without it\n");
        _exit(0);
    }
    say("volley: did not stop in time; ended at once\n");
    // Dies of the signal it was sent, as if it had never caught it.
    const int sig = stop_signal.load();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), sig);
    sleep_ms(100);
    _exit(128 + sig);
}

void* watchdog(void*) {
    bool watch_display = true;
    for (;;) {
        const int fd = watch_display ? display_fd.load() : -1;
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {fd, POLLRDHUP, 0}};
        const nfds_t n = fd >= 0 ? 2 : 1;
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        if (fds[0].revents & POLLIN) {
            char what = 0;
            while (read(wake[0], &what, 1) == 1) {
                if (what == 's') {
                    sleep_ms(STOP_DEADLINE_MS);
                    end_stuck_stop();
                    return nullptr;
                }
            }
            continue;  // a new display connection to watch
        }
        if (n == 2 && (fds[1].revents & POLLNVAL)) {
            watch_display = false;  // closed by the library's own shutdown
            continue;
        }
        if (n == 2 && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            // The main thread normally meets the broken connection within a
            // frame and ends from there, never in the middle of its own
            // work; this ends a main thread that is stuck elsewhere.
            sleep_ms(DISPLAY_LOSS_GRACE_MS);
            if (!ending.exchange(true)) end_for_lost_display();
            return nullptr;
        }
    }
}

void catch_signal(int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // An ignored signal stays ignored: nohup, and background jobs of a
    // shell, which must not end on the terminal's interrupt.
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // file writes in progress are not cut short
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void shutdown_before_video() {
    if (started) return;
    started = true;
    // Mesa writes its shader cache from a thread of the lowest priority, and
    // a process ends only once each of its threads has run again: on a busy
    // machine that held the end back by over a second. The game builds one
    // small shader; there is nothing worth caching.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        say("volley: no stop watchdog (pipe failed)\n");
        return;
    }
    // Signals go to the game's threads; the watchdog's sleeps run undisturbed.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    const bool running = pthread_create(&thread, nullptr, watchdog, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!running) {
        say("volley: no stop watchdog (thread failed)\n");
        return;
    }
    pthread_detach(thread);
    for (int sig : STOP_SIGNALS) catch_signal(sig);
}

void shutdown_watch_display() {
    // Registered after the display's own shutdown, so it runs before it.
    std::atexit(on_exit_begun);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
    // The X library is the one the video driver loaded; nothing new is loaded.
    if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
        using Handler = int (*)(void*);
        using SetHandler = Handler (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(on_display_io_error);
    }
    if (wake[1] >= 0) {
        display_fd.store(ConnectionNumber(info.info.x11.display));
        poke('x');
    }
#endif
}

bool take_stop_request() {
    // A plain read first: this runs for every event a loop takes.
    return stop_pending.load(std::memory_order_relaxed) && stop_pending.exchange(false);
}
