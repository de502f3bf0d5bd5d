// The overlay form: captured RAM regions (overlay_captures.json) read back,
// translated into overlay modules (one per region: the translated functions
// named by their KSEG0 addresses plus the module contract's exports) and
// described by their manifests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cg_program.h"

struct CgCaptureRegion {
    uint32_t load_addr = 0;          // KSEG0 address of the first byte
    uint32_t guard = 0;              // bytes at the end that are not part of the region
    std::vector<uint8_t> bytes;      // the region and its guard
    std::vector<uint32_t> executed;  // KSEG0 addresses
    std::vector<uint32_t> seeds;     // dispatch entries, KSEG0
};

// Reads a capture file's text. On a fault returns false with one sentence
// in `error` (nothing is kept of a file that breaks the format).
bool cg_captures_parse(const std::string& text, std::vector<CgCaptureRegion>& out, std::string& error);

// The region analysed from its seeds in the overlay form.
CgProgram cg_overlay_analyse(const CgCaptureRegion& region);

// Module source: the generator's prelude, the functions and the contract's
// exports (overlay_abi, overlay_init, overlay_flush_cycles).
std::string cg_emit_overlay_module(const CgProgram& p);
// Manifest text: the provenance line, then one F line per function (KSEG0
// address, CRC-32 of its body in the region) with its R line.
std::string cg_overlay_manifest(const CgProgram& p);
// "XXXXXXXX_YYYYYYYY" with the physical region base and the CRC-32 of the
// region's bytes (guard excluded).
std::string cg_overlay_module_stem(const CgCaptureRegion& region);
