// The batch kept in a body's local: which of a body's lines sync it with
// the global, and how.
#include <gtest/gtest.h>

#include <string>

#include "cg_batch_local.h"

namespace {

const std::string kHead = "extern \"C\" void f(CPUState* ctx)\n{\n    uint32_t pf = psx_body_start(ctx, &b, 1u, 0u);\n";
const std::string kLocal = "    uint32_t bt = g_psx_cyc_batch;\n";

std::string body_line(const std::string& line)
{
    const std::string out = cg_batch_local(kHead + line + "\n}\n");
    EXPECT_EQ(out.compare(0, kHead.size() + kLocal.size(), kHead + kLocal), 0) << out;
    return out.substr(kHead.size() + kLocal.size(), out.size() - kHead.size() - kLocal.size() - 3);
}

const std::string kStore = "g_psx_cyc_batch = bt; ", kLoad = "bt = g_psx_cyc_batch;";

} // namespace

TEST(CgBatchLocal, CallsThatMayMoveTheBatchSyncItAndNoOthers)
{
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        // a call as the whole statement, with its value or none
        {"    pf = psx_body_end(ctx, &b, pf, 1u, 2u);",
         "    { " + kStore + "pf = psx_body_end(ctx, &b, pf, 1u, 2u); " + kLoad + " }"},
        {"        ctx->write_word(a, gr3);", "        { " + kStore + "ctx->write_word(a, gr3); " + kLoad + " }"},
        {"    func_00010050(ctx);", "    { " + kStore + "func_00010050(ctx); " + kLoad + " }"},
        // inside an expression: the call's value between the sync, the
        // batch's own use after it on the local
        {"    uw = 0, pf = psx_body_unit_read_apart(ctx, &b, pf, 1u, 2u, 3u), g_psx_cyc_batch -= 4u;",
         "    uw = 0, pf = ({ " + kStore + "auto bt_r = psx_body_unit_read_apart(ctx, &b, pf, 1u, 2u, 3u); " + kLoad +
             " bt_r; }), bt -= 4u;"},
        {"    const uint32_t v = ctx->read_word(a);",
         "    const uint32_t v = ({ " + kStore + "auto bt_r = ctx->read_word(a); " + kLoad + " bt_r; });"},
        {"    pf = psx_body_xfer(ctx, &b, pf, psx_cyc_load_word(ctx, a, 1u, 2u), 0);",
         "    { " + kStore + "pf = psx_body_xfer(ctx, &b, pf, ({ " + kStore +
             "auto bt_r = psx_cyc_load_word(ctx, a, 1u, 2u); " + kLoad + " bt_r; }), 0); " + kLoad + " }"},
        // the batch's uses on the local, the limit left alone
        {"    if (__builtin_expect(g_psx_cyc_batch >= (uint32_t)b.dl || --tk == 0, 0)) {",
         "    if (__builtin_expect(bt >= (uint32_t)b.dl || --tk == 0, 0)) {"},
        {"    g_psx_cyc_batch += 6u;", "    bt += 6u;"},
        {"        g_psx_cyc_batch_limit = 0;", "        g_psx_cyc_batch_limit = 0;"},
        // calls that touch no batch, and the fetch points' own convention
        {"        gr31 = psx_ram_ld32(ram, a);", "        gr31 = psx_ram_ld32(ram, a);"},
        // the inline unit timing takes the batch by address: handed bt
        {"    if (__builtin_expect(!psx_body_unit_set_to(ctx, &g_psx_cyc_batch, 3u, b.dl, l, 40u), 0))",
         "    if (__builtin_expect(!psx_body_unit_set_to(ctx, &bt, 3u, b.dl, l, 40u), 0))"},
        {"        psx_body_unit_waited_over(ctx, &g_psx_cyc_batch, (int32_t)ml - 2);",
         "        psx_body_unit_waited_over(ctx, &bt, (int32_t)ml - 2);"},
        {"        pf = psx_body_pt_lead_s0(pf, 0x00010003u, bt);", "        pf = psx_body_pt_lead_s0(pf, 0x00010003u, bt);"},
        {"    asm goto(\"jmp *%%r11\" : : \"r\"(o) : \"r11\" : L_1);", "    asm goto(\"jmp *%%r11\" : : \"r\"(o) : \"r11\" : L_1);"},
        // the body's end stores it back
        {"body_done:", "body_done:\n    g_psx_cyc_batch = bt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body_line(c.in), c.out) << c.in;
}

TEST(CgBatchLocal, TheLocalStartsAfterTheStartCall)
{
    // the BIOS form enters rather than starts; the lines before are left
    const std::string in = "{\n    g_psx_cyc_batch += 1u;\n    psx_body_prep(ctx);\n"
                           "    uint32_t pf = psx_body_enter(ctx, &b, 1, 0u);\n    g_psx_cyc_batch += 2u;\n}\n";
    EXPECT_EQ(cg_batch_local(in), "{\n    g_psx_cyc_batch += 1u;\n    psx_body_prep(ctx);\n"
                                  "    uint32_t pf = psx_body_enter(ctx, &b, 1, 0u);\n    uint32_t bt = g_psx_cyc_batch;\n"
                                  "    bt += 2u;\n}\n");
}
