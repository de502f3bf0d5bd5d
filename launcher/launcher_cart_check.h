// The cartridge profiles' media check: a ROM file's CRC-32, SHA-256 and
// SHA-1 (after an iNES or copier header) against the fingerprints and
// known-dump rows the host gives, the verdict with its message, and the
// report the game panel copies. Only a profile other than the
// PlayStation one reaches it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"

// A known-dump row of the host's table (48 bytes); any text may be null.
struct LauncherRomVariant {
    const char* label;
    const char* sha256;
    const char* sha1;
    const char* crc32;
    int32_t accepted;
    const char* note;
};
static_assert(sizeof(LauncherRomVariant) == 48, "a known-dump row is 48 bytes");

// Judges the whole file's bytes into the model's media results.
void lm_check_cartridge(LauncherModel* model, const uint8_t* data, size_t size);
// What the game accepts, e.g. "the supported ROM (SHA-1 ...)".
void lm_rom_requirement(const LauncherModel* model, char* out, size_t size);
// The multi-line report; returns its length.
int launcher_model_rom_report(const LauncherModel* model, char* buf, size_t size);
