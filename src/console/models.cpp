// SPDX-License-Identifier: MIT
#include "models.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Manages compounds: sets of wire models, each with a base figure and a chain of matrices, plus a
// figure per model holding the transformed result. Advancing multiplies every matrix by its own
// delta, and the result is then rebuilt from the untouched base figure, so rounding does not pile
// up in the points. explode makes such a compound from a figure, one model per line, and
// reset_explosion takes it back to its start. Compounds own their arrays, which free_compound
// releases.
constexpr Figure empty_figure{0, nullptr, 0, nullptr};

// Fraction of a line's starting distance that its midpoint drifts per frame,
// and the Fixed reciprocal that takes one drift step back to the midpoint.
constexpr Fixed DRIFT_FACTOR = 3276;
constexpr Fixed DRIFT_RECIPROCAL = 1311040;
// For a non-negative random number the spin is 0 to 916 per frame, at most about 5 degrees. As the
// sine table is indexed by angle / 256, that comes to 0 to 3 table steps.
constexpr int SPIN_RANGE = 917;

// A count of 0 may give null, so callers must look at the count before taking null as a failure.
Matrix* alloc_matrices(int32_t n) { return static_cast<Matrix*>(std::malloc(static_cast<size_t>(n) * sizeof(Matrix))); }

// Matrix 0 acts first and the last one in the chain last, which is why appended transforms place
// the finished model.
void apply_chain(const Model& model, Figure& fig) {
    for (int32_t k = 0; k < model.nmatrices; ++k) apply_mf(fig, model.matrices[k], fig);
}

// Makes a deep copy: dst shares no memory with src, so both can be freed independently.
void copy_model(const Model& src, Model& dst) {
    alloc_new(src.figure, dst.figure);
    copy_figure(src.figure, dst.figure);
    dst.nmatrices = src.nmatrices > 0 ? src.nmatrices : 0;
    dst.matrices = alloc_matrices(dst.nmatrices);
    dst.deltas = alloc_matrices(dst.nmatrices);
    // When memory runs out the copy keeps its figure but gets an empty chain, so the count never
    // promises matrices that are not there.
    if (dst.nmatrices > 0 && (!dst.matrices || !dst.deltas)) {
        std::free(dst.matrices);
        std::free(dst.deltas);
        dst.matrices = dst.deltas = nullptr;
        dst.nmatrices = 0;
        return;
    }
    if (dst.nmatrices > 0) {
        std::memcpy(dst.matrices, src.matrices, static_cast<size_t>(dst.nmatrices) * sizeof(Matrix));
        std::memcpy(dst.deltas, src.deltas, static_cast<size_t>(dst.nmatrices) * sizeof(Matrix));
    }
}

}  // namespace

// Whatever out held before is overwritten, not freed, so it must not own anything on entry. The
// sources stay untouched.
void join_compounds(Compound& out, const Compound* list, int n) {
    // Set first so that each early return leaves a compound without models.
    out.nmodels = 0;
    int64_t total = 0;
    // Summed in 64 bits so that the total cannot overflow before it is checked; a total too large
    // for the model count is treated as empty.
    for (int i = 0; i < n; ++i) total += list[i].nmodels > 0 ? list[i].nmodels : 0;
    if (total > INT32_MAX) total = 0;
    out.models = static_cast<Model*>(std::malloc(static_cast<size_t>(total) * sizeof(Model)));
    out.figures = static_cast<Figure*>(std::malloc(static_cast<size_t>(total) * sizeof(Figure)));
    if (total == 0) return;
    if (!out.models || !out.figures) {
        std::free(out.models);
        std::free(out.figures);
        out.models = nullptr;
        out.figures = nullptr;
        return;
    }
    out.nmodels = static_cast<int32_t>(total);
    // k runs on across the whole list: after a first compound of 12 models, model 0 of the second
    // lands at 12.
    int32_t k = 0;
    for (int i = 0; i < n; ++i) {
        const Compound& c = list[i];
        for (int32_t j = 0; j < c.nmodels; ++j, ++k) {
            copy_model(c.models[j], out.models[k]);
            alloc_new(c.figures[j], out.figures[k]);
            copy_figure(c.figures[j], out.figures[k]);
        }
    }
}

