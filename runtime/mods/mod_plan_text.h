// A plan's canonical text (the bytes its fingerprint hashes, the same in
// every build) and the conflict rules by which resolution accepts writes
// and overlays: owned spans, guard agreement and the conflict key texts.
// Pure functions.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mods/mod_resolution.h"

namespace KelvaniteV4 {

std::string hex_bytes(const std::vector<uint8_t>& bytes);
// "<target>:0x<a>-0x<a+1>", the one-byte range of a contested byte.
std::string overlap_resource(ModPatchTarget target, uint64_t address);

// False (text empty, `error` set) only when a resource path has no UTF-8
// form, which a path of the host can have on Windows.
bool canonical_resolution(const std::vector<const ModPackage*>& packages,
                          const std::map<std::string, ModSelection>& selections,
                          const std::vector<ModResolution::Write>& writes,
                          const std::vector<ModResolution::Overlay>& overlays,
                          const std::vector<ModResolution::DerivedDisc>& derived_discs,
                          const std::vector<ModResolution::Plugin>& plugins,
                          const std::vector<ModResolution::Resource>& resources, const std::string& source_disc,
                          std::string& text, std::string* error);

using ModOwnedSpanVisitor =
    std::function<bool(uint64_t address, const uint8_t* guard, const uint8_t* replace, uint64_t length)>;
// Visits each owned span in field order; a visitor returning false stops
// the walk.
void for_each_owned_span(const ModResolution::Write& write, const ModOwnedSpanVisitor& visitor);
bool writes_overlap(const ModResolution::Write& a, const ModResolution::Write& b);
bool write_overlap_mismatch(const ModResolution::Write& a, const ModResolution::Write& b, uint64_t& at);

// The conflict passes: the accepted items in order; every refusal adds an
// error and (for clashes) a diagnostic.
std::vector<ModResolution::Write> accept_writes(const std::vector<ModResolution::Write>& gathered,
                                               std::vector<std::string>& errors,
                                               std::vector<ModResolution::Diagnostic>& diagnostics);
std::vector<ModResolution::Overlay> accept_overlays(const std::vector<ModResolution::Overlay>& gathered,
                                                   const std::vector<ModResolution::Write>& writes,
                                                   std::vector<std::string>& errors,
                                                   std::vector<ModResolution::Diagnostic>& diagnostics);

} // namespace KelvaniteV4
