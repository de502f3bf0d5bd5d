// The bank table (65,536 ids, id 0 is VRAM), the packet arenas and the
// optional precision record that follows a packet. Banks live for the
// process, so a pixel pointer handed to the renderer stays valid.
#include "mods/mod_texture_banks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "gpu/gl_banks.h"
#include "gpu/gpu_mod_packets.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_services.h"
#include "psx_memory.h"

namespace {

// Keeps images defined by mods and recognises the guest packets that use them. Allocating packet
// memory records an arena and updates the range shown to the GPU; defining a bank copies its
// pixels, and an undefined bank can be supplied by the resolver when its pixels are asked for. The
// GPU hooks check a packet's address against the arenas, take the bank id from the packet and look
// for precision data behind it. All of this shares one BankState, where a defined bank is neither
// replaced nor freed.
struct Bank {
    std::unique_ptr<uint16_t[]> pixels;
    uint32_t width = 0, height = 0;
};

struct Arena {
    uint32_t base, length;
};

struct BankState {
    Bank banks[65536];
    uint32_t bank_bytes = 0;
    PsxModTextureBankResolver resolver = nullptr;
    bool resolving = false;
    bool batching = false;
    Arena arenas[16] = {};
    int arena_count = 0;
};

BankState& state()
{
    static BankState* s = new BankState(); // lives for the process, as the banks do
    return *s;
}

// The GPU asks about triangles read from the range that holds every arena.
void show_arenas_to_gpu(const BankState& s)
{
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int i = 0; i < s.arena_count; ++i) {
        lo = std::min(lo, s.arenas[i].base);
        hi = std::max(hi, s.arenas[i].base + s.arenas[i].length);
    }
    // One span covers the gaps too: arenas at 0x1000 with length 0x100 and at 0x3000 with length
    // 0x200 give base 0x1000 and length 0x2200. The packet functions therefore test each arena
    // again.
    gpu_mod_packets_set_range(s.arena_count ? lo : 0, s.arena_count ? hi - lo : 0);
}

// 256 MiB of texels in total. The largest bank, 1024 by 512, takes 1 MiB, so 256 of those fill it.
constexpr uint32_t kBankByteLimit = 0x10000000u;
constexpr uint32_t kPrecisionTag = 0x48545031u;

float word_float(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

int source_pixels(uint32_t bank, const uint16_t** px, int* w, int* h)
{
    uint32_t width = 0, height = 0;
    const uint16_t* p = mod_texture_bank_pixels(bank, &width, &height);
    if (!p)
        return 0;
    *px = p;
    *w = int(width);
    *h = int(height);
    return 1;
}

int no_netplay_banks(void) { return 0; }

const GlBankSource k_source = {source_pixels, no_netplay_banks};

} // namespace

