// The residency record a save slot keeps beside its state ("PHDR"): the
// CRC-named reader's upload tracking, tied to the pack and to the exact
// VRAM it describes, so a loaded state keeps its replacements.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint32_t kHdResidencyMagic = 0x52444850; // "PHDR"
constexpr uint32_t kHdResidencyVersion = 2;
constexpr size_t kHdResidencyHeader = 16;

// The tracking bytes behind a header that names this pack and this VRAM;
// null (and *size 0) for anything else.
const uint8_t* hd_residency_payload(const uint8_t* data, size_t size, uint32_t pack_identity, uint32_t vram_crc,
                                    size_t* payload_size);

// The header and the payload in one malloc'ed buffer; null when it cannot
// be allocated.
uint8_t* hd_residency_build(uint32_t pack_identity, uint32_t vram_crc, const uint8_t* payload, size_t payload_size,
                            size_t* size);

// CRC-32 of the whole VRAM, each word fed low byte first.
uint32_t hd_residency_vram_crc(const uint16_t* vram);

extern "C" {
// 1 with a malloc'ed record the caller frees; 0, *out null, *size 0.
int gpu_hd_textures_residency_save(uint8_t** out, size_t* size);
// 1 when the tracking was taken over; 0 when nothing changed.
int gpu_hd_textures_residency_load(const uint8_t* data, size_t size);
}
