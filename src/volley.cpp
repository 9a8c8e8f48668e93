// SPDX-License-Identifier: MIT
#include "console/main.h"

int main(int argc, char** argv) { return run_main(argc, argv); }
