// The optimise job: a profile-guided rebuild. Scheduled from the launcher
// like a rebuild, it runs when the launcher has left for its relaunch: the
// program is built instrumented, trained by a run on the chosen disc
// (headless, a fixed number of frames, in a private folder so the
// player's cards are never touched), built again with the profile, and
// then started as after a rebuild.
#pragma once
#include <string>

#include "codegen/codegen_generate.h"

// Frames the training run plays.
extern const int kCodegenTrainFrames;

// Schedules the optimise the relaunch carries out; 0 with the sentence in
// *error.
int codegen_schedule_optimise(const char* disc, CodegenProgressFn progress, void* context, std::string* error);

// The instrumented build, the training run and the build with its profile
// (the cmake steps' output shown). 1 when the optimised program is built;
// 0 with the sentence in *error.
int codegen_optimise_build(std::string* error);
