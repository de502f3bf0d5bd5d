// [deduzoiler] and the code-generation lists; [netplay], [video] and
// [load_accel]; draw-distance clamps, mod immediate sites and the refused
// [quality] table.
#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::GameConfig;

class Tables : public Project {};

// ---- [deduzoiler] ----

TEST_F(Tables, DeduzoilerDefaults)
{
    // The base text sets nothing but seeds in [deduzoiler], so the other values checked here are
    // what the loader supplies.
    const GameConfig cfg = load("");
    EXPECT_EQ(cfg.seeds, root / "seeds.txt");
    EXPECT_TRUE(cfg.strict);
    EXPECT_EQ(cfg.discovery, "whole-image");
    EXPECT_EQ(cfg.out_dir, root / "generated");
    // Comes from exe = "game.exe" without its extension, not from the title "Test Title".
    EXPECT_EQ(cfg.out_stem, "game");
    // Optional paths stay empty when not given; joining them to the root regardless would make
    // them name the project folder.
    EXPECT_TRUE(cfg.bios_thunks.empty());
    EXPECT_TRUE(cfg.bios_config.empty());
    EXPECT_TRUE(cfg.instruction_patches.empty());
    EXPECT_TRUE(cfg.mod_instruction_sites.empty());
    EXPECT_TRUE(cfg.hot_funcs.empty());
    EXPECT_TRUE(cfg.load_charge_batch_funcs.empty());
    EXPECT_FALSE(cfg.load_charge_batch);
}

TEST_F(Tables, DeduzoilerKeysAndOutStem)
{
    const GameConfig cfg = load("bios_thunks = \"t.txt\"\nbios_config = \"/abs/bios.toml\"\n"
                                "out_dir = \"gen\"\nstrict = false\ndiscovery = \"reachable\"\n");
    EXPECT_EQ(cfg.bios_thunks, root / "t.txt");
    EXPECT_EQ(cfg.bios_config, fs::path("/abs/bios.toml"));
    EXPECT_EQ(cfg.out_dir, root / "gen");
    EXPECT_FALSE(cfg.strict);
    EXPECT_EQ(cfg.discovery, "reachable");

    // Known extensions are dropped but others stay: BOOT.EXE gives BOOT, while QXES_417.26 keeps
    // its .26. A slash, a backslash or a drive colon ends the folder part, so C:game.bin gives
    // game. The four backslashes are two in the TOML text and one in the value. A path ending in a
    // slash leaves an empty stem, which is accepted.
    struct StemCase {
        const char* exe;
        const char* stem;
    } stems[] = {
        {"disc/QXES_417.26", "QXES_417.26"},
        {"disc\\\\BOOT.EXE", "BOOT"},
        {"C:game.bin", "game"},
        {"dir/", ""},
    };
    for (const StemCase& s : stems) {
        // Writes a whole file because kBaseGame already has an exe key and TOML forbids a second
        // one. None of these executables exists, and entry_pc and stack_base are left out, yet the
        // load must succeed.
        const fs::path p = write("game.toml", std::string("[game]\nname = \"N\"\nexe = \"") +
                                                  s.exe + "\"\nload_address = \"0\"\n"
                                                  "text_size = \"4\"\n[deduzoiler]\nseeds = \"s\"\n");
        EXPECT_EQ(KelvaniteV4::load_game_config(p).out_stem, s.stem) << s.exe;
    }
    // A given out_stem is used as written, with its extension.
    EXPECT_EQ(load("out_stem = \"My.EXE\"\n").out_stem, "My.EXE");
}

