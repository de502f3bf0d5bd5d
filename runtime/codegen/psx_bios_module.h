// BIOS modules: a known BIOS image the program has no compiled-in backend
// for is translated and compiled once by the overlay toolchain beside the
// executable into a shared module, cached under "<root>/cache/bios" (a
// folder only this user may enter), pinned by the module's SHA-256 and
// loaded on later starts; loading checks the pin, the module's ABI tag and
// code-generator hash, hands it the contract table and registers the
// backend it exports. Plain functions over a little file-scope state (the
// progress callback and the last message); one acquire at a time.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "psx_dispatch.h"

typedef void (*PsxBiosModuleProgressFn)(void* context, float fraction, const char* text);

// The backend for the image at bios_path: registered already, loaded from
// the cache, or (allow_build) built first. Null with a sentence in error
// (cut to capacity - 1 bytes; nothing when error is null or capacity 0).
const PsxBiosBackend* psx_bios_module_acquire(const char* bios_path, const char* root, int allow_build,
                                              char* error, size_t capacity);
// Loads one module, checks it against its pin and registers its backend.
const PsxBiosBackend* psx_bios_module_load(const char* module_path, char* error, size_t capacity);
// 1 when the file is a known image whose module exists at its cache path.
int psx_bios_module_is_cached(const char* bios_path, const char* root);
// "<root>/cache/bios/<arch>/bm<abi>_<hash>_f0/<stem>_<CRC>.so"; 1 when it
// fitted into buf.
int psx_bios_module_cache_path(const char* root, const char* stem, uint32_t crc, char* buf, size_t size);
// 1 when a compiled-in backend exists and the toolchain under root is whole.
int psx_bios_module_supported(const char* root);
// The display id of the known image, or null.
const char* psx_bios_module_known_id(uint32_t crc, uint32_t size);
void psx_bios_module_set_progress(PsxBiosModuleProgressFn fn, void* context);
// Back to no progress callback and no message.
void psx_bios_module_reset(void);
// The last "psx_bios_module: " note (empty before the first).
const char* psx_bios_module_last_message(void);

// One line of the builder's output as progress: the fraction (-1: none)
// and the text shown; false for a line that reports nothing.
bool psx_bios_module_progress_of_line(const char* line, float* fraction, std::string* text);

// The builder's words for a known image (tests read them).
struct PsxBiosModuleToolchain {
    std::string dir, builder, include, compiler; // compiler empty: a C++ compiler on PATH
};
bool psx_bios_module_probe(const char* root, PsxBiosModuleToolchain* out);
std::vector<std::string> psx_bios_module_command(const PsxBiosModuleToolchain& tc, const char* bios_path,
                                                 const char* stem, const char* module_path);