void add_transform(Compound& comp, const Matrix& m) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        Model& model = comp.models[j];
        const int32_t n = model.nmatrices + 1;
        const size_t bytes = static_cast<size_t>(n) * sizeof(Matrix);
        auto* matrices = static_cast<Matrix*>(std::realloc(model.matrices, bytes));
        // A failed realloc leaves the old block valid, so this model simply goes without the new
        // transform.
        if (!matrices) continue;
        model.matrices = matrices;
        auto* deltas = static_cast<Matrix*>(std::realloc(model.deltas, bytes));
        if (!deltas) continue;  // the grown matrices array stays; the chain keeps its length
        model.deltas = deltas;
        // The length grows only once both arrays have room, as the other functions index both with
        // it.
        model.nmatrices = n;
        model.matrices[n - 1] = m;
        // With an identity delta the new transform stays as it is when the model advances.
        id(model.deltas[n - 1]);
    }
}

void set_last_transform(Compound& comp, const Matrix& m) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        // Deltas are left alone, so a later advance still applies the old delta to the new matrix.
        Model& model = comp.models[j];
        if (model.nmatrices > 0) model.matrices[model.nmatrices - 1] = m;
    }
}

// ms[k - 1] always lands on the last transform, ms[k - 2] on the one before,
// and so on; a chain shorter than k takes only the last matrices of ms.
void set_last_transforms(Compound& comp, const Matrix* ms, int k) {
    if (k <= 0) return;
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        Model& model = comp.models[j];
        // With two matrices in ms and a chain of one, count is 1 and only ms[1] is stored.
        const int count = k < model.nmatrices ? k : model.nmatrices;
        for (int i = 0; i < count; ++i) model.matrices[model.nmatrices - 1 - i] = ms[k - 1 - i];
    }
}

void advance_model(Model& model) {
    for (int32_t k = 0; k < model.nmatrices; ++k) {
        // apply_mm must not write into one of its factors, hence the temporary.
        Matrix t;
        apply_mm(model.matrices[k], model.deltas[k], t);
        model.matrices[k] = t;
    }
}

// Rebuilds the figures at the current position without moving on, for use after transforms have
// been replaced.
void apply_compound(Compound& comp) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        copy_figure(comp.models[j].figure, comp.figures[j]);
        apply_chain(comp.models[j], comp.figures[j]);
    }
}

void advance_compound(Compound& comp) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        // The models move before the figures are rebuilt, so the first advance already shows one
        // step of movement.
        advance_model(comp.models[j]);
        copy_figure(comp.models[j].figure, comp.figures[j]);
        apply_chain(comp.models[j], comp.figures[j]);
    }
}

void free_model(Model& model) {
    std::free(model.matrices);
    std::free(model.deltas);
    model.matrices = nullptr;
    model.deltas = nullptr;
    model.nmatrices = 0;
    free_figure(model.figure);
}

void free_compound(Compound& comp) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        if (comp.models) free_model(comp.models[j]);
        if (comp.figures) free_figure(comp.figures[j]);
    }
    std::free(comp.models);
    std::free(comp.figures);
    // Cleared so that a second free, or a stray read, finds nothing.
    comp.models = nullptr;
    comp.figures = nullptr;
    comp.nmodels = 0;
}

void apply_model(const Model& model, Figure& out) {
    copy_figure(model.figure, out);
    apply_chain(model, out);
}

// Like join_compounds, this overwrites comp without freeing it. The new figures hold lines centred
// on the origin until apply_compound or advance_compound runs their chains.
void explode(const Figure& fig, Compound& comp) {
    const int32_t n = fig.nlines > 0 ? fig.nlines : 0;
    comp.nmodels = 0;
    comp.models = static_cast<Model*>(std::malloc(static_cast<size_t>(n) * sizeof(Model)));
    comp.figures = static_cast<Figure*>(std::malloc(static_cast<size_t>(n) * sizeof(Figure)));
    if (n == 0) return;
    if (!comp.models || !comp.figures) {
        std::free(comp.models);
        std::free(comp.figures);
        comp.models = nullptr;
        comp.figures = nullptr;
        return;
    }
    comp.nmodels = n;
    // The order matters: explode_models works on the points that init_explosion copies.
    init_explosion(fig, comp.models);
    explode_models(comp.models, n);
    for (int32_t i = 0; i < n; ++i) {
        comp.figures[i] = empty_figure;
        make_line(comp.figures[i]);
        copy_figure(comp.models[i].figure, comp.figures[i]);
    }
}