TEST_F(Tables, DeduzoilerFaults)
{
    // Builds one complete array entry, left open at its end so that more keys can follow.
    const auto patch = [](const char* id, const char* addr) {
        return std::string("[[deduzoiler.patch]]\nid = \"") + id + "\"\naddress = \"" + addr +
               "\"\nexpected = \"0\"\nreplacement = \"0\"\n";
    };
    // 0x80010002 is even but not a multiple of 4, so it is refused. In the alias row both
    // addresses reduce to physical 0x00010000, which is the form the message prints. Rows without
    // '@' expect a message that carries no path.
    expect_faults({
        {"discovery case", "discovery = \"Reachable\"\n",
         "@[deduzoiler].discovery must be 'whole-image' or 'reachable'"},
        {"empty id", patch("", "80010000"), "deduzoiler.patch.id must not be empty"},
        {"halfword aligned", patch("p", "80010002"),
         "@deduzoiler patch 'p' address 0x80010002 is not instruction-aligned"},
        {"duplicate id", patch("p", "80010000") + patch("p", "80010004"),
         "@duplicate [[deduzoiler.patch]] id 'p'"},
        {"alias", patch("a", "80010000") + patch("b", "00010000"),
         "@duplicate [[deduzoiler.patch]] physical address 0x00010000 (KUSEG/KSEG aliases are one "
         "site)"},
        {"bad hex", patch("a", "zz"),
         "config field 'deduzoiler.patch.address': expected hex string, got 'zz' (stoul)"},
    });
    // The entry lacks its replacement; a missing key surfaces as std::out_of_range, not as a
    // worded fault.
    EXPECT_THROW(load("[[deduzoiler.patch]]\nid = \"a\"\naddress = \"0\"\nexpected = \"0\"\n"),
                 std::out_of_range);

    // The note line follows the first entry, so it belongs to patch a. The two addresses are one
    // instruction apart and count as separate sites.
    const GameConfig ok = load(patch("a", "80010000") + "note = \"n\"\n" + patch("b", "80010004"));
    ASSERT_EQ(ok.instruction_patches.size(), 2u);
    EXPECT_EQ(ok.instruction_patches[0].note, "n");
    EXPECT_EQ(ok.instruction_patches[1].address, 0x80010004u);
}

TEST_F(Tables, ModInstructionSitesAndBatching)
{
    const GameConfig cfg =
        load("mod_instruction_sites = [\"80010000\", \"00010000\", \"A0010000\", \"80010000\"]\n"
             "hot_funcs = [\"80020000\", \"80030000\"]\nload_charge_batch = true\n"
             "funcs = [\"1\"]\n[data_shards]\nfuncs = [\"80040000\"]\n");
    // Unlike patches, these sites keep their order, their repeats and their segment aliases: four
    // go in and four come out.
    EXPECT_EQ(cfg.mod_instruction_sites,
              (std::vector<uint32_t>{0x80010000, 0x00010000, 0xA0010000, 0x80010000}));
    // With batching on and no list of its own, the batch list is a copy of hot_funcs.
    EXPECT_EQ(cfg.load_charge_batch_funcs, cfg.hot_funcs);
    // Only the list under [data_shards] counts; the funcs key in [deduzoiler] has no effect here.
    EXPECT_EQ(cfg.data_shard_funcs, (std::vector<uint32_t>{0x80040000}));

    const GameConfig explicit_list = load("hot_funcs = [\"80020000\"]\nload_charge_batch = true\n"
                                          "load_charge_batch_funcs = [\"80050000\"]\n");
    // An explicit list replaces hot_funcs and is not merged with it.
    EXPECT_EQ(explicit_list.load_charge_batch_funcs, (std::vector<uint32_t>{0x80050000}));
    const GameConfig off = load("hot_funcs = [\"80020000\"]\n");
    // Without load_charge_batch the hot functions are not copied.
    EXPECT_TRUE(off.load_charge_batch_funcs.empty());

    // One message covers different reasons: 0xC0010000 lies in KSEG2, 0x80800000 is the first
    // address past 8 MiB, 0x1F800000 is the scratchpad, and 0x80010002 is off a word boundary.
    for (const char* bad : {"C0010000", "80800000", "1F800000", "80010002"})
        EXPECT_EQ(fault(std::string("mod_instruction_sites = [\"") + bad + "\"]\n"),
                  "mod instruction site must be aligned main RAM")
            << bad;
    EXPECT_EQ(fault("[data_shards]\nfuncs = [\"x\"]\n"),
              "config field 'data_shards.funcs': expected hex string, got 'x' (stoul)");
}

