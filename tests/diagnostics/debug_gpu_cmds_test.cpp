// The GPU, widescreen and precision-layer inspection commands over real
// loopback sockets: request -> members the reply holds (or the exact error
// text), against the real GPU core fed GP0 words, the widescreen engine and
// the precision layer, with records injected only into rings nothing feeds
// yet.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "debug_server_fixture.h"
#include "devices/gte/gte_nclip.h"
#include "devices/pgxp/pgxp.h"
#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_member_text.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/fntrace.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_engine.h"
#include "psx_cpu_state.h"
#include "support/switches.h"

namespace {

using Case = psxtest::DebugCase;

// Spells out the entire refusal reply, so a row using it accepts no other wording. The text is not
// escaped and must therefore be plain.
std::string err(const char *text) { return std::string("{\"id\":0,\"ok\":false,\"error\":\"") + text + "\"}"; }

// Builds a GP0 vertex word with y above x, 11 bits each: xy(18, 20) is 0x00140012.
uint32_t xy(int x, int y) { return (uint32_t(y & 0x7FF) << 16) | (uint32_t(x) & 0x7FF); }

// Runs on the software back end, so the tests can write pixels through gpu_get_vram and read them
// back by command. The request helpers come with the fixture it derives from.
class DebugGpuCommands : public psxtest::DebugOutServerFixture {
protected:
    void SetUp() override
    {
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gpu_init();
        // The GPU core is initialised before the base fixture's set-up, so the commands find it
        // ready.
        DebugOutServerFixture::SetUp();
    }
    void TearDown() override
    {
        DebugOutServerFixture::TearDown();
        // Done here and not in the test body, so a test that stops at a failed ASSERT still does
        // not pass the poll hack on to the next one.
        psxtest::set_switch("PSX_POLLHACK_VBLANK", nullptr);
    }
    // A drawing area over all of VRAM, then n shaded quads, each at its own
    // place and colours.
    static void shaded_quads(int n)
    {
        gpu_write_gp0(0xE3000000u);
        // The lower right corner carries y from bit 10 up and x below it: (1023, 511). With the
        // upper left corner at (0, 0), none of the quads is cut off.
        gpu_write_gp0(0xE4000000u | (511u << 10) | 1023u);
        for (int i = 0; i < n; i++) {
            const int x = 10 + i, y = 20;
            // Eight words per quad, a colour and a position for each vertex, in the order top
            // left, top right, bottom left, bottom right. The first word also has the opcode 0x38
            // in its top byte. Adding i changes the first colour, from 0x000010 for quad 0 to
            // 0x000030 for quad 32.
            const uint32_t words[] = {0x38000010u + uint32_t(i), xy(x, y),     0x00000020u, xy(x + 8, y),
                                      0x00000030u,               xy(x, y + 8), 0x00000040u, xy(x + 8, y + 8)};
            for (uint32_t w : words) gpu_write_gp0(w);
        }
    }
};

// Reads in binary so line ends compare exactly as written. A file that cannot be opened yields an
// empty string, which then fails the caller's header check.
std::string slurp(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The count of status polls is hidden, so the test brings it to one short of the VBlank, sends its
// peeks, and lets a single real poll show whether the count moved.
TEST_F(DebugGpuCommands, GpuStateIsAPeekThatLeavesThePollCountAndInterruptsAlone)
{
    psxtest::set_switch("PSX_POLLHACK_VBLANK", "1");
    // polls up to the poll hack's VBlank, wherever the count stood; then
    // 999 more: the next one raises the VBlank again
    i_stat = 0;
    // Brings the unknown count to its end: had it stood at 400, the 600th read would raise bit 0
    // and end the loop. The limit of 1000 keeps the loop finite if the hack is off.
    for (int i = 0; i < 1000 && !(i_stat & 1u); i++) gpu_read_gpustat();
    ASSERT_EQ(i_stat & 1u, 1u) << "the poll hack is on";
    i_stat = 0;
    // Bit 0 was cleared just before, so if it shows up from here on, a new VBlank raised it.
    for (int i = 0; i < 999; i++) gpu_read_gpustat();
    ASSERT_EQ(i_stat & 1u, 0u);
    const uint32_t status = gpu_peek_gpustat();
    char gpustat[40];
    snprintf(gpustat, sizeof gpustat, "\"gpustat\":\"0x%08X\"", status);
    // The direct peek and these two requests read the status three times. If even one of them
    // counted as a poll, it would be the thousandth and set bit 0 before the next check.
    run({{R"({"cmd":"gpu_state"})",
          {gpustat, "\"depth\":15,", "\"draw_offset\":[", "\"vertical_split\":{\"active\":",
           "\"ws\":{\"configured\":0,\"active\":0,", "\"squash\":[1,1]", "\"auto_ui\":{", "\"aspect_cone\":{",
           "\"terrain_angle\":{", "\"backdrop\":{\"veto\":0,"},
          {}},
         {R"({"cmd":"gpu_state"})", {"\"ok\":true"}, {}}});
    EXPECT_EQ(i_stat & 1u, 0u) << "a peek raised the poll hack's VBlank";
    // The thousandth real poll. If a peek had restarted the count, this read would leave bit 0
    // clear.
    gpu_read_gpustat();
    EXPECT_EQ(i_stat & 1u, 1u) << "the peeks counted as polls or reset the count";
    i_stat = 0;
}

// Rows that expect empty rings rely on nothing here feeding them; the dispatch ring is filled by
// hand, and VRAM and the opcode counts through the GPU core.
TEST_F(DebugGpuCommands, CommandStreamTable)
{
    uint16_t *vram = gpu_get_vram();
    ASSERT_NE(vram, nullptr);
    // Marks the last four pixels of row 0. A peek of 8 from x 1020 must show these and then four
    // zeros, and a peek from x -1 must begin with 0000, where wrapping round to x 1023 would give
    // 1233.
    for (int i = 0; i < 4; i++) vram[1020 + i] = uint16_t(0x1230 + i);
    shaded_quads(33);
    // the ring the dispatch hook keeps: five records
    g_disp_tail_seq = 5;
    // The values follow the order of the reply: cycle, target, ra, sp. Cycle and target grow with
    // i so each record can be told apart.
    for (uint32_t i = 0; i < 5; i++) g_disp_tail[i] = FntraceDispTail{100u + i, 0x80010000u + i, 0x80020000u, 0x801FFF00u};
    // Kept because the pointer is set to null further down and has to be put back.
    DebugGp1Record *ring = g_debug_gp1.ring;
    ASSERT_NE(ring, nullptr) << "the server allocates the GP1 trace at start";
    // Widths are brought into 1 to 128: 0 becomes 1 and 500 becomes 128. After capture_quads the
    // list is still empty, since no quad has been drawn since arming. A missing frame number is an
    // error, but a frame with no records is an empty list. For disp_ring, a count of 1000 returns
    // all five records, and 2 returns the newest two, seq 3 and 4.
    run({
        {R"({"cmd":"vram_peek","x":1020,"w":8})", {"\"x\":1020,\"y\":0,\"w\":8,\"h\":1,\"hex\":\"1230123112321233"
                                                    "0000000000000000\""}, {}},
        {R"({"cmd":"vram_peek","w":0})", {"\"w\":1,\"h\":1,"}, {}},
        {R"({"cmd":"vram_peek","x":-1,"y":0,"w":2})", {"\"hex\":\"0000"}, {}},
        {R"({"cmd":"vram_peek","w":500})", {"\"w\":128,\"h\":1,\"hex\":\""}, {}},
        {R"({"cmd":"capture_quads"})", {"{\"id\":0,\"ok\":true}"}, {}},
        {R"({"cmd":"get_quads"})", {"\"count\":0,\"quads\":[]"}, {}},
        {R"({"cmd":"gpu_opcodes"})", {"\"opcodes\":{", "\"0x38\":33"}, {}},
        {R"({"cmd":"gpu_ring_stats"})",
         {"\"total\":0,\"capacity\":0,\"max_words\":12,\"oldest_frame\":0,\"newest_frame\":0}"}, {}},
        {R"({"cmd":"gpu_frame_dump"})", {err("missing frame")}, {}},
        {R"({"cmd":"gpu_frame_dump","frame":3})", {"\"frame\":3,\"count\":0,\"max_words\":12,\"entries\":[]}"}, {}},
        {R"({"cmd":"gpu_timeline","to":1,"from":5})", {err("to < from")}, {}},
        {R"({"cmd":"gpu_timeline","to":3,"from":-5})", {"\"events\":[", "\"truncated\":false}"}, {}},
        {R"({"cmd":"gp1_dump"})", {"\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0}"}, {}},
        {R"({"cmd":"disp_ring","count":1000})",
         {"\"total\":5,\"entries\":[{\"seq\":0,\"cycle\":100,\"target\":\"0x80010000\",",
          "{\"seq\":4,\"cycle\":104,\"target\":\"0x80010004\",\"ra\":\"0x80020000\",\"sp\":\"0x801FFF00\"}]}"},
         {}},
        {R"({"cmd":"disp_ring","count":2})", {"{\"seq\":3,", "{\"seq\":4,"}, {"{\"seq\":2,"}},
        {R"({"cmd":"sp_ring"})", {"\"entries\":["}, {}},
    });
    // 500 wide asks for 128 pixels: 512 hex digits
    const std::string wide = ask(R"({"cmd":"vram_peek","w":500})");
    const size_t at = wide.find("\"hex\":\"");
    ASSERT_NE(at, std::string::npos);
    // The 7 skips the characters of "hex":" itself, so the distance to the closing quote is the
    // number of digits.
    EXPECT_EQ(wide.find('"', at + 7) - (at + 7), 512u);

    // 33 quads after arming: 32 kept, in packet order
    gpu_arm_shaded_quad_capture();
    shaded_quads(33);
    // The first quad kept is i = 0, with corners at x 10 and 18 and y 20 and 28, so the capture
    // holds on to the earliest quads and drops the 33rd.
    run({{R"({"cmd":"get_quads"})",
          {"\"count\":32,\"quads\":[{\"v\":[10,20,18,20,10,28,18,28],\"c\":[\"0x000010\",\"0x000020\",\"0x000030\","
           "\"0x000040\"]}"},
          {}}});

    // Stands in for a trace that was never allocated; the server's own ring goes back straight
    // after the request.
    g_debug_gp1.ring = nullptr;
    run({{R"({"cmd":"gp1_dump"})", {err("gp1 trace not initialized")}, {}}});
    g_debug_gp1.ring = ring;
    // The sequence number is global, so the five made-up records are withdrawn for later tests.
    g_disp_tail_seq = 0;
}

// Many of these settings live outside the server, so several rows end by setting the value to 0
// again, and a query row often checks what the row before it stored.
TEST_F(DebugGpuCommands, WidescreenTable)
{
    run({
        {R"({"cmd":"ws_census","action":"bogus"})", {err("missing start/end (or action on|off)")}, {}},
        {R"({"cmd":"ws_census","start":0,"end":100,"out":"../x.csv"})", {err("bad file name")}, {}},
        {R"({"cmd":"ws_census","action":"on"})", {"\"on\":1,\"seq\":"}, {}},
    });
    // Taken after the census is switched on. Each shaded_quads call also sends two drawing-area
    // words, but the count must grow by 3, not 5, because those draw nothing.
    const uint64_t before = gpu_ws_census_seq();
    shaded_quads(3);
    ASSERT_EQ(gpu_ws_census_seq(), before + 3) << "the census records drawing packets while on";
    // The second identical export must refuse to overwrite the first one's file. For the backdrop
    // margin, -2 means adaptive, -1 whole-row, 0 off and a positive number widen-cols, whereas
    // ws_margin takes -1 as clear and refuses -2. In ws_dbg_stretch the quoted "80010000" is read
    // as hex, and the plain number 2147549184 is the same address in decimal; both come back as
    // 00010000, without the top bit.
    run({
        {R"({"cmd":"ws_census","action":"off"})", {"\"on\":0,"}, {}},
        {R"({"cmd":"ws_census","start":0,"end":100})", {"\"rows\":", "psx_census.csv\",\"seq\":"}, {}},
        {R"({"cmd":"ws_census","start":0,"end":100})", {err("file exists")}, {}},
        {R"({"cmd":"ws_far_threshold","t":1234})", {"\"threshold\":1234,"}, {}},
        {R"({"cmd":"ws_far_threshold"})", {"\"threshold\":1234,\"sz_min\":0,\"sz_max\":0,\"sz_n\":0,"}, {}},
        {R"({"cmd":"ws_far_threshold","t":-1})", {"\"threshold\":-1,"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":-2})", {"\"margin\":-2,\"mode\":\"adaptive\"}"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":-1})", {"\"mode\":\"whole-row\"}"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":6})", {"\"margin\":6,\"mode\":\"widen-cols\"}"}, {}},
        {R"({"cmd":"ws_backdrop_margin"})", {"\"margin\":6,"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":0})", {"\"mode\":\"off\"}"}, {}},
        {R"({"cmd":"ws_margin"})", {err("missing value (>=0 to force, -1 to clear)")}, {}},
        {R"({"cmd":"ws_margin","value":-2})", {err("missing value (>=0 to force, -1 to clear)")}, {}},
        {R"({"cmd":"ws_margin","value":-1})", {"\"override\":-1,\"x_margin\":"}, {}},
        {R"({"cmd":"ws_hud_mode"})", {err("missing tag_rects (0|1)")}, {}},
        {R"({"cmd":"ws_hud_mode","tag_rects":1})", {"\"tag_rects\":1}"}, {}},
        {R"({"cmd":"ws_hud_mode","tag_rects":0})", {"\"tag_rects\":0}"}, {}},
        {R"({"cmd":"ws_aspect","num":16})", {err("need num>0 den>0 (4 3 = squash off)")}, {}},
        {R"({"cmd":"ws_aspect","num":4,"den":3})", {"\"num\":4,\"den\":3}"}, {}},
        {R"({"cmd":"ws_dome","num":4,"den":3})", {"\"on\":1,\"num\":4,\"den\":3}"}, {}},
        {R"({"cmd":"ws_dome","on":0})", {"\"on\":0,\"num\":16,\"den\":9}"}, {}},
        {R"({"cmd":"ws_dome_probe","on":1,"thr":10})", {"\"n\":0,\"funcs\":[]"}, {}},
        {R"({"cmd":"ws_dome_probe","on":0})", {"\"funcs\":["}, {}},
        {R"({"cmd":"ws_dbg_stretch","mode":2,"lo":"80010000","hi":2147549184,"clut":"7fc0"})",
         {"\"mode\":2,\"on\":1,", "\"lo\":\"00010000\",\"hi\":\"00010000\",\"clut\":\"7fc0\","}, {}},
        {R"({"cmd":"ws_dbg_stretch","mode":0})", {"\"mode\":0,"}, {}},
        {R"({"cmd":"ws_backdrop_stretch","pct":40,"thresh":30})", {"\"pct\":40,\"thresh\":30,", "\"dbg\":{"}, {}},
        {R"({"cmd":"ws_backdrop_stretch","pct":0,"thresh":24})", {"\"pct\":0,\"thresh\":24,"}, {}},
        {R"({"cmd":"ws_tag_stats"})",
         {"\"hud_roles\":{\"tag_calls\":0,\"tag_rejected\":0,\"hit\":0,", "\"world_roles\":{\"tag_calls\":0,"}, {}},
        {R"({"cmd":"ws_aspect_cone_site"})", {err("missing address")}, {}},
        {R"({"cmd":"ws_aspect_cone_site","address":"0x80012340"})", {err("aspect-cone site not configured")}, {}},
        {R"({"cmd":"ws_backdrop_ring"})", {"{\"id\":0,\"ok\":true,\"seq\":", "\"ents\":["}, {}},
        {R"({"cmd":"ws_ui_groups"})", {"{\"id\":0,\"ok\":true,\"active\":", "\"join_gap\":24"}, {}},
    });
    const std::string csv = slurp(out_dir() / "psx_census.csv");
    // Searching backwards from position 0 can match only at the very start, so the header must be
    // the first line.
    EXPECT_EQ(csv.rfind("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", 0), 0u);
    // The row of quad 0: x 10, y 20, xmin 10, xmax 18, base_x 0, opcode 0x38, not tagged. The
    // leading columns are left out of the match because their values are not fixed here.
    EXPECT_NE(csv.find(",10,20,10,18,0,0x38,0\n"), std::string::npos) << csv;
    // The export belongs in the output directory, not in the fixture's folder above it or in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists(s_dir->path() / "psx_census.csv"));
    EXPECT_FALSE(std::filesystem::exists("psx_census.csv"));
}

TEST_F(DebugGpuCommands, PgxpAndCoprocessorTable)
{
    const PGXPStoreRecord *stores = nullptr;
    pgxp_store_ring(&stores, nullptr);
    if (!stores) // nothing armed PGXP in this process yet
        run({{R"({"cmd":"pgxp_store_ring"})", {err("pgxp store ring not allocated (engine never armed)")}, {}}});
    // The test never changes texture correction, so geom_correction must report this same value
    // while geometry correction is on.
    const int texture_before = gpu_texture_correction_enabled();
    // two triangles: one left of x 0, one right of it
    for (int k = 0; k < 2; k++) {
        // The record is a packed run of bytes: frame at 0, address at 4, opcode at 8, then three
        // vertices of 20 bytes from offset 10. Bytes not written stay zero and appear as the zeros
        // in the reply.
        PGXPTriangleRecord t{};
        const uint32_t frame = 7, addr = 0x00100000u + uint32_t(k) * 0x40u;
        memcpy(t.body, &frame, 4);
        memcpy(t.body + 4, &addr, 4);
        t.body[8] = 0x30;
        for (int v = 0; v < 3; v++) {
            // Vertices start at 10, 30 and 50. The 16-bit x and y sit at odd offsets within them,
            // the first x at byte 15, which is why they are copied in with memcpy.
            uint8_t *p = t.body + 10 + v * 20;
            p[0] = uint8_t(v);
            // The first triangle has x -60 to -62 and the second 50 to 52, so a lower limit of x 0
            // must keep just the second.
            const int16_t sx = int16_t(k ? 50 + v : -60 - v), sy = 10;
            memcpy(p + 5, &sx, 2);
            memcpy(p + 7, &sy, 2);
        }
        pgxp_note_triangle_detail(&t);
    }
    // Emptying the statistics first makes the one event noted next the only site in the list.
    gte_nclip_stats_reset();
    gte_nclip_exact_sign(1, 0x80012345u);
    // The tolerance "abc" is ignored and 0.25 stays. Shadow listings stop at the end of their
    // space: gpr from index 30 gives keys 0x1E to 0x21 though ten were asked for, and the
    // scratchpad gives its last two words, before 0x1F800400. nclip_stats answers with the values
    // from before its own change: the reset row still lists the site, and "exact":0 reports 1,
    // with the 0 appearing in the next reply.
    run({
        {R"({"cmd":"pgxp","tolerance":"0.25"})", {"\"tolerance\":0.250,"}, {}},
        {R"({"cmd":"pgxp","tolerance":"abc"})", {"\"tolerance\":0.250,"}, {}},
        {R"({"cmd":"pgxp","tolerance": 1.5,"cpu_mode":5})", {"\"cpu_mode\":1,\"tolerance\":1.500,"}, {}},
        {R"({"cmd":"pgxp","cpu_mode":0,"tolerance":0.5})", {"\"cpu_mode\":0,\"tolerance\":0.500,", "\"depth_clear_reasons\":{"}, {}},
        {R"({"cmd":"pgxp","culling":1})", {"\"culling\":1,"}, {}},
        {R"({"cmd":"pgxp","culling":0})", {"\"culling\":0,"}, {}},
        {R"({"cmd":"pgxp","geometry":1})", {"\"enabled\":1,", "\"active\":1,"}, {}},
        {R"({"cmd":"geom_correction"})",
         {"\"geometry_correction\":1,", std::string("\"texture_correction\":") + (texture_before ? "1" : "0"),
          "\"pgxp\":{\"enabled\":", "\"nclip_corrected\":", "\"word\":{\"lookups\":"}, {}},
        {R"({"cmd":"pgxp","geometry":0})", {"\"ok\":true"}, {}},
        {R"({"cmd":"pgxp_shadow","space":"gpr","index":30,"count":10})",
         {"{\"key\":\"0x0000001E\",", "{\"key\":\"0x00000021\","}, {"\"0x00000022\""}},
        {R"({"cmd":"pgxp_shadow","space":"gte","index":31,"count":5})", {"{\"key\":\"0x0000001F\","}, {"0x00000020"}},
        {R"({"cmd":"pgxp_shadow","addr":"0x1F8003F8","count":4})",
         {"{\"key\":\"0x1F8003F8\",", "{\"key\":\"0x1F8003FC\","}, {"0x1F800400"}},
        {R"({"cmd":"pgxp_shadow","addr":"0x1F801000"})", {"\"slots\":[]}"}, {}},
        {R"({"cmd":"pgxp_tri_ring","x0":0})",
         {"\"count\":1,\"tris\":[{\"seq\":", "\"f\":7,\"a\":\"0x00100040\",\"op\":\"0x30\",\"pass\":0,\"v\":[[0,"
          "\"0x00000000\",50,10,0,0,0,0],[1,"},
         {"\"a\":\"0x00100000\""}},
        {R"({"cmd":"pgxp_tri_ring","frame":7,"count":1})", {"\"count\":1,", "\"a\":\"0x00100040\""}, {}},
        {R"({"cmd":"pgxp_tri_ring","frame":8})", {"\"count\":0,\"tris\":[]"}, {}},
        {R"({"cmd":"pgxp_miss_ring","count":-1})", {"\"entries\":[]}"}, {}},
        {R"({"cmd":"gte_ring_dump","count":99999,"newest":0})", {"\"total\":0,\"emitted\":0,\"entries\":[]}"}, {}},
        {R"({"cmd":"gte_intpl_dump","offset":-4})", {"\"total\":0,\"emitted\":0,\"offset\":0,\"entries\":[]}"}, {}},
        {R"({"cmd":"gte_frame_stats"})", {"\"emitted\":0,\"frames\":[]}"}, {}},
        {R"({"cmd":"gte_latch_dump"})", {"\"latch_total\":0,\"emitted\":0,\"entries\":[]}"}, {}},
        {R"({"cmd":"nclip_stats","reset":1})", {"\"sites\":[[\"0x80012345\",1,"}, {}},
        {R"({"cmd":"nclip_stats","exact":0})", {"\"funcs\":[],\"sites\":[]}", "\"exact\":1,"}, {}},
        {R"({"cmd":"nclip_stats","exact":1})", {"\"exact\":0,"}, {}},
        {R"({"cmd":"nclip_stats"})", {"\"exact\":1,"}, {}},
    });
    // The global CPU pointer is swapped twice, first for null to get the refusal, then for a local
    // state with known registers.
    CPUState *saved = debug_cpu_ptr;
    debug_cpu_ptr = nullptr;
    run({{R"({"cmd":"gte_state"})", {err("no cpu")}, {}}});
    CPUState cpu{};
    cpu.gte_ctrl[0] = 0x11112222u;
    // Index 31 is the last data register, so the expected text can include the closing bracket and
    // brace and thereby fix where the list ends.
    cpu.gte_data[31] = 0xABCDEF01u;
    debug_cpu_ptr = &cpu;
    run({{R"({"cmd":"gte_state"})", {"\"gte_exec\":0,\"gte_ctrl\":[\"0x11112222\",", "\"0xABCDEF01\"]}"}, {}}});
    // Has to happen before cpu goes out of scope, or the global pointer would be left pointing at
    // a dead local.
    debug_cpu_ptr = saved;
}

// Calls the two text helpers directly, so it needs neither the fixture nor a server.
TEST(DebugMemberText, DecimalMembersAndPresetNames)
{
    // A number may be quoted and may begin with a point, so .5e1 is 5. Text, nan and the
    // overflowing 1e999 count as not found, and "tol" does not match the longer name. 0x10 is read
    // as decimal up to the x, which leaves 0.
    const struct {
        const char *request;
        bool found;
        double value;
    } decimals[] = {
        {R"({"tolerance":"0.25"})", true, 0.25},  {R"({"tolerance": -1.5})", true, -1.5},
        {R"({"tolerance":.5e1})", true, 5.0},     {R"({"tolerance":"abc"})", false, 0},
        {R"({"tolerance":-nan})", false, 0},      {R"({"tolerance":1e999})", false, 0},
        {R"({"tol":1})", false, 0},               {R"({"tolerance":0x10})", true, 0.0},
    };
    for (const auto &c : decimals) {
        double v = -99;
        EXPECT_EQ(debug_member_decimal(c.request, "tolerance", &v), c.found) << c.request;
        // The value is compared just for rows that expect a number; for the others the return
        // value is the whole check.
        if (c.found) EXPECT_DOUBLE_EQ(v, c.value) << c.request;
    }
    // Names are judged by their path components: "..", "." and an empty one between two slashes
    // are refused, as are a leading slash, a backslash and a colon. "..x.slangp" passes because
    // the dots are merely the start of a longer component, and an empty name is allowed.
    const struct {
        const char *name;
        bool ok;
    } names[] = {
        {"", true},          {"crt.slangp", true},    {"crt/royale.slangp", true}, {"../x.slangp", false},
        {"a/../../x", false}, {"/etc/x", false},        {"a\\b", false},             {"c:x", false},
        {"a//b", false},     {"./x", false},          {"..x.slangp", true},        {"a/..", false},
    };
    for (const auto &c : names) EXPECT_EQ(debug_preset_name_ok(c.name), c.ok) << c.name;
}

}  // namespace
