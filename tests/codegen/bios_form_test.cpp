// The generator's BIOS form on a small hand-made ROM (ROM code, a kernel and
// a shell copied to RAM): regions and their address forms, continuation rows against the resume values their stubs
// store, kernel bodies, patch ranges from install slots, the image record's
// digests, and the profiles it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "cg_bios.h"
#include "config/bios_config.h"
#include "core/crc32.h"

namespace {

uint32_t jal(uint32_t t) { return 0x0C000000u | ((t >> 2) & 0x03FFFFFFu); }
uint32_t addiu(unsigned rt, unsigned rs, int imm) { return 0x24000000u | rs << 21 | rt << 16 | (uint16_t(imm) & 0xFFFF); }
uint32_t lwc2(unsigned rt, unsigned rs, int off) { return 0xC8000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
uint32_t lw(unsigned rt, unsigned rs, int off) { return 0x8C000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
constexpr uint32_t jr_ra = 0x03E00008u, nop = 0;

constexpr uint32_t kKernelOff = 0x1000, kTableOff = 0x2000, kShellOff = 0x3000;

void put(std::vector<uint8_t>& rom, uint32_t off, const std::vector<uint32_t>& words)
{
    std::memcpy(rom.data() + off, words.data(), words.size() * 4);
}

std::vector<uint8_t> make_rom()
{
    std::vector<uint8_t> rom(0x80000, 0);
    // ROM code: 0: jal 0x10 (ROM); 8: jr ra;  0x10: jr ra
    put(rom, 0, {jal(0xBFC00010u), nop, jr_ra, nop, jr_ra, nop});
    // kernel at RAM 0x500: a caller and a callee with a misaligned-looking load
    put(rom, kKernelOff, {addiu(29, 29, -8), jal(0x520), nop, jr_ra, nop, 0, 0, 0,
                          lwc2(0, 4, 1), lw(8, 4, 2), jr_ra, nop});
    put(rom, kTableOff, {0x500});
    // shell linked for RAM 0x80030000: a call inside itself
    put(rom, kShellOff, {jal(0x80030010u), nop, jr_ra, nop, jr_ra, nop});
    return rom;
}

KelvaniteV4::BiosConfig make_profile()
{
    KelvaniteV4::BiosConfig c;
    c.name = "test BIOS";
    c.id = "TESTBIOS";
    c.load_address = c.entry_pc = 0xBFC00000u;
    c.text_size = 0x1000;
    c.out_stem = "TB";
    c.bios_vectors.push_back({0xA0, 9, 0xBFC00000u + kTableOff, 1, 0});
    KelvaniteV4::AddressModelCopy k;
    k.name = "kernel";
    k.rom_lo = 0xBFC00000u + kKernelOff;
    k.rom_hi = k.rom_lo + 0x100;
    k.ram_lo = k.runtime_base = 0x500;
    k.dispatch_ram = 1;
    k.kernel_bless = 1;
    c.address_model_copies.push_back(k);
    KelvaniteV4::AddressModelCopy sh;
    sh.name = "shell";
    sh.rom_lo = 0xBFC00000u + kShellOff;
    sh.rom_hi = sh.rom_lo + 0x40;
    sh.ram_lo = 0x30000;
    sh.runtime_base = 0x80030000u;
    sh.dispatch_ram = 0; // keyed by its ROM copy
    c.address_model_copies.push_back(sh);
    c.install_slots.push_back({0x530, 8, 0});
    c.install_slots.push_back({0x4000, 0x10, 0}); // outside the kernel: no range
    return c;
}

TEST(CodegenBiosForm, RegionsRowsAndResumeValues)
{
    const std::vector<uint8_t> rom = make_rom();
    CgBios b;
    std::string error;
    ASSERT_TRUE(cg_bios_from_rom(make_profile(), rom, {}, b, error)) << error;
    ASSERT_EQ(b.regions.size(), 3u);
    const CgBiosLayout& l = b.layout;
    EXPECT_EQ(l.kernel_ram_lo, 0x500u);
    EXPECT_EQ(l.kernel_ram_hi, 0x600u);
    EXPECT_EQ(l.kernel_rom_off, kKernelOff);
    EXPECT_EQ(l.crc32, crc32_compute(rom.data(), rom.size()));
    EXPECT_EQ(l.sha256.size(), 64u);
    ASSERT_EQ(l.patch_ranges.size(), 1u);
    EXPECT_EQ(l.patch_ranges[0], std::make_pair(0x530u, 0x538u));

    // every row once, sorted; continuation rows name the resume value that
    // converts back to their key
    const std::vector<CgBiosRow> rows = cg_bios_rows(b);
    std::vector<uint32_t> keys;
    for (const CgBiosRow& r : rows)
        keys.push_back(r.key);
    // entries, return points, and the unknown-entry stubs behind each region's last body
    // (shell rows in the ROM form of their keys)
    const std::vector<uint32_t> want = {0x500,       0x50C,       0x520,       0x530,       0x1FC00000u, 0x1FC00008u,
                                        0x1FC00010u, 0x1FC00018u, 0x1FC03000u, 0x1FC03008u, 0x1FC03010u, 0x1FC03018u};
    EXPECT_EQ(keys, want);
    for (const CgBiosRow& r : rows) {
        const size_t at = r.fn.find("_cont_");
        if (at == std::string::npos)
            continue;
        const uint32_t value = uint32_t(std::stoul(r.fn.substr(at + 6), nullptr, 16));
        const bool kernel = r.key >= l.kernel_ram_lo && r.key < l.kernel_ram_hi;
        EXPECT_EQ(kernel ? value - 0xBFC00000u - l.kernel_rom_off + l.kernel_ram_lo : value & 0x1FFFFFFFu, r.key)
            << r.fn;
        EXPECT_EQ(value >> 20, 0xBFCu) << r.fn;
    }
    EXPECT_EQ(rows[1].fn, "TB_func_00000500_cont_BFC0100C");
    EXPECT_EQ(rows[1].body_lo, 0x500u);
    EXPECT_EQ(rows[1].body_hi, 0x520u); // a body runs to the next entry

    const std::string code = cg_emit_bios_code_file(b);
    // the stub stores the resume value and the owner's switch knows it
    EXPECT_NE(code.find("ctx->pc = 0xBFC0100Cu;\n    TB_func_00000500(ctx);"), std::string::npos);
    EXPECT_NE(code.find("case 0xBFC0100Cu: goto L_0000050C;"), std::string::npos);
    // ROM code is uncached: a fetch before every instruction, at its KSEG1 address;
    // kernel code fetches per cache line at its RAM address
    EXPECT_NE(code.find("psx_icache_fetch(ctx, 0xBFC00004u);"), std::string::npos);
    EXPECT_EQ(code.find("psx_icache_fetch(ctx, 0x00000504u);"), std::string::npos);
    // JAL writes the link before and after its delay slot, in run-time form
    size_t n = 0;
    for (size_t p = code.find("ctx->gpr[31] = 0x0000050Cu;"); p != std::string::npos;
         p = code.find("ctx->gpr[31] = 0x0000050Cu;", p + 1))
        n++;
    EXPECT_EQ(n, 2u);
    EXPECT_NE(code.find("ctx->gpr[31] = 0xBFC00008u;"), std::string::npos);
    // misaligned word accesses trap, GTE word loads included
    EXPECT_NE(code.find("const uint32_t a = ctx->gpr[4] + 0x00000002u;"), std::string::npos);
    EXPECT_NE(code.find("psx_unaligned_access(ctx, a, 0x00000524u);"), std::string::npos);
    EXPECT_NE(code.find("psx_unaligned_access(ctx, ctx->gpr[4] + 0x00000001u, 0x00000520u);"), std::string::npos);
    EXPECT_EQ(code.find("psx_slice_block_impl(ctx"), std::string::npos);

    // shell code: named and marked by its ROM key, resumed in ROM KSEG1 form,
    // running (links, targets) at its KSEG0 RAM address
    EXPECT_NE(code.find("void TB_func_1FC03000_cont_BFC03008(CPUState* ctx)"), std::string::npos);
    EXPECT_NE(code.find("g_psx_last_fn_entry = 0x1FC03000u;"), std::string::npos);
    EXPECT_NE(code.find("case 0xBFC03008u: goto L_00030008;"), std::string::npos);
    EXPECT_NE(code.find("ctx->gpr[31] = 0x80030008u;"), std::string::npos);
    EXPECT_NE(code.find("ctx->pc = 0x80030010u;"), std::string::npos);
    EXPECT_NE(code.find("g_psx_icache_tv[0] != 0x80030000u"), std::string::npos);

    const std::string disp = cg_emit_bios_dispatch_file(b);
    EXPECT_NE(disp.find("0x00030000u, 0x00030040u, 0x1FC03000u,"), std::string::npos); // the shell window
    EXPECT_NE(disp.find("{0x0000050Cu, 0x00000500u, 0x00000520u},"), std::string::npos);
    EXPECT_NE(disp.find("\"TESTBIOS\""), std::string::npos);
    EXPECT_NE(disp.find("{0x00000530u, 0x00000530u, 0x00000534u},"), std::string::npos); // a stub: one word
    EXPECT_NE(disp.find("TB_psx_bios_kernel_bodies, 4u,"), std::string::npos);
    EXPECT_NE(code.find("psx_unknown_dispatch(ctx, 0xBFC01030u, 0x00000530u);"), std::string::npos);
}

TEST(CodegenBiosForm, RefusesImagesAndProfilesItCannotTranslate)
{
    CgBios b;
    std::string error;
    EXPECT_FALSE(cg_bios_from_rom(make_profile(), std::vector<uint8_t>(1000), {}, b, error));
    EXPECT_NE(error.find("512 KiB"), std::string::npos);

    KelvaniteV4::BiosConfig two = make_profile();
    two.address_model_copies[1].dispatch_ram = 1; // a second kernel
    CgBios b2;
    EXPECT_FALSE(cg_bios_from_rom(two, make_rom(), {}, b2, error));
    EXPECT_NE(error.find("only one kernel"), std::string::npos);

    KelvaniteV4::BiosConfig far = make_profile();
    far.text_size = 0x90000;
    CgBios b3;
    EXPECT_FALSE(cg_bios_from_rom(far, make_rom(), {}, b3, error));
}

} // namespace
