// SPDX-License-Identifier: MIT
// Benchmarks: a frame of the level loop beside the bare library calls it
// makes, sprite motion and making, and loading.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "bench_support.h"
#include "console/config.h"
#include "console/figures.h"
#include "console/level.h"
#include "console/sprites.h"
#include "console/text.h"
#include "player/replay.h"
#include "player/replay_modes.h"

namespace {

SDL_Surface* screen = nullptr;

// Frames in one cycle of the cube field: both the game's frames and the
// library floor replay the same cycle, so they draw the same lines.
constexpr uint32_t CYCLE = 120;

struct FieldRun {
    CubeField field;
    LevelRun run;
    ScriptState script;
};

void start_cycle(FieldRun& f) {
    restart_cube_field(f.field);
    level_run_start(f.run, f.field.level);
    // The once-a-second report depends on the wall clock; keep it out.
    f.run.rate.last_report = INT64_MAX / 2;
    f.script = ScriptState{};
}

// One frame; returns the heap allocations made inside the frame itself
// (pushing the scripted events before it may allocate queue entries).
uint64_t field_frame(FieldRun& f) {
    push_script_events(f.script, f.run.frame, false);
    const uint64_t before = allocation_count();
    level_run_frame(screen, f.run, nullptr);
    return allocation_count() - before;
}

void record_cycle(int n, std::vector<FrameCalls>& frames) {
    FieldRun f;
    make_cube_field(f.field, n);
    start_cycle(f);
    frames.assign(CYCLE, FrameCalls{});
    for (uint32_t k = 0; k < CYCLE; ++k) {
        recording = &frames[k];
        field_frame(f);
        recording = nullptr;
    }
    free_cube_field(f.field);
}

void BM_LevelFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FieldRun f;
    make_cube_field(f.field, n);
    start_cycle(f);
    uint32_t k = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        if (k == CYCLE) {
            state.PauseTiming();
            start_cycle(f);
            k = 0;
            state.ResumeTiming();
        }
        allocs += field_frame(f);
        ++k;
    }
    state.counters["sprites"] = n;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    free_cube_field(f.field);
}

void BM_LibraryFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<FrameCalls> frames;
    record_cycle(n, frames);
    size_t lines = 0;
    for (const FrameCalls& f : frames) lines += f.size();
    uint32_t k = 0;
    for (auto _ : state) {
        replay_frame(screen, frames[k]);
        if (++k == CYCLE) k = 0;
    }
    state.counters["sprites"] = n;
    state.counters["calls_per_frame"] = static_cast<double>(lines) / CYCLE;
}

// A chain like the shipped levels': flight, orbit, radius, attitude, size.
void BM_AdvanceSprite(benchmark::State& state) {
    Sprite s;
    init_empty_sprite(s);
    Matrix m, d, unit;
    id(unit);
    translate(0, 0, int_to_fixed(450), 0, m);
    translate(0, 0, -58982, 0, d);
    add_sprite_matrix(s, m, d);
    rotate(0, 0, 0, 0, m);
    rotate(0, 0, 256, 0, d);
    add_sprite_matrix(s, m, d);
    translate(int_to_fixed(140), 0, 0, 0, m);
    add_sprite_matrix(s, m, unit);
    rotate(0, 0, 0, 0, m);
    rotate(256, 256, 0, 0, d);
    add_sprite_matrix(s, m, d);
    scale(int_to_fixed(14), int_to_fixed(14), int_to_fixed(14), 0, m);
    add_sprite_matrix(s, m, unit);
    const std::vector<Matrix> start(s.msprites, s.msprites + s.nmatrices);
    s.visible = 1;
    int k = 0;
    for (auto _ : state) {
        advance_sprite(s);
        benchmark::DoNotOptimize(s.matrix);
        // Long runs would drift far off; put the chain back now and then.
        if (++k == 1000) {
            k = 0;
            for (int i = 0; i < s.nmatrices; ++i) s.msprites[i] = start[static_cast<size_t>(i)];
        }
    }
    free_sprite(s);
}