// Fills in only the figures. The matrix pointers and counts stay unset until explode_models has
// run, so the models must not be used or freed in between.
void init_explosion(const Figure& fig, Model* models) {
    for (int32_t i = 0; i < fig.nlines; ++i) {
        Figure& f = models[i].figure;
        f = empty_figure;
        make_line(f);
        // Line i on its own, still pointing into fig's points: decompose
        // copies both ends into the model's own two-point figure.
        const Figure single{fig.npoints, fig.points, 1, &fig.lines[i]};
        decompose(single, &f);
    }
}

void explode_models(Model* models, int n) {
    for (int i = 0; i < n; ++i) {
        Model& model = models[i];
        // A figure without two points keeps the origin as its centre and so does not drift.
        Point c{0, 0, 0, FIXED_ONE};
        if (model.figure.points && model.figure.npoints >= 2) {
            Point& p0 = model.figure.points[0];
            Point& p1 = model.figure.points[1];
            // The midpoint, taken as p1 plus half the difference: ends at 10.0 and 4.0 give 7.0,
            // and the loop below leaves them at 3.0 and -3.0. Centred like this, the line spins
            // about its own middle.
            c.x = fixadd(p1.x, fixsub(p0.x, p1.x) / 2);
            c.y = fixadd(p1.y, fixsub(p0.y, p1.y) / 2);
            c.z = fixadd(p1.z, fixsub(p0.z, p1.z) / 2);
            for (Point* p : {&p0, &p1}) {
                p->x = fixsub(p->x, c.x);
                p->y = fixsub(p->y, c.y);
                p->z = fixsub(p->z, c.z);
            }
        }
        // Drawn even when the chain cannot be stored, so that every later
        // explosion sees the same numbers.
        const Fixed a = next_random() % SPIN_RANGE;
        model.nmatrices = 2;
        model.matrices = alloc_matrices(2);
        model.deltas = alloc_matrices(2);
        if (!model.matrices || !model.deltas) {
            std::free(model.matrices);
            std::free(model.deltas);
            model.matrices = model.deltas = nullptr;
            model.nmatrices = 0;
            continue;
        }
        // Matrix 0 spins the centred line and matrix 1 then carries it back to its place; the
        // other way round, the line would circle the origin.
        id(model.matrices[0]);
        rotate(a, a, a, 0, model.deltas[0]);
        translate(c.x, c.y, c.z, 0, model.matrices[1]);
        // Each advance adds the same 5 percent of the starting distance: a midpoint at 7.0 drifts
        // by about 0.35 per frame and is twice as far out after some 20 frames.
        translate(fixmul(c.x, DRIFT_FACTOR), fixmul(c.y, DRIFT_FACTOR), fixmul(c.z, DRIFT_FACTOR), 0, model.deltas[1]);
    }
}

void reset_explosion(Compound& comp) {
    for (int32_t j = 0; j < comp.nmodels; ++j) {
        Model& model = comp.models[j];
        // Chains that could not be allocated have length 0 and are skipped.
        if (model.nmatrices < 2) continue;
        model.matrices[1] = model.deltas[1];
        // The starting midpoint is not stored but worked back from the drift: 7.0 is 458752, its
        // step is 22932, and 22932 times about 20.005 comes back to within a unit of 458752.
        for (int c = 0; c < 3; ++c) model.matrices[1].m[3][c] = fixmul(model.matrices[1].m[3][c], DRIFT_RECIPROCAL);
        // The spin delta stays, so the explosion runs the same way again. The figures still show
        // the old state until they are rebuilt.
        id(model.matrices[0]);
    }
}