// ---- [netplay], [video], [load_accel] ----

TEST_F(Tables, NetplayDefaultsAndValues)
{
    GameConfig cfg = load("");
    EXPECT_FALSE(cfg.content_negotiation);
    EXPECT_FALSE(cfg.require_cue);
    // A flag of its own records whether the key was given, so no LBA value has to stand for
    // "unset".
    EXPECT_FALSE(cfg.has_required_leadout_lba);
    EXPECT_TRUE(cfg.local_viewport.empty());
    EXPECT_FALSE(cfg.offer_vulkan);
    EXPECT_EQ(cfg.vsync_query_func, 0u);

    cfg = load("[netplay]\ncontent_negotiation = true\nrequire_cue = true\nrequired_tracks = 3\n"
               "required_leadout_lba = 123456\nrequired_disc_fp = \"ABCD\"\n"
               "required_disc_fps = [\"EF01\", \"aa\"]\nlocal_viewport = \"VERTICAL_SPLIT\"\n"
               "local_viewport_aspect = \"Adaptive\"\nlocal_viewport_renderer = \"Projection\"\n"
               "local_viewport_width_sites = [\"80010000\", \"C0010004\"]\n"
               "local_viewport_state_addr = \"800F0000\"\n"
               "local_viewport_state_values = [\"1\", \"2\"]\n[video]\noffer_vulkan = true\n");
    EXPECT_TRUE(cfg.content_negotiation);
    EXPECT_TRUE(cfg.require_cue);
    EXPECT_EQ(cfg.required_tracks, 3);
    EXPECT_TRUE(cfg.has_required_leadout_lba);
    EXPECT_EQ(cfg.required_leadout_lba, 123456);
    // Fingerprints and the viewport words are folded to lower case on load, so whatever is
    // compared with them must be lower case too.
    EXPECT_EQ(cfg.required_disc_fp, "abcd");
    EXPECT_EQ(cfg.required_disc_fps, (std::vector<std::string>{"ef01", "aa"}));
    EXPECT_EQ(cfg.local_viewport, "vertical_split");
    EXPECT_EQ(cfg.local_viewport_aspect, "adaptive");
    EXPECT_EQ(cfg.local_viewport_renderer, "projection");
    // The KSEG2 form passes: only bits 0, 1 and 23..28 are tested.
    EXPECT_EQ(cfg.local_viewport_width_sites, (std::vector<uint32_t>{0x80010000, 0xC0010004}));
    EXPECT_EQ(cfg.local_viewport_state_addr, 0x800F0000u);
    EXPECT_EQ(cfg.local_viewport_state_values, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(cfg.offer_vulkan);

    // Empty viewport and aspect: off, accepted.
    cfg = load("[netplay]\nlocal_viewport = \"\"\nlocal_viewport_aspect = \"\"\n");
    // An empty aspect counts as not given and so does not raise the "requires local_viewport"
    // fault. An empty renderer is treated differently: it is refused in the faults below.
    EXPECT_TRUE(cfg.local_viewport.empty());
    // Sixteen width sites pass.
    std::string sixteen = "[netplay]\nlocal_viewport = \"vertical_split\"\n"
                          "local_viewport_renderer = \"projection\"\nlocal_viewport_width_sites = [";
    // Sites run from 0x1000 to 0x103C in steps of 4, aligned and distinct, so the count is the one
    // limit being tried. The comma after the last site is legal in a TOML array.
    for (int i = 0; i < 16; i++) {
        char site[16];
        snprintf(site, sizeof site, "\"%X\",", 0x1000 + 4 * i);
        sixteen += site;
    }
    EXPECT_EQ(load(sixteen + "]\n").local_viewport_width_sites.size(), 16u);
}

TEST_F(Tables, NetplayFaults)
{
    // The table stays open, so rows can add keys to it. Starting from vp or proj gets a row past
    // the "requires" checks and on to the fault it is about.
    const std::string vp = "[netplay]\nlocal_viewport = \"vertical_split\"\n";
    const std::string proj = vp + "local_viewport_renderer = \"projection\"\n";
    std::string seventeen = proj + "local_viewport_width_sites = [";
    for (int i = 0; i < 17; i++)
        seventeen += "\"3\",";   // also misaligned: the count is checked first
    // Words are quoted after lower-casing, so "Horizontal" comes back as 'horizontal'. The state
    // keys are judged by presence and not by value: an address of "0" counts as set, and an empty
    // list passes the "set together" check only to meet its own message. In the alias row,
    // 0x80010000 and 0x00010000 are the same physical word.
    expect_faults({
        {"viewport", "[netplay]\nlocal_viewport = \"Horizontal\"\n",
         "[netplay] local_viewport must be \"vertical_split\", got 'horizontal'"},
        {"aspect", vp + "local_viewport_aspect = \"4:3\"\n",
         "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", \"fixed\", or \"adaptive\", "
         "got '4:3'"},
        {"aspect alone", "[netplay]\nlocal_viewport_aspect = \"16:9\"\n",
         "[netplay] local_viewport_aspect requires local_viewport"},
        {"empty renderer", vp + "local_viewport_renderer = \"\"\n",
         "[netplay] local_viewport_renderer must be \"native_wide\" or \"projection\", got ''"},
        {"renderer alone", "[netplay]\nlocal_viewport_renderer = \"native_wide\"\n",
         "[netplay] local_viewport_renderer requires local_viewport"},
        {"sites without renderer", vp + "local_viewport_width_sites = [\"80010000\"]\n",
         "[netplay] local_viewport_width_sites requires projection renderer"},
        {"sites native_wide",
         vp + "local_viewport_renderer = \"native_wide\"\nlocal_viewport_width_sites = [\"0\"]\n",
         "[netplay] local_viewport_width_sites requires projection renderer"},
        {"seventeen", seventeen + "]\n",
         "[netplay] local_viewport_width_sites supports at most 16 sites"},
        {"misaligned", proj + "local_viewport_width_sites = [\"80010002\"]\n",
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {"beyond 8 MiB", proj + "local_viewport_width_sites = [\"80800000\"]\n",
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {"alias", proj + "local_viewport_width_sites = [\"80010000\", \"00010000\"]\n",
         "[netplay] duplicate local_viewport_width_sites address"},
        {"addr alone", vp + "local_viewport_state_addr = \"80010000\"\n",
         "[netplay] local_viewport_state_addr and local_viewport_state_values must be set "
         "together"},
        {"gate without viewport",
         "[netplay]\nlocal_viewport_state_addr = \"0\"\nlocal_viewport_state_values = [\"1\"]\n",
         "[netplay] local_viewport_state_addr requires local_viewport"},
        {"empty values",
         vp + "local_viewport_state_addr = \"0\"\nlocal_viewport_state_values = []\n",
         "[netplay] local_viewport_state_values must not be empty"},
    });
    // The integer 1 is not converted to a boolean.
    EXPECT_THROW(load("[netplay]\nrequire_cue = 1\n"), toml::type_error);
}

TEST_F(Tables, LoadAccelVsyncQuery)
{
    // The five keys that have to come together. The table is left open so that the event horizon
    // keys can be appended to it.
    const std::string five = "[load_accel.vsync_query]\nfunc = \"80011000\"\n"
                             "counter_addr = \"80020000\"\ngpustat_ptr_addr = \"80020004\"\n"
                             "timer1_ptr_addr = \"80020008\"\ntimer1_cache_addr = \"8002000C\"\n";
    GameConfig cfg = load(five);
    EXPECT_EQ(cfg.vsync_query_func, 0x80011000u);
    EXPECT_EQ(cfg.vsync_query_counter_addr, 0x80020000u);
    EXPECT_EQ(cfg.vsync_query_gpustat_ptr_addr, 0x80020004u);
    EXPECT_EQ(cfg.vsync_query_timer1_ptr_addr, 0x80020008u);
    EXPECT_EQ(cfg.vsync_query_timer1_cache_addr, 0x8002000Cu);
    EXPECT_TRUE(cfg.event_horizon_sites.empty());
    EXPECT_FALSE(cfg.event_horizon_any);

    cfg = load(five + "event_horizon_sites = [\"80011234\"]\n"
                      "event_horizon_extra_sites = [\"80015678\", \"8001567C\"]\n"
                      "event_horizon_any = true\n");
    EXPECT_EQ(cfg.event_horizon_sites, (std::vector<uint32_t>{0x80011234}));
    EXPECT_EQ(cfg.event_horizon_extra_sites.size(), 2u);
    EXPECT_TRUE(cfg.event_horizon_any);

    // None of the five: the horizon keys are not even read.
    cfg = load("[load_accel.vsync_query]\nevent_horizon_sites = [\"bad\"]\n");
    // The word bad also reads as hex 0xBAD, so it is the empty list, not the absence of a fault,
    // that shows the key went unread.
    EXPECT_TRUE(cfg.event_horizon_sites.empty());
    cfg = load("[load_accel]\nother = 1\n");
    EXPECT_EQ(cfg.vsync_query_func, 0u);

    // One key out of five is a fault, whereas none at all, as above, leaves the query off with
    // func 0.
    EXPECT_EQ(fault("[load_accel.vsync_query]\nfunc = \"80011000\"\n"),
              at("[load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, "
                 "and timer1_cache_addr must be set together"));
}

// ---- draw distance, immediates, [quality] ----

std::string clamp(const char* addr, const char* word, int64_t reg, int64_t max)
{
    // reg and max are 64-bit and written as plain integers, so a value such as 2147483648 reaches
    // the loader's range check without wrapping on the way.
    return std::string("[[draw_distance.clamp]]\naddress = \"") + addr + "\"\nexpected = \"" +
           word + "\"\nreg = " + std::to_string(reg) + "\nmax = " + std::to_string(max) + "\n";
}

std::string imm(const char* addr, const char* word, int64_t group, const std::string& values)
{
    // values is pasted between the brackets as it stands, which lets a test pass a list, nothing
    // at all, or a wrong type such as 1.5.
    return std::string("[[mod_immediate.sites]]\naddress = \"") + addr + "\"\nexpected = \"" +
           word + "\"\ngroup = " + std::to_string(group) + "\nvalues = [" + values + "]\n";
}

// Calls the predicate directly and needs no project folder, hence TEST and not TEST_F.
TEST(DrawDistance, ClampReads)
{
    // Packs the MIPS fields; in an immediate-type word, fn fills the low bits of the immediate.
    // For example r(9, 4, 8, 0, 0x10) is 0x24000000 + 0x00800000 + 0x00080000 + 0x10 = 0x24880010,
    // the word the clamp cases use.
    const auto r = [](uint32_t op, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t fn) {
        return op << 26 | rs << 21 | rt << 16 | rd << 11 | fn;
    };
    const uint32_t addiu_8_4 = r(9, 4, 8, 0, 0x10);
    // The shift amount sits in bits 6 to 10, which r() has no argument for, so it is ORed in. This
    // form reads rt alone.
    const uint32_t sll_2_5 = r(0, 0, 5, 2, 0) | (3 << 6);
    // The variable shift takes its amount from rs, so both source registers count as read.
    const uint32_t sllv = r(0, 6, 7, 2, 4);
    const uint32_t add = r(0, 6, 7, 2, 32);
    const uint32_t mult = r(0, 6, 7, 0, 24);
    const uint32_t jr = r(0, 31, 0, 0, 8);
    const uint32_t lui = r(15, 0, 4, 0, 0);
    // Reading the register is not enough: MULT reads r6 and JR reads r31, yet both must give
    // false. For LUI, r4 is the target and the rs field is unused. Register 0 is refused even
    // where ADD names it as a source, and 32 is beyond what a five-bit field can hold.
    struct Case {
        uint32_t word, reg;
        bool reads;
    } cases[] = {
        {addiu_8_4, 4, true}, {addiu_8_4, 8, false}, {sll_2_5, 5, true}, {sll_2_5, 2, false},
        {sllv, 6, true},      {sllv, 7, true},       {add, 6, true},     {add, 7, true},
        {mult, 6, false},     {jr, 31, false},       {lui, 4, false},    {lui, 0, false},
        {r(0, 0, 0, 2, 32), 0, false}, {addiu_8_4, 32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelvaniteV4::draw_distance_clamp_reads(c.word, c.reg), c.reads)
            << std::hex << c.word << " reg " << std::dec << c.reg;
}

TEST_F(Tables, DrawDistanceClamps)
{
    // ADDIU $8, $4, 0x10 reads $4.
    const GameConfig cfg = load(clamp("80010000", "24880010", 4, 1000) +
                                clamp("80010004", "24880010", 4, -2147483648LL));
    ASSERT_EQ(cfg.draw_distance_clamps.size(), 2u);
    EXPECT_EQ(cfg.draw_distance_clamps[0].reg, 4u);
    EXPECT_EQ(cfg.draw_distance_clamps[0].max, 1000);
    // The lowest 32-bit value is accepted, while 2147483648 below is one above the highest and is
    // refused.
    EXPECT_EQ(cfg.draw_distance_clamps[1].max, INT32_MIN);

    // The register range is checked before the instruction, so reg 32 with word 0 gives the range
    // message. The alias row reports the second address as it was written, not its physical form.
    // In the last row the word 0x24880010 writes r8 and reads r4, so a clamp on r8 has nothing to
    // act on.
    expect_faults({
        {"misaligned", clamp("80010002", "24880010", 4, 1),
         "@draw-distance clamp address 0x80010002 is not instruction-aligned"},
        {"alias", clamp("00010000", "24880010", 4, 1) + clamp("80010000", "24880010", 4, 1),
         "@duplicate draw-distance clamp address 0x80010000"},
        {"reg 0", clamp("80010000", "24880010", 0, 1),
         "@draw-distance clamp at 0x80010000: reg must be 1..31"},
        {"reg 32", clamp("80010000", "0", 32, 1),
         "@draw-distance clamp at 0x80010000: reg must be 1..31"},
        {"max 2^31", clamp("80010000", "24880010", 4, 2147483648LL),
         "@draw-distance clamp at 0x80010000: max is not a signed 32-bit value"},
        {"writes only", clamp("80010000", "24880010", 8, 1),
         "@draw-distance clamp at 0x80010000: expected 0x24880010 must be an ALU instruction "
         "that reads reg 8"},
    });
}

TEST_F(Tables, ModImmediateSites)
{
    // ADDIU (opcode 9), LUI (15), LB (32), SW (43).
    const GameConfig cfg =
        load(imm("80010000", "24040010", 0, "1, -1, 65535") + imm("00010000", "3C040000", 63, "5") +
             imm("80010008", "80840000", 1, "0") + imm("8001000C", "AC840000", 2, "0"));
    ASSERT_EQ(cfg.mod_immediate_sites.size(), 4u);
    // 65535 is stored as the bit pattern 0xFFFF, which reads as -1 in an int16_t. The list
    // therefore ends with two equal entries, and repeats are kept.
    EXPECT_EQ(cfg.mod_immediate_sites[0].values, (std::vector<int16_t>{1, -1, -1}));
    // 63 is the highest group allowed.
    EXPECT_EQ(cfg.mod_immediate_sites[1].group, 63u);

    // The first string ends in a comma, which TOML allows in an array and which lets the second
    // append its sixteenth value.
    std::string fifteen, sixteen;
    for (int i = 0; i < 15; i++)
        fifteen += std::to_string(i) + ",";
    sixteen = fifteen + "15";
    EXPECT_EQ(load(imm("80010000", "24040010", 0, fifteen)).mod_immediate_sites[0].values.size(),
              15u);
    // The last word of the 8 MiB; the next address, 0x80800000, is refused below.
    EXPECT_EQ(load(imm("807FFFFC", "24040010", 0, "1")).mod_immediate_sites.size(), 1u);

    // Opcode 39 lies between LB (32) and SW (43) in number but is still refused, so the check
    // cannot be a plain range. The duplicate row repeats the instruction word through a segment
    // alias with another group and value, and is refused all the same: neither of those tells two
    // sites apart.
    expect_faults({
        {"misaligned", imm("80010002", "24040010", 0, "1"),
         "@mod_immediate site 0x80010002: address is not instruction-aligned"},
        {"8 MiB", imm("80800000", "24040010", 0, "1"),
         "@mod_immediate site 0x80800000: address is not main RAM"},
        {"kseg2", imm("C0000000", "24040010", 0, "1"),
         "@mod_immediate site 0xC0000000: address is not main RAM"},
        {"opcode 39", imm("80010000", "9C000000", 0, "1"),
         "@mod_immediate site 0x80010000: expected is not an I-type ALU/load/store instruction "
         "(ADDI..LUI or LB..SW)"},
        {"jump", imm("80010000", "08000000", 0, "1"),
         "@mod_immediate site 0x80010000: expected is not an I-type ALU/load/store instruction "
         "(ADDI..LUI or LB..SW)"},
        {"group -1", imm("80010000", "24040010", -1, "1"),
         "@mod_immediate site 0x80010000: group must be 0..63"},
        {"no values", imm("80010000", "24040010", 0, ""),
         "@mod_immediate site 0x80010000: values must list at least one immediate"},
        {"sixteen", imm("80010000", "24040010", 0, sixteen),
         "@mod_immediate site 0x80010000: at most 15 values"},
        {"65536", imm("80010000", "24040010", 0, "65536"),
         "@mod_immediate site 0x80010000: value 65536 does not fit 16 bits"},
        {"-32769", imm("80010000", "24040010", 0, "-32769"),
         "@mod_immediate site 0x80010000: value -32769 does not fit 16 bits"},
        {"duplicate", imm("80010000", "24040010", 0, "1") + imm("00010000", "24040010", 1, "2"),
         "@duplicate mod_immediate site 0x00010000"},
    });
    // Same address, different word: both kept.
    EXPECT_EQ(load(imm("80010000", "24040010", 0, "1") + imm("80010000", "24050010", 0, "1"))
                  .mod_immediate_sites.size(),
              2u);
    try {
        load(imm("80010000", "24040010", 0, "1.5"));
        ADD_FAILURE() << "float accepted";
    } catch (const toml::type_error& e) {
        // Looks for the name of the library call alone, because the rest of the message is the
        // library's own layout.
        EXPECT_NE(std::string(e.what()).find("toml::value::as_integer(): "), std::string::npos);
    }
}

// Fixes the order of checks when several would fail: clamps, then [quality], then immediate sites.
// The last check puts quality = 3 ahead of the base text because a root key must stand above the
// first table header; appended, it would become a key of [deduzoiler].
TEST_F(Tables, QualityIsRefusedBetweenClampsAndImmediates)
{
    // The leading '@' is for expect_faults(); the last check builds its prefix with at() and so
    // cuts that character off.
    const std::string quality =
        "@[quality.*] graphics presets are no longer supported; delete the [quality] tables (the "
        "title's [video] keys are its only look, and players adjust it through the built-in CRT "
        "Filter and Image Filtering mods, docs/config_schema.md)";
    // In the second row the immediate site is misaligned as well, yet the [quality] message wins.
    // In the third the misaligned clamp is reported first.
    expect_faults({
        {"table", "[quality.high]\nx = 1\n", quality},
        {"over a bad immediate", "[quality]\n" + imm("80010002", "0", 0, "1"), quality},
        {"under a bad clamp", "[quality]\n" + clamp("80010002", "0", 4, 1),
         "@draw-distance clamp address 0x80010002 is not instruction-aligned"},
    });
    // Any value under the root key counts, not only tables.
    EXPECT_EQ(fault_file(write("game.toml", std::string("quality = 3\n") + kBaseGame)),
              at(quality.substr(1)));
}

} // namespace
