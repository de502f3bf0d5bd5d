// SPU and CD-ring snapshot records: any bytes go to both readers over a
// busy SPU (console and private voices, reverb, CD input). A refused record
// must leave the SPU as it was; an accepted one must save back to the same
// bytes (the old form gains its zero phase trailer) and must then play.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "devices/spu/spu.h"
#include "psx_guest_clock.h"

namespace {

constexpr uint64_t kNow = 1000000;

void build_busy_spu()
{
    psx_cycle_count = 0;
    spu_init();
    spu_catch_up();
    const uint8_t block[16] = {0x14, 0x07, 0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F, 0x12, 0x34, 0x56, 0x78};
    spu_write(0x1F801DA6u, 0x1000u >> 3);
    for (int i = 0; i < 16; i += 2) spu_write(0x1F801DA8u, (uint32_t)(block[i] | (block[i + 1] << 8)));
    for (uint32_t v = 0; v < 3; ++v) {
        const uint32_t base = 0x1F801C00u + 16u * v;
        spu_write(base + 0, v == 1 ? 0xC030u : 0x3000u);
        spu_write(base + 2, 0x3000u);
        spu_write(base + 4, (uint16_t)(0x0700u + 0x0300u * v));
        spu_write(base + 6, 0x1000u >> 3);
        spu_write(base + 8, 0x8A3Fu);
        spu_write(base + 10, 0x5FC4u);
    }
    const uint32_t regs[][2] = {
        {0x1F801DA2u, 0xC000u}, {0x1F801DC4u, 0x6000u}, {0x1F801DC6u, 0x5000u}, {0x1F801DD4u, 0x0200u},
        {0x1F801DD8u, 0x0100u}, {0x1F801DF4u, 0x0300u}, {0x1F801DFCu, 0x7000u}, {0x1F801D84u, 0x5000u},
        {0x1F801D98u, 0x0003u}, {0x1F801D94u, 0x0004u}, {0x1F801D80u, 0x3FFFu}, {0x1F801D82u, 0x3FFFu},
        {0x1F801DB0u, 0x6000u}, {0x1F801DAAu, 0xBCA5u}, {0x1F801D88u, 0x0007u},
    };
    for (const auto& r : regs) spu_write(r[0], r[1]);
    static int16_t cd[2 * 2000];  // some of it is still queued at the save
    for (int i = 0; i < 2 * 2000; ++i) cd[i] = (int16_t)(i * 97 - 30000);
    spu_cd_audio_push(cd, 2000);
    spu_register_sample_bank(2, block, 16);
    const uint16_t priv[8] = {0x3800u, 0x9F40u, 0x0C00u, 0, 0x80FFu, 0x1FC0u, 0, 0};
    spu_private_voice_play(4, 2, priv, 3);
    psx_cycle_count += 500u * 768u + 300u;
    spu_catch_up();
}

std::vector<uint8_t> save()
{
    std::vector<uint8_t> b(spu_snapshot_bytes());
    spu_snapshot_write(b.data());
    return b;
}

std::vector<uint8_t> save_cd()
{
    std::vector<uint8_t> b(spu_cd_snapshot_bytes());
    spu_cd_snapshot_write(b.data());
    return b;
}

struct Base {
    std::vector<uint8_t> spu, cd;
};

const Base& base()
{
    static const Base b = [] {
        build_busy_spu();
        psx_cycle_count = kNow;
        Base r;
        r.spu = save();
        r.cd = save_cd();
        return r;
    }();
    return b;
}

void restore(const Base& b)
{
    psx_cycle_count = kNow;
    if (!spu_snapshot_read(b.spu.data(), b.spu.size()) || !spu_cd_snapshot_read(b.cd.data(), b.cd.size())) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Base& b = base();
    std::vector<uint8_t> in(data, data + size);  // an owned copy: data may be null for size 0

    restore(b);
    const std::vector<uint8_t> before = save();
    if (spu_snapshot_read(in.data(), in.size())) {
        std::vector<uint8_t> expect = in;
        if (size == 3312 || size == 6456) expect.insert(expect.end(), 4, 0);
        if (save() != expect) abort();
        psx_cycle_count += 64u * 768u;
        spu_catch_up();  // the accepted state plays
    } else if (save() != before) {
        abort();
    }

    restore(b);
    const std::vector<uint8_t> cd_before = save_cd();
    if (spu_cd_snapshot_read(in.data(), in.size())) {
        if (save_cd() != in) abort();
    } else if (save_cd() != cd_before) {
        abort();
    }
    return 0;
}