// A figure of nlines lines over a ring of points (the cube for 12).
void make_test_figure(Figure& fig, int nlines) {
    fig = Figure{};
    if (nlines == 12) {
        make_cube(fig);
        return;
    }
    const int np = nlines / 2;
    fig.npoints = np;
    fig.nlines = nlines;
    fig.points = static_cast<Point*>(std::malloc(sizeof(Point) * static_cast<size_t>(np)));
    fig.lines = static_cast<Line*>(std::malloc(sizeof(Line) * static_cast<size_t>(nlines)));
    for (int i = 0; i < np; ++i) {
        const int a = i * 65536 / np;
        fig.points[i] = Point{costab[static_cast<size_t>(angle_index(a))], sintab[static_cast<size_t>(angle_index(a))],
                              int_to_fixed(i % 3 - 1), FIXED_ONE};
    }
    for (int i = 0; i < nlines; ++i) {
        const int from = i % np;
        const int to = (from + (i < np ? 1 : 7)) % np;
        fig.lines[i] = Line{&fig.points[from], &fig.points[to]};
    }
}

void BM_MakeSpriteFromFigure(benchmark::State& state) {
    Figure fig;
    make_test_figure(fig, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Sprite s;
        init_empty_sprite(s);
        make_sprite_from_figure(s, fig);
        benchmark::DoNotOptimize(s.anims);
        free_sprite(s);
    }
    state.counters["lines"] = fig.nlines;
    free_figure(fig);
}

void BM_LoadAlphabet(benchmark::State& state) {
    for (auto _ : state) {
        if (load_alphabet("data/") != 0) state.SkipWithError("alphabet did not load");
        free_alphabet();
    }
}

// The largest level file that ships, by size.
std::string largest_level() {
    std::string best;
    off_t best_size = -1;
    DIR* dir = opendir("data");
    if (dir == nullptr) return best;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("level_", 0) != 0) continue;
        struct stat st {};
        const std::string path = "data/" + name;
        if (stat(path.c_str(), &st) == 0 && st.st_size > best_size) {
            best_size = st.st_size;
            best = path;
        }
    }
    closedir(dir);
    return best;
}

void BM_ReadLevel(benchmark::State& state) {
    const std::string path = largest_level();
    state.SetLabel(path);
    for (auto _ : state) {
        Level level{};
        if (read_level(path.c_str(), level) != 0) state.SkipWithError("level did not load");
        free_level(level);
    }
}

// "volley -v" on the shipped replay of the busiest level: read, load, play
// every frame through the level loop and its drawing, compare the digests.
void BM_VerifyReplay(benchmark::State& state) {
    const char* file = "data/par/level_3_swarm.replay";
    state.SetLabel(file);
    double frames = 0;
    for (auto _ : state) {
        Replay replay;
        Level level{};
        std::string found, error;
        if (load_replay(file, nullptr, replay, level, found, error) != 0) {
            state.SkipWithError(error.c_str());
            free_level(level);
            break;
        }
        replay_play(replay);
        LevelRun run;
        if (level_run_start(run, level)) {
            run.rate.last_report = INT64_MAX / 2;
            while (level_run_frame(nullptr, run, nullptr)) {}
        }
        replay_run_over(run);
        if (replay_playback_result().differs) state.SkipWithError("the replay differs");
        frames += replay_playback_result().frames;
        replay_stop();
        free_level(level);
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(frames / 60, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LevelFrame)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryFloor)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceSprite)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MakeSpriteFromFigure)->Arg(12)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAlphabet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond);

// Allocation counts for the library's memory report (JSON output).
class CountingMemoryManager : public benchmark::MemoryManager {
public:
    void Start() override { start_ = allocation_count(); }
    void Stop(Result* result) override { Stop(*result); }
    void Stop(Result& result) override { result.num_allocs = static_cast<int64_t>(allocation_count() - start_); }

private:
    uint64_t start_ = 0;
};

// The console table, then each level frame set beside its library floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // Processor time: the machine may be shared, and a frame never sleeps
    // here. With repetitions the median stands for the set.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration)
                times_[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : medians_) times_[name] = t;
        bool header = false;
        for (const auto& [name, frame] : times_) {
            if (name.rfind("BM_LevelFrame/", 0) != 0) continue;
            const auto floor = times_.find("BM_LibraryFloor/" + name.substr(14));
            if (floor == times_.end() || floor->second <= 0) continue;
            if (!header) {
                std::printf("\nWhole level frame / its library calls alone (processor time):\n");
                header = true;
            }
            std::printf("  %4s cubes: %8.1f us / %8.1f us = %.3f\n", name.substr(14).c_str(), frame, floor->second,
                        frame / floor->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    screen = open_bench_display();
    // Level files name their sprite files from the repository root.
    if (chdir(VOLLEY_SOURCE_DIR) != 0) {
        std::perror("chdir");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CountingMemoryManager memory;
    benchmark::RegisterMemoryManager(&memory);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::RegisterMemoryManager(nullptr);
    benchmark::Shutdown();
    return 0;
}
