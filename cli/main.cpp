// SPDX-License-Identifier: MIT
// vindle-check: the Vindle analysis from the command line, for collections of images, emulator
// front ends and scripts.
#include "cli/check_main.h"

int main(int argc, char** argv) {
    return vindle::cli::checkMain(argc, argv);
}
