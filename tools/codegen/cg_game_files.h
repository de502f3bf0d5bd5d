// Writing a game's translation: the function files and the dispatch file
// of one executable under one prefix, and the generator's figures. Shared
// by the build's form (an EXE from the build) and generate (an EXE from
// the player's disc), so both write the same files from the same program.
#pragma once
#include <string>

#include "cg_image.h"

struct CgGameOutput {
    std::string out_dir, prefix, stats_path; // stats_path empty: no figures
    unsigned files = 1;
    bool per_insn = false;
};

// Translates `image` into `out`; false with one sentence in `error` when a
// file cannot be written.
bool cg_write_game_files(const CgImage& image, const CgGameOutput& out, std::string& error);
