// Which BIOS image boots: the file is checked against the registered
// backends by size and CRC-32 and the matching backend activated; a known
// retail image that is not compiled in gets a BIOS module built (after the
// player is told); the built-in OpenBIOS boots when allowed; otherwise the
// player is asked for an image. Also finds a retail image near the
// executable during first-run setup and resolves the names players give
// BIOS files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "codegen/bios_known_images.h"
#include "psx_dispatch.h"

// The BIOS module builder's calls as start-up uses them. Until the builder
// installs its row the table answers "not supported here".
struct BiosModuleOps {
    int (*supported)(const char* root);
    int (*is_cached)(const char* bios_path, const char* root);
    const PsxBiosBackend* (*acquire)(const char* bios_path, const char* root, int build_if_missing,
                                     char* error, size_t capacity);
    // the build's progress callback (context, fraction, text); null removes
    // it. May itself be null: the builder reports no progress.
    void (*set_progress)(void (*fn)(void* context, float fraction, const char* text), void* context);
};
void bios_resolution_set_module_ops(const BiosModuleOps* ops);
void bios_resolution_reset_module_ops();
// The row in force (never null).
const BiosModuleOps* bios_resolution_module_ops();

// The game name shown in BIOS and disc prompts ("Kelvanite" until set; an
// empty name is ignored).
void bios_resolution_set_game_name(const std::string& name);
const std::string& bios_picker_game_name();

// Whether the built-in OpenBIOS may boot (the title's [runtime] openbios).
void bios_resolution_set_openbios_allowed(bool allowed);
bool bios_resolution_openbios_allowed();

// The BIOS image that boots, with its backend active; empty when none is
// usable or the player cancelled. Only an explicit `cli_bios` is used; a
// decisive one (typed on the command line) wins over the bundled BIOS and,
// when it is not usable, ends the resolution empty after its verdict.
std::filesystem::path resolve_bios_for_runtime(const char* cli_bios, const char* argv0,
                                               bool cli_bios_explicit, bool decisive = false);

// True when the file's backend is active afterwards; on false the player
// has been told why.
bool validate_bios_for_launch(const std::filesystem::path& path);

// The registered backend whose image has the file's size and CRC-32, or
// null. *size_out gets the size whenever the file opens, *crc_out the CRC-32
// whenever the whole file was read (both optional). A file of another size
// than a BIOS image is refused unread.
const PsxBiosBackend* bios_backend_for_file(const std::filesystem::path& path, uint32_t* crc_out,
                                            uint64_t* size_out);

// The images this build can boot, for messages.
std::string bios_accepted_images();

// A configured or typed BIOS path (UTF-8) resolved against the current
// folder, the model-token search and the executable's folders; empty for
// empty text.
std::filesystem::path resolve_bios_path(const char* text, const char* argv0);

// An accepted retail image in one of the usual folders at or above the
// executable, or empty.
std::filesystem::path discover_retail_bios_near(const char* argv0);

// "SCPH1001.BIN".
const char* psx_expected_bios_label();
