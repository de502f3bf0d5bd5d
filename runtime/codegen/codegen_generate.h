// The code generator host's jobs: generate (our generator's `generate` on
// the player's disc, its JSON-lines progress shown, its exit code worded),
// the BIOS a generate uses (staged, declined, remembered in "bios.cfg", or
// a retail image found near the project by size and CRC-32), and the
// rebuild the launcher schedules, which its relaunch result carries out:
// the build folder built again and the new program started.
#pragma once
#include <stddef.h>

#include <string>

typedef void (*CodegenProgressFn)(void* context, float fraction, const char* text);

// Links the configuration and finds the project, its generator, title
// configuration and build folder: 1 when generate can run (the host is
// ready), 0 otherwise.
int codegen_host_prepare(const struct CodegenHostConfig* cfg);

// The project folder is fit for use: not under the temporary folder and
// writable. 0 with the sentence in *error.
int codegen_preflight(std::string* error);

// The BIOS a generate hands over (absolute), or empty for none; 0 with the
// sentence in *error when a staged BIOS is gone.
int codegen_bios_for_generate(std::string* bios, std::string* error);

// Runs generate on the disc. 1 when it succeeded (the stamp written); 0
// with a sentence in *error.
int codegen_generate(const char* disc, CodegenProgressFn progress, void* context, std::string* error);

// When a generate succeeded here in the last 6 hours (`now`, seconds since
// 1970, not before its stamp) and the generated game or BIOS sources are
// still missing, the note that replaces the launcher's generate help (a
// second generate would only loop), also written to standard error; else
// null. The text lives in the state record.
const char* codegen_loop_breaker_note(long long now);
// Deletes the stamp of the last generate: the sources were found, so a
// later missing-sources state is no generate loop.
void codegen_clear_generate_stamp();

// Schedules the rebuild the relaunch carries out. 0 with a sentence in
// *error when no build folder or toolchain is there.
int codegen_schedule_rebuild(CodegenProgressFn progress, void* context, std::string* error);
int codegen_rebuild_scheduled();

// The launcher asked to leave for a relaunch: the disc (may be empty) and
// the BIOS choice recorded, the scheduled rebuild run (its output shown),
// then the built program started with "--launcher", not waited for (*pid
// when given). 1 when it started (the caller ends this process), 0 with a
// sentence in *error.
int codegen_rebuild_and_relaunch(const char* disc, long* pid, std::string* error);
