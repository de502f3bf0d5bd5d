/*
 * Prepares machines for the save-state tests and turns their saves into something a test can edit.
 * Bytes from save() go through parse() into a Blob, the test changes its header or sections, and
 * build() frames it again for the loader. The CPU state belongs to the caller, while the devices
 * are global and are set up again by the two reset functions. Integers are copied in the host's
 * byte order, both in and out.
 */
#include "state_test_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>

#include <zlib.h>

#include "cg_harness.h"
#include "core/crc32.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram_dirty.h"
#include "state/boot_state.h"
#include "state/netplay_state_digest.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"

namespace statetest {

// Unlike fresh_machine(), this does not itself switch off VRAM dirty tracking or reset the
// neighbour rows.
void load_guest(CPUState& ctx, const std::string& exe, void (*on_vblank)(void))
{
    cg_harness_load(ctx, exe, true);
    gpu_init();
    spu_init();
    cdrom_init(nullptr);
    sio_init();
    mdec_init();
    gpu_set_vblank_callback(on_vblank);
    boot_state_vram_mirror_reset();
    savestate_reset();
}

void fresh_machine(CPUState& ctx)
{
    cg_harness_reset_machine(ctx);
    gpu_init();
    gpu_vram_dirty_set_tracking(0);
    spu_init();
    cdrom_init(nullptr);
    sio_init();
    mdec_init();
    boot_state_vram_mirror_reset();
    savestate_reset();
    psx_state_neighbours_reset();
}

// Returns an empty vector when the save fails, which parse() then rejects as shorter than a
// header.
std::vector<uint8_t> save(CPUState& ctx, bool raw, uint32_t bios, uint32_t entry)
{
    uint8_t* data = nullptr;
    size_t len = 0;
    const int ok = raw ? boot_state_save_buffer_raw(&ctx, bios, entry, &data, &len)
                       : boot_state_save_buffer(&ctx, bios, entry, &data, &len);
    std::vector<uint8_t> out;
    if (ok)
        out.assign(data, data + len);
    // The buffer is handed over to the caller; it starts as null, so freeing it is harmless if
    // nothing was allocated.
    free(data);
    return out;
}

void settle(CPUState& ctx)
{
    const std::vector<uint8_t> b = save(ctx, true);
    // These ids must equal the defaults save() used just above, since the loader compares them
    // with the header.
    boot_state_load_buffer(b.data(), b.size(), 0xB105u, 0x80010000u, &ctx);
}

// memcpy allows any alignment; the caller makes sure four bytes exist at the offset.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t off)
{
    uint32_t v = 0;
    memcpy(&v, b.data() + off, 4);
    return v;
}

void put_u32(std::vector<uint8_t>& b, size_t off, uint32_t v) { memcpy(b.data() + off, &v, 4); }

// Reads nine header words, then for each section a 16-byte header and its payload, so the first
// payload starts at byte 52. On failure the output may be partly filled.
bool parse(const std::vector<uint8_t>& bytes, Blob& out)
{
    if (bytes.size() < 36)
        return false;
    for (int i = 0; i < 9; ++i)
        out.header[i] = u32_at(bytes, 4 * i);
    out.sections.clear();
    size_t off = 36;
    for (uint32_t i = 0; i < out.header[7]; ++i) {
        if (bytes.size() - off < 16)
            return false;
        Section s{};
        s.id = u32_at(bytes, off);
        const uint32_t compressed = u32_at(bytes, off + 4);
        uint64_t len;
        memcpy(&len, bytes.data() + off + 8, 8);
        off += 16;
        // Comparing with the bytes left, instead of adding to the offset, avoids wrap-around for a
        // huge length. The offset never passes the end, so the subtraction cannot underflow.
        if (bytes.size() - off < len)
            return false;
        if (compressed) {
            const uint32_t raw = u32_at(bytes, off);
            s.data.resize(raw);
            // Goes in as the room available and comes back as the length produced, so a stream
            // that inflates to less than it claims is caught.
            uLongf n = raw;
            if (uncompress(s.data.data(), &n, bytes.data() + off + 4, (uLong)(len - 4)) != Z_OK || n != raw)
                return false;
        } else {
            s.data.assign(bytes.begin() + off, bytes.begin() + off + len);
        }
        off += len;
        out.sections.push_back(std::move(s));
    }
    return true;
}

// Header word 7 is replaced by the real section count or by the given one, which may be false on
// purpose; 0 counts as given.
std::vector<uint8_t> build(const Blob& blob, int count)
{
    std::vector<uint8_t> out(36);
    for (int i = 0; i < 9; ++i)
        put_u32(out, 4 * i, blob.header[i]);
    put_u32(out, 28, count < 0 ? (uint32_t)blob.sections.size() : (uint32_t)count);
    for (const Section& s : blob.sections) {
        std::vector<uint8_t> payload = s.data;
        if (s.claimed_raw >= 0) {
            uLongf n = compressBound((uLong)s.data.size());
            payload.assign(4 + n, 0);
            compress2(payload.data() + 4, &n, s.data.data(), (uLong)s.data.size(), 1);
            payload.resize(4 + n);
            // The claim is written unchecked in front of the zlib stream, which lets a test lie
            // about the inflated size.
            put_u32(payload, 0, (uint32_t)s.claimed_raw);
        }
        const size_t at = out.size();
        out.resize(at + 16);
        put_u32(out, at, s.id);
        put_u32(out, at + 4, s.claimed_raw >= 0 ? 1 : 0);
        const uint64_t len = payload.size();
        memcpy(out.data() + at + 8, &len, 8);
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

// Gives the first match or null. The pointer lasts only until sections are added or removed.
Section* find(Blob& blob, uint32_t id)
{
    for (Section& s : blob.sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::vector<uint32_t> ids(const Blob& blob)
{
    std::vector<uint32_t> v;
    for (const Section& s : blob.sections)
        v.push_back(s.id);
    return v;
}

std::string fingerprint(const CPUState& ctx)
{
    NetplayCoreParts core;
    netplay_core_digest_parts(&ctx, &core);
    // Hashes the raw bytes from muldiv_ready_cycle up to the end of the four-byte
    // pending_load_delay, so it relies on the field order in CPUState.
    const uint32_t timing = crc32_compute(&ctx.muldiv_ready_cycle, offsetof(CPUState, pending_load_delay) + 4 -
                                                                       offsetof(CPUState, muldiv_ready_cycle));
    // The text needs 173 characters: 57 of labels, 13 values of 8 digits and 12 spaces.
    char text[256];
    snprintf(text, sizeof text,
             "cpu=%08X clk=%08X tim=%08X ram=%08X dirty=%08X av=%08X spu=%08X mdec=%08X cd=%08X dma=%08X "
             "sio=%08X spad=%08X timing=%08X",
             core.cpu, core.clk, core.tim, core.ram, core.dirty, netplay_av_digest(), netplay_spu_digest(),
             netplay_mdec_digest(), netplay_cdrom_digest(), netplay_dma_digest(), netplay_sio_digest(),
             netplay_spad_digest(), timing);
    return text;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps newline bytes unchanged on Windows.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

} // namespace statetest
