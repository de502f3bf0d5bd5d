// A built-in plug-in that proves the hook paths on a running guest: it
// overrides the first function of the hook probe program (found by its two
// guard words, so any other program runs unchanged) and counts VBlanks and
// the demo's frames in mod counters. Activated only when a plan lists
// "kelvanite.hook_probe".
#pragma once
#include <cstdint>

namespace KelvaniteV4 {

constexpr const char* kHookProbeId = "kelvanite.hook_probe";
// Where the probe program links its hooked function, and its first words.
constexpr uint32_t kHookProbeAddress = 0x80010000u;
constexpr uint32_t kHookProbeGuards[2] = {0x00841021u, 0x03E00008u}; // addu v0,a0,a0; jr ra

// Registers the override and the VBlank callback (install time).
void mod_hook_probe_register();
void mod_hook_probe_activate();

} // namespace KelvaniteV4
