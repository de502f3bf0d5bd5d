// The upload tracking of a CRC-named pack as a self-contained
// little-endian blob starting with "HDT1", which save states and pack
// reloads carry. The reader takes data a save slot holds, so it refuses
// anything that does not describe a well-formed tracking exactly.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "textures/hd_texture_tracking.h"

struct HdTexturePack;

namespace hd_texture {

constexpr size_t kStateHeaderBytes = 24, kStateMaxBytes = 0x800000;
constexpr uint32_t kStateMaxUploads = 8192, kStateMaxFragments = 0x40000;

// true for a valid blob, with its next serial and, when asked, its uploads
// (bounds filled, cells empty).
bool parse_tracking_state(const uint8_t* data, size_t size, uint64_t& next_serial, std::vector<Upload>* uploads);

} // namespace hd_texture

// 1 with a malloc'd blob (freed by the caller with free) in *out_data and
// its length in *out_size; 0 with a null address and length 0. A null pack
// writes the empty tracking with next serial 1.
int hd_texture_pack_tracking_state_save(const HdTexturePack* pack, uint8_t** out_data, size_t* out_size);
// 1 when the blob is valid; changes nothing.
int hd_texture_pack_tracking_state_check(const uint8_t* data, size_t size);
// 1 when valid (the pack's tracking is then replaced), 0 otherwise with
// the tracking unchanged.
int hd_texture_pack_tracking_state_load(HdTexturePack* pack, const uint8_t* data, size_t size);