extern "C" {

int psx_mod_define_texture_bank(uint32_t id, uint32_t width, uint32_t height, const uint16_t* texels)
{
    // Only the low 16 bits count, so 0x10005 means bank 5.
    const uint32_t bank = id & 0xFFFFu;
    if (bank == 0 || !texels || width < 1 || width > 1024 || height < 1 || height > 512)
        return 0;
    BankState& s = state();
    Bank& b = s.banks[bank];
    const size_t bytes = size_t(width) * height * 2;
    // Defining a bank again succeeds only with the same size and identical texels; anything else
    // is refused, because the renderer may still hold the old pointer.
    if (b.pixels)
        return b.width == width && b.height == height && std::memcmp(b.pixels.get(), texels, bytes) == 0 ? 1 : 0;
    if (uint64_t(s.bank_bytes) + bytes > kBankByteLimit)
        return 0;
    // A failed allocation returns 0 instead of throwing through the C interface. The bank is
    // touched only after the copy exists, so a failure leaves it undefined.
    std::unique_ptr<uint16_t[]> copy(new (std::nothrow) uint16_t[size_t(width) * height]);
    if (!copy)
        return 0;
    std::memcpy(copy.get(), texels, bytes);
    b.pixels = std::move(copy);
    b.width = width;
    b.height = height;
    s.bank_bytes += uint32_t(bytes);
    return 1;
}

void psx_mod_set_texture_bank_resolver(PsxModTextureBankResolver resolver) { state().resolver = resolver; }

int psx_mod_set_texture_bank_batching(int on)
{
    state().batching = on != 0;
    return state().batching ? 1 : 0;
}

uint32_t psx_mod_alloc_texture_packet_memory(uint32_t length, uint32_t alignment)
{
    BankState& s = state();
    // The minimum length also keeps the subtraction of 36 in mod_texture_packet_bank from wrapping
    // below zero.
    if (KelvaniteV4::mod_host_output_scope_on() || s.arena_count >= 16 || length < 40)
        return 0;
    const uint32_t address = psx_mod_gpu_dma_memory_alloc(length, alignment);
    if (address) {
        // The segment bits are dropped, so 0x80100000 is stored as 0x00100000 and a packet matches
        // through any mirror of that address. The caller gets the full address.
        s.arenas[s.arena_count++] = {address & 0x1FFFFFFFu, length};
        show_arenas_to_gpu(s);
    }
    return address;
}

const uint16_t* mod_texture_bank_pixels(uint32_t id, uint32_t* width, uint32_t* height)
{
    const uint32_t bank = id & 0xFFFFu;
    if (!width || !height || bank == 0)
        return nullptr;
    BankState& s = state();
    // The resolver is expected to define the bank before it returns. While it runs, a lookup of
    // another undefined bank gets null instead of calling it again.
    if (!s.banks[bank].pixels && s.resolver && !s.resolving) {
        s.resolving = true;
        // Resets the flag when the block is left, even by an exception; otherwise no later bank
        // could be resolved.
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{s.resolving};
        s.resolver(uint16_t(bank));
    }
    const Bank& b = s.banks[bank];
    *width = b.pixels ? b.width : 0;
    *height = b.pixels ? b.height : 0;
    return b.pixels.get();
}

int mod_texture_bank_batchable(uint32_t id, int excluded, uint32_t mode)
{
    return state().batching && (id & 0xFFFFu) && !excluded && (mode == 0 || mode == 1 || mode == 3) ? 1 : 0;
}

int mod_texture_packet_bank(uint32_t address, const uint32_t* words, int count)
{
    // Only a nine-word packet with command byte 0x34 to 0x37, a shaded textured triangle, can name
    // a bank.
    if (!words || count != 9 || (words[0] >> 26) != 13)
        return 0;
    const BankState& s = state();
    const uint32_t p = address & 0x1FFFFFFFu;
    for (int i = 0; i < s.arena_count; ++i) {
        const Arena& a = s.arenas[i];
        // The whole 36-byte packet must fit: an arena of 256 bytes accepts offsets up to 220.
        if (a.base <= p && p - a.base <= a.length - 36) {
            // These are the top bytes of the second and third colour words, which the triangle
            // command does not use. 0x34 in byte 15 and 0x12 in byte 27 give bank 0x1234.
            const uint32_t byte15 = words[3] >> 24, byte27 = words[6] >> 24;
            return int(byte27 << 8 | byte15);
        }
    }
    return 0;
}

int mod_texture_packet_precision(uint32_t address, float weights[3], float positions[6])
{
    const BankState& s = state();
    const uint32_t p = address & 0x1FFFFFFFu;
    bool inside = false;
    for (int i = 0; i < s.arena_count && !inside; ++i) {
        const Arena& a = s.arenas[i];
        // A packet of 36 bytes, a tag of 4 and nine floats of 4 make 76. The length test comes
        // first so that the subtraction cannot wrap.
        if (a.length > 79 && a.base <= p && p - a.base <= a.length - 76)
            inside = true;
    }
    if (!inside || psx_mod_read_word(address + 36) != kPrecisionTag)
        return 0;
    for (int i = 0; i < 9; ++i) {
        const float f = word_float(psx_mod_read_word(address + 40 + uint32_t(i) * 4));
        if (!std::isfinite(f))
            return 0;
        // Three weights above 0 and up to 1 come first, then six positions within 2048 of zero.
        // Values are stored as they pass, so after a return of 0 the arrays may be partly filled
        // and must not be used.
        if (i < 3) {
            if (!(f > 0.0f && f <= 1.0f))
                return 0;
            if (weights)
                weights[i] = f;
        } else {
            if (!(f >= -2048.0f && f <= 2048.0f))
                return 0;
            if (positions)
                positions[i - 3] = f;
        }
    }
    return 1;
}

void mod_texture_banks_install(void)
{
    static const GpuModPacketHooks k_packets = {mod_texture_packet_bank, mod_texture_packet_precision};
    gpu_set_mod_packet_hooks(&k_packets);
    // Repeats the range for arenas that were allocated before the install.
    show_arenas_to_gpu(state());
#ifndef _WIN32
    gl_set_bank_source(&k_source); // the cross build has no OpenGL renderer to feed
#endif
}

} // extern "C"
