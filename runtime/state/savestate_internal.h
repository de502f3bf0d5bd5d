// What the slot files, the migration and the request queue share inside the
// state area.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "psx_cpu_state.h"

namespace savestate {

struct Config {
    bool configured = false;
    uint32_t bios_checksum = 0;
    uint32_t entry_pc = 0;
    uint32_t openbios_word_sum = 0;
    std::string root;      // trailing separators removed
    std::string bios_token;
    std::string dir;       // root/token, or the root alone
    std::string disc_token;
    std::string content_token;
    bool content_valid = true;
    bool title_blocked = false;
};

Config& config();

// 0 <= slot <= 11, configured and the content scope valid.
bool slot_valid(int slot);
// The slot's file with the given extension; false when invalid or too long.
bool slot_file(int slot, const char* ext, std::string& out);
// Creates the folder and its parents; errors are left to the next file step.
void ensure_dir(const std::string& path);
// Moves older state files of the root into per-BIOS folders, once per root.
void migrate_legacy_layout(const std::string& root);
// Counts the folder's state files without a disc token and says so.
void note_legacy_files(const std::string& dir);

// A PC the guest can be resumed at: non-zero, word aligned, dispatchable,
// not an exception vector.
bool usable_resume_pc(uint32_t pc);
// Where a snapshot may resume, best first: the interrupt layer's resume
// context (when it holds one), the hint, the CPU's pc, the compiled resume
// PC, the last interrupt-check PC, the sticky PC, the return address. How
// many were written (at most 7).
int resume_candidates(const CPUState* cpu, uint32_t hint, uint32_t out[7]);
// The current display sampled into 128 x 96 ARGB pixels, alpha forced on;
// a disabled display gives opaque black, or zeros when zero_when_disabled.
void sample_display_thumb(uint32_t* pixels, int zero_when_disabled);

// Drops pending requests, marking them failed (scope change, title block).
void cancel_requests();
void reset_requests();

} // namespace savestate
