// SPDX-License-Identifier: MIT
// Models (figures moving along matrix chains), compounds and explosions.
#pragma once

#include <cstdint>

#include "figures.h"

struct Model {
    Figure figure;
    int32_t nmatrices;
    Matrix* matrices;
    Matrix* deltas;
};

struct Compound {
    int32_t nmodels;
    Model* models;
    Figure* figures;
};

void join_compounds(Compound& out, const Compound* list, int n);
void add_transform(Compound& comp, const Matrix& m);
void set_last_transform(Compound& comp, const Matrix& m);
void set_last_transforms(Compound& comp, const Matrix* ms, int k);
void advance_compound(Compound& comp);
void apply_compound(Compound& comp);
void free_compound(Compound& comp);
void advance_model(Model& model);
void apply_model(const Model& model, Figure& out);
void free_model(Model& model);

void explode(const Figure& fig, Compound& comp);
void init_explosion(const Figure& fig, Model* models);
void explode_models(Model* models, int n);
void reset_explosion(Compound& comp);
