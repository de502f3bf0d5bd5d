// The residency record and the save-slot members of the state row.
#include "textures/hd_texture_residency.h"

#include <stdlib.h>
#include <string.h>

#include "state/state_neighbours.h"
#include "textures/hd_texture_commands.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_session.h"
#include "textures/hd_texture_session_state.h"
#include "textures/hd_texture_state.h"

namespace {

// Built from single bytes, so it needs no alignment and gives the same value on any host byte
// order.
uint32_t le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Static storage keeps the pointer given to psx_state_neighbours_set valid after textures_install
// returns.
PsxStateNeighbours g_row;

} // namespace

// The header holds four little-endian words: magic at 0, version at 4, VRAM CRC at 8 and pack
// identity at 12. The result points into data, so it lasts only as long as that buffer.
const uint8_t* hd_residency_payload(const uint8_t* data, size_t size, uint32_t pack_identity, uint32_t vram_crc,
                                    size_t* payload_size)
{
    *payload_size = 0;
    // A record of exactly 16 bytes passes and yields a non-null pointer with size 0.
    if (!data || size < kHdResidencyHeader)
        return nullptr;
    if (le32(data) != kHdResidencyMagic || le32(data + 4) != kHdResidencyVersion)
        return nullptr;
    if (le32(data + 12) != pack_identity || le32(data + 8) != vram_crc)
        return nullptr;
    *payload_size = size - kHdResidencyHeader;
    return data + kHdResidencyHeader;
}

uint8_t* hd_residency_build(uint32_t pack_identity, uint32_t vram_crc, const uint8_t* payload, size_t payload_size,
                            size_t* size)
{
    *size = 0;
    uint8_t* out = static_cast<uint8_t*>(malloc(kHdResidencyHeader + payload_size));
    if (!out)
        return nullptr;
    put32(out, kHdResidencyMagic);
    put32(out + 4, kHdResidencyVersion);
    put32(out + 8, vram_crc);
    put32(out + 12, pack_identity);
    // Skipped for an empty payload, because memcpy must not be given a null pointer even for zero
    // bytes.
    if (payload_size)
        memcpy(out + kHdResidencyHeader, payload, payload_size);
    *size = kHdResidencyHeader + payload_size;
    return out;
}

uint32_t hd_residency_vram_crc(const uint16_t* vram)
{
    return hd_texture_crc32_words_le(vram, kHdVramWords);
}

extern "C" int gpu_hd_textures_residency_save(uint8_t** out, size_t* size)
{
    if (!out) {
        if (size)
            *size = 0;
        return 0;
    }
    *out = nullptr;
    if (!size)
        return 0;
    *size = 0;
    HdTextureSession* s = g_hd_session.session.get();
    if (!s || !s->beetle || !g_hd_session.native_vram)
        return 0;
    uint8_t* blob = nullptr;
    size_t n = 0;
    // The blob is a separate malloc'ed buffer. hd_residency_build copies it behind the header, so
    // it is freed below whether or not the build succeeded.
    if (hd_texture_pack_tracking_state_save(s->beetle, &blob, &n) != 1)
        return 0;
    *out = hd_residency_build(hd_texture_pack_identity(s->beetle), hd_residency_vram_crc(g_hd_session.native_vram),
                              blob, n, size);
    free(blob);
    return *out != nullptr;
}

extern "C" int gpu_hd_textures_residency_load(const uint8_t* data, size_t size)
{
    HdTextureSession* s = g_hd_session.session.get();
    if (!data || size < kHdResidencyHeader || !s || !s->beetle || !g_hd_session.native_vram)
        return 0;
    size_t n = 0;
    // The CRC is taken from VRAM as it is now, so the saved VRAM must be back in place before this
    // call or the record is refused.
    const uint8_t* payload = hd_residency_payload(data, size, hd_texture_pack_identity(s->beetle),
                                                  hd_residency_vram_crc(g_hd_session.native_vram), &n);
    // The payload is parsed in full before the load is asked to touch the session's tracking.
    if (!payload || hd_texture_pack_tracking_state_check(payload, n) != 1)
        return 0;
    return hd_texture_pack_tracking_state_load(s->beetle, payload, n) == 1 ? 1 : 0;
}

extern "C" void textures_install(void)
{
    // The current row is copied first, so members other than the two residency functions keep
    // their values.
    g_row = *g_psx_state_nb;
    g_row.hd_residency_save = gpu_hd_textures_residency_save;
    g_row.hd_residency_load = gpu_hd_textures_residency_load;
    psx_state_neighbours_set(&g_row);
    hd_texture_commands_install();
}
