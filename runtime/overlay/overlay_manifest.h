// The ".ranges" manifest beside every overlay module: the guest functions
// the module translates, the guest code ranges each was compiled from and
// the CRC-32 those ranges must have in live RAM, the segment base, the pair
// id shared with the module and the provenance line. Manifests are written
// by the compile command and are outside input: anything malformed makes
// the whole manifest unusable.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#define OVERLAY_MAX_RANGES 16
// Guest physical space the manifests may name (8 MiB).
#define OVERLAY_PHYS_LIMIT 0x800000u

struct overlay_manifest_entry {
    uint32_t address;                     // entry as written, segment bits included
    uint32_t crc;                         // CRC-32 of the ranges in R-line order
    uint32_t valid;                       // 1
    uint32_t start[OVERLAY_MAX_RANGES];   // as written (KSEG0 form)
    uint32_t length[OVERLAY_MAX_RANGES];
    uint32_t count;
};

struct overlay_manifest {
    std::vector<overlay_manifest_entry> records; // file order
    uint64_t pair_id = 0;
    int has_pair_id = 0;
    int provenance = 0; // 0 none, 1 hosted-v1, 2 orphan-v1, -1 other or repeated
    uint32_t segment = 0x80000000u;
};

// Parses manifest text. 1 with out filled when the manifest is usable (at
// least one record, every acceptance rule met); 0 otherwise.
int overlay_manifest_parse(const char* text, size_t size, overlay_manifest* out);

// Reads and parses the file at path; 0 when it cannot be read or is not
// usable.
int overlay_manifest_read(const char* path, overlay_manifest* out);

// Structural test of one record: 1 to 16 word-aligned, disjoint ranges in
// KSEG0 form inside the 8 MiB space holding the word-aligned entry, which
// lies in KUSEG, KSEG0 or KSEG1.
int man_structurally_valid(const overlay_manifest_entry* e);
