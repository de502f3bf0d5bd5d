// The dispatch trace hook against a fake CPU and RAM: dispatch tail, stack
// domains, game-started marker, instruction-log freeze, arm list, bail watch
// and the forwarding to the other hooks; segment misses and range lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "config/psx_switches.h"
#include "core/boot_phase.h"
#include "diag_fakes.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/fntrace.h"
#include "diagnostics/segment_miss.h"

namespace {

// The tail and stack-domain counters are compared by difference from a value read at the start of
// a test, so no test relies on what earlier dispatches left there.
class FntraceTest : public ::testing::Test {
protected:
    // Two tests also call this by hand between their cases, so it has to stay repeatable and bring
    // the trace back to the same state each time.
    void SetUp() override {
        fake_reset();
        fntrace_arm_clear();
        fntrace_clear();
        // A frozen log also stops entry tracing. Left at 1 by one test, it would keep the entry
        // ring empty in the next.
        g_insn_log_frozen = 0;
        parity_trace_arm(0);
    }
    // Builds a new CPU state for each call, so no register carries over from the one before. The
    // default sp stays in the 0x801F window, which keeps plain dispatches from changing the stack
    // domain.
    void dispatch(uint32_t target, uint32_t sp = 0x801FFF00, uint32_t ra = 0x80012345) {
        CPUState cpu = fake_cpu(sp, ra);
        fntrace_record(&cpu, target);
    }
};

TEST_F(FntraceTest, DispatchTailWrapsKeepingTheNewest128) {
    // The sequence number runs on across tests, so the loop index of an entry is its number minus
    // this start.
    const uint64_t start = g_disp_tail_seq;
    for (uint32_t i = 0; i < 300; ++i) {
        // Cycle, target, sp and ra each follow the loop index in their own way, so a stale slot or
        // two swapped fields cannot match by chance.
        g_fake.cycle = 1000 + i;
        dispatch(0x80010000 + i * 4, 0x801FF000 - i * 8, 0x80020000 + i);
    }
    EXPECT_EQ(g_disp_tail_seq, start + 300);
    // Walks back from the newest entry, whose i is 299. With 128 slots the oldest one kept is i =
    // 300 - 128 = 172, and everything before it has been overwritten.
    for (uint32_t back = 1; back <= FNTRACE_DISP_TAIL_SIZE; ++back) {
        const uint64_t n = g_disp_tail_seq - back;
        const uint32_t i = static_cast<uint32_t>(n - start);
        const FntraceDispTail &t = g_disp_tail[n % FNTRACE_DISP_TAIL_SIZE];
        ASSERT_EQ(t.target, 0x80010000 + i * 4) << back;
        EXPECT_EQ(t.sp, 0x801FF000 - i * 8);
        EXPECT_EQ(t.ra, 0x80020000 + i);
        EXPECT_EQ(t.cycle, 1000u + i);
    }
    // The other hooks must get all 300 calls, not just those the tail still holds.
    EXPECT_EQ(g_fake.mod_dispatches, 300u);
    EXPECT_EQ(g_fake.xlate_dispatches, 300u);
    EXPECT_EQ(g_fake.last_mod_target, 0x80010000u + 299 * 4);
}

TEST_F(FntraceTest, StackDomainRecordsOnlyWindowChanges) {
    dispatch(0x80010000, 0);          // domain 0: behaves like the first dispatch of a run
    const uint64_t seq0 = g_spdom_seq;
    dispatch(0x80010004, 0x801FFF00); // from domain 0: sets the domain, no record
    // 0x801FFF00 and 0x801F0010 share the upper half 0x801F, so this is no change although sp fell
    // by almost 64 KiB. It does not become the domain's sp either: the record below still has
    // 0x801FFF00 as prev_sp.
    dispatch(0x80010008, 0x801F0010); // same 64 KiB window
    EXPECT_EQ(g_spdom_seq, seq0);

    // current thread: guest word 0x108 points at the slot holding the TCB
    fake_ram_write(0x108, 0x80001000);
    // The slot's address 0x80001000 is found at RAM offset 0x1000, without its segment bits. The
    // value read there is recorded as it stands, so thread keeps its 0xA0 prefix.
    fake_ram_write(0x1000, 0xA000E35C);
    s_frame_count = 77;
    g_fake.cycle = 5555;
    // The upper half goes from 0x801F to 0x800E, which is the change that writes a record.
    dispatch(0x8001000C, 0x800EFF00, 0x80031111);
    ASSERT_EQ(g_spdom_seq, seq0 + 1);
    const FntraceSpdomRecord &r = g_spdom_ring[seq0 % FNTRACE_SPDOM_SIZE];
    EXPECT_EQ(r.seq, seq0);
    EXPECT_EQ(r.prev_sp, 0x801FFF00u); // the domain's first stack pointer
    EXPECT_EQ(r.new_sp, 0x800EFF00u);
    EXPECT_EQ(r.target, 0x8001000Cu);
    EXPECT_EQ(r.ra, 0x80031111u);
    EXPECT_EQ(r.thread, 0xA000E35Cu);
    EXPECT_EQ(r.frame, 77u);
    EXPECT_EQ(r.cycle, 5555u);

    fake_ram_write(0x108, 0); // no current-thread slot: thread 0
    // Going back to the first window counts as a change too, so this makes the second record.
    dispatch(0x80010010, 0x801FFF00);
    EXPECT_EQ(g_spdom_ring[(seq0 + 1) % FNTRACE_SPDOM_SIZE].thread, 0u);
    // SetUp does not set the frame counter itself, so it is put back here.
    s_frame_count = 0;
}

TEST_F(FntraceTest, GameStartedAtPhysicalEntryOnceWithEffectsInOrder) {
    fntrace_set_game_range(0x80010000);
    EXPECT_EQ(psx_game_started(), 0);
    // Neither the BIOS reset vector nor the word after the entry may count as the game's start.
    dispatch(0xBFC00000);
    dispatch(0x80010004);
    EXPECT_EQ(psx_game_started(), 0);
    dispatch(0xA0010000); // KSEG1 alias of the entry
    EXPECT_EQ(psx_game_started(), 1);
    // The whole list is compared, so a missing, repeated or reordered effect fails.
    const std::vector<std::string> order = {"baseline", "scratch", "cdrom", "boot_capture"};
    EXPECT_EQ(g_fake.effects, order);
    // A second pass through the entry finds the marker set and must not run the effects again.
    dispatch(0x80010000);
    EXPECT_EQ(g_fake.effects.size(), 4u);

    // a new game range clears the marker; a loaded state sets it without effects
    fntrace_set_game_range(0x80010000);
    EXPECT_EQ(psx_game_started(), 0);
    // Any nonzero saved value is brought to 1, as the 7 here shows.
    EXPECT_EQ(fntrace_restore_game_started(7), 1);
    EXPECT_EQ(psx_game_started(), 1);
    EXPECT_EQ(g_fake.effects.size(), 4u);
    EXPECT_EQ(fntrace_restore_game_started(0), 0);
}

TEST_F(FntraceTest, GameStartedInRegisteredNativeTextOnlyWhenAllHold) {
    fntrace_set_game_range(0x80010000);
    // Three cases each lack one of the conditions. The case with all three has to come last,
    // because the marker stays set once it is made.
    struct Case {
        int image, in_text, native, started;
    } cases[] = {{1, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 1}};
    for (const Case &c : cases) {
        g_fake.text_image = c.image;
        g_fake.in_text = c.in_text;
        g_fake.native_ok = c.native;
        // This target is not the game entry, so only the native-text rule can set the marker.
        dispatch(0x80020000);
        EXPECT_EQ(psx_game_started(), c.started) << c.image << c.in_text << c.native;
    }
    // without a game entry nothing marks, not even native text
    fntrace_set_game_range(0);
    // The fakes still hold the last case's three yes answers, so 0x80020000 would mark the game as
    // started if an entry were set.
    dispatch(0x80010000);
    dispatch(0x80020000);
    EXPECT_EQ(psx_game_started(), 0);
    // The direct call needs neither a game entry nor a CPU state.
    fntrace_mark_game_started(nullptr);
    EXPECT_EQ(psx_game_started(), 1);
    fntrace_restore_game_started(0);
}

TEST_F(FntraceTest, ArmedTargetsFillTheEntryRing) {
    fntrace_arm(0x80030000);
    CPUState cpu = fake_cpu(0x801FFE00, 0x80040000);
    // Registers 4 to 7 are a0 to a3 and register 19 is s3 in the MIPS convention. The distinct
    // values show whether the entry took each field from the right register.
    for (int r = 4; r <= 7; ++r) cpu.gpr[r] = 0x100 + r;
    cpu.gpr[19] = 0x333;
    s_frame_count = 12;
    fntrace_record(&cpu, 0x80030004); // not armed
    EXPECT_EQ(g_fntrace_seq, 0u);
    fntrace_record(&cpu, 0x80030000);
    ASSERT_EQ(g_fntrace_seq, 1u);
    // Index 0 holds the first entry because the fixture's clear set the sequence back to 0, as the
    // check above confirmed.
    const FntraceEntry &e = g_fntrace_ring[0];
    EXPECT_EQ(e.frame, 12u);
    EXPECT_EQ(e.target, 0x80030000u);
    EXPECT_EQ(e.ra, 0x80040000u);
    EXPECT_EQ(e.a0, 0x104u);
    EXPECT_EQ(e.a3, 0x107u);
    EXPECT_EQ(e.s3, 0x333u);
    EXPECT_EQ(e.sp, 0x801FFE00u);
    fntrace_record(&cpu, 0xA0030000); // armed addresses compare exactly, unmasked
    EXPECT_EQ(g_fntrace_seq, 1u);
    // This value is a wildcard: the next target is on no list and is recorded all the same.
    fntrace_arm(0xFFFFFFFF);
    fntrace_record(&cpu, 0x80050000);
    EXPECT_EQ(g_fntrace_seq, 2u);
    // Arming 0 switches recording off altogether. Both the wildcard and the address armed at the
    // start stop matching.
    fntrace_arm(0);
    fntrace_record(&cpu, 0x80030000);
    EXPECT_EQ(g_fntrace_seq, 2u);
    s_frame_count = 0;
}

TEST_F(FntraceTest, LowSegmentCallFreezesLaterEntryTracingButIsRecorded) {
    // One target from each of KSEG0, KSEG1 and KUSEG. Without the segment bits they are 0x00, 0x10
    // and 0x3C, all below 0x40.
    const uint32_t low_targets[] = {0x80000000, 0xA0000010, 0x0000003C};
    for (uint32_t low : low_targets) {
        // The freeze outlasts the call that caused it, so every round needs a fresh start. This
        // also empties the ring, which makes the low call entry 1.
        SetUp();
        fntrace_arm(0xFFFFFFFF);
        dispatch(0x80000040); // first address past the low 64 bytes
        EXPECT_EQ(g_insn_log_frozen, 0);
        dispatch(low);
        EXPECT_EQ(g_insn_log_frozen, 1) << std::hex << low;
        // Entry 0 is the call to 0x80000040 and entry 1 the low call: the call that freezes the
        // log still gets its own entry.
        EXPECT_EQ(g_fntrace_seq, 2u);
        EXPECT_EQ(g_fntrace_ring[1].target, low);
        // The wildcard is still armed, so only the freeze can keep this call out of the ring.
        dispatch(0x80010000);
        EXPECT_EQ(g_fntrace_seq, 2u);
    }
}

TEST_F(FntraceTest, ArmListHoldsAtMost32DistinctAddresses) {
    fntrace_arm(0x80010000);
    fntrace_arm(0x80010000);
    EXPECT_EQ(fntrace_arm_count(), 1u);
    // Offers 39 more addresses to a list that holds one. Those for i = 1 to 31 fill it up and the
    // last eight are dropped, so index 31 holds i = 31.
    for (uint32_t i = 1; i < 40; ++i) fntrace_arm(0x80010000 + i * 4);
    EXPECT_EQ(fntrace_arm_count(), 32u);
    EXPECT_EQ(fntrace_arm_get(31), 0x80010000u + 31 * 4);
    // An index past the end reads as 0, and so does any index of an emptied list.
    EXPECT_EQ(fntrace_arm_get(32), 0u);
    fntrace_arm_clear();
    EXPECT_EQ(fntrace_arm_count(), 0u);
    EXPECT_EQ(fntrace_arm_get(0), 0u);
}

TEST_F(FntraceTest, ArmFromEnvironment) {
    // The word all arms the wildcard and adds no address, so the count alone cannot tell it from
    // an empty text; records_all covers that. In the second text the closing 0 empties the list
    // that the same text had just filled.
    struct Case {
        const char *value;
        uint32_t count;
        bool records_all;
    } cases[] = {
        {"0x80010000,0x80020000;foo", 2, false},
        {"0x80010000,0x80020000;foo 0", 0, false},
        {"all", 0, true},
        {"  ALL;", 0, true},
        {"alligator 010", 1, false}, // not the word all; 010 is octal 8
        {"", 0, false},
    };
    for (const Case &c : cases) {
        fntrace_arm_clear();
        fntrace_clear();
        psx_switch_set(PSX_SW_FNTRACE_ARM, c.value);
        fntrace_arm_from_env("PSX_FNTRACE_ARM");
        EXPECT_EQ(fntrace_arm_count(), c.count) << c.value;
        // This address is in none of the texts, so only the wildcard can record it.
        dispatch(0x80077770);
        EXPECT_EQ(g_fntrace_seq, c.records_all ? 1u : 0u) << c.value;
    }
    fntrace_arm_clear();
    psx_switch_set(PSX_SW_FNTRACE_ARM, "0x80010000,0x80020000");
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    // Checks the second address by value, as the count alone would not show a misread number.
    EXPECT_EQ(fntrace_arm_get(1), 0x80020000u);
    fntrace_arm_from_env("PSX_TEST_ARM_UNSET"); // not a switch: nothing read
    psx_switch_set(PSX_SW_FNTRACE_ARM, nullptr);
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    // An unknown name and an unset switch both leave the list as it was, with its two addresses.
    EXPECT_EQ(fntrace_arm_count(), 2u);
    psx_switch_set(PSX_SW_FNTRACE_ARM, "alligator 010");
    fntrace_arm_clear();
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    EXPECT_EQ(fntrace_arm_get(0), 8u);
    // Unset again, so that a later read of this switch does not arm anything.
    psx_switch_set(PSX_SW_FNTRACE_ARM, nullptr);
}

// The record skips its rare parts while nothing asks for them; each event
// that asks again must be seen at the very next record, after a run of
// records that skipped them.
TEST_F(FntraceTest, RarePartsReturnWithTheEventThatAsksForThem) {
    // Static storage lets the lambdas below use the constant without a capture, even where the
    // test macros bind it by reference.
    static constexpr uint32_t kEntry = 0x80010000;
    // Each event asks for one rare part, and its check runs after a single further dispatch.
    struct Case {
        const char *what;
        std::function<void()> event;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a game entry set", [] { fntrace_set_game_range(kEntry); },
         [] { EXPECT_EQ(psx_game_started(), 1); }},
        {"the started mark restored off", [] { fntrace_restore_game_started(0); },
         [] {
             EXPECT_EQ(psx_game_started(), 1);
             EXPECT_EQ(g_fake.effects.size(), 4u) << "marked again, with its effects";
         }},
        {"a target armed", [] { fntrace_arm(kEntry); },
         [] {
             ASSERT_EQ(g_fntrace_seq, 1u);
             EXPECT_EQ(g_fntrace_ring[0].target, kEntry);
         }},
        {"every target armed", [] { fntrace_arm(0xFFFFFFFF); }, [] { EXPECT_EQ(g_fntrace_seq, 1u); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // the game known and started: nothing left for the rare parts
        fntrace_set_game_range(kEntry);
        dispatch(kEntry);
        ASSERT_EQ(psx_game_started(), 1);
        // The restored case keeps its game entry, since the mark can only come back where an entry
        // is known. The others drop it, which also clears the mark. The choice hangs on the word
        // "restored" in the case's text, so keep that word when renaming it.
        const bool restores = std::string(c.what).find("restored") != std::string::npos;
        if (!restores) fntrace_set_game_range(0);
        // Drops the effects of the first start, so a count of 4 can only come from a second one.
        g_fake.effects.clear();
        // One word past the entry and not armed, these calls give the rare parts nothing to do.
        for (int i = 0; i < 3; ++i) dispatch(kEntry + 4);
        ASSERT_EQ(g_fntrace_seq, 0u);
        c.event();
        dispatch(kEntry);
        c.check();
    }
    // The last case left the wildcard armed and one entry in the ring, so a count still at 1 means
    // the next dispatch added nothing.
    fntrace_arm_clear();
    dispatch(kEntry);
    EXPECT_EQ(g_fntrace_seq, 1u) << "cleared: no more entries";
    fntrace_restore_game_started(0);
    fntrace_set_game_range(0);
}

TEST_F(FntraceTest, BailLedgerFedOnlyWhenFlattenedCountChanges) {
    // Lets the hook take in the present bail count first, so that only the step below counts as a
    // change.
    dispatch(0x80010000);
    g_fake.bails.clear();
    g_fake.current_func = 0x80011000;
    g_fake.bail_flattened += 1;
    dispatch(0x80012000, 0x801FF000, 0x80013000);
    // The count has not moved since the call before, so this one adds no entry. The single entry
    // has the running function as its site and the dispatch target as its pc.
    dispatch(0x80012004);
    ASSERT_EQ(g_fake.bails.size(), 1u);
    EXPECT_EQ(g_fake.bails[0].site, 0x80011000u);
    EXPECT_EQ(g_fake.bails[0].sp, 0x801FF000u);
    EXPECT_EQ(g_fake.bails[0].pc, 0x80012000u);
    EXPECT_EQ(g_fake.bails[0].ra, 0x80013000u);
}

TEST_F(FntraceTest, ArmedParityTraceSeesEachDispatch) {
    parity_trace_reset();
    parity_trace_config(0, 0, 0, 0, nullptr, 0);
    parity_trace_arm(1);
    dispatch(0x80045678, 0x801FF100, 0x80011110);
    parity_trace_arm(0);
    dispatch(0x80045680);
    // Room for two records, so a dispatch wrongly recorded after disarming would show up in the
    // count.
    ParityRecord r[2];
    ASSERT_EQ(parity_trace_get(r, 2), 1u);
    EXPECT_EQ(r[0].kind, 0u);
    EXPECT_EQ(r[0].pc, 0x80045678u);
    EXPECT_EQ(r[0].target, 0x80045678u);
    EXPECT_EQ(r[0].ra, 0x80011110u);
    EXPECT_EQ(r[0].sp, 0x801FF100u);
}

// ---- segment misses ----

int kseg0_entries(uint32_t a) { return a == 0x80012340 || a == 0x80050000; }

TEST(SegmentMissTest, RingTableAndSummary) {
    psx_segment_miss_reset();
    psx_segment_miss_record_kind(0, 0x80000000, 1, 2, 3, 0);
    EXPECT_EQ(psx_segment_miss_total(), 1u);
    EXPECT_EQ(psx_segment_miss_unique(), 0u); // pc 0 stays in the ring only

    // The order is by falling count, then by rising pc: 0x20 leads with 9, and 0x08 comes before
    // 0x10 at 5 each although it was recorded later.
    for (int i = 0; i < 5; ++i) psx_segment_miss_record(0x10, 0x80000010, 0, 0, 0);
    for (int i = 0; i < 5; ++i) psx_segment_miss_record_kind(0x08, 0xBFC00008, 0, 0, 0, 1);
    for (int i = 0; i < 9; ++i) psx_segment_miss_record(0x20, 0x80000020, 0, 0, 0);
    uint32_t pcs[8], homes[8], kinds[8];
    uint64_t counts[8];
    ASSERT_EQ(psx_segment_miss_summary(pcs, homes, counts, kinds, 8), 3u);
    EXPECT_EQ(pcs[0], 0x20u);
    EXPECT_EQ(pcs[1], 0x08u);
    EXPECT_EQ(pcs[2], 0x10u);
    EXPECT_EQ(counts[0], 9u);
    EXPECT_EQ(homes[1], 0xBFC00008u);
    EXPECT_STREQ(psx_segment_miss_kind_name(kinds[1]), "bios");
    EXPECT_STREQ(psx_segment_miss_kind_name(kinds[2]), "game");
    // Output arrays may be null, and the limit of 2 cuts the three rows short.
    EXPECT_EQ(psx_segment_miss_summary(nullptr, nullptr, counts, nullptr, 2), 2u);

    PsxSegmentMiss m;
    // Records are fetched by sequence number, counted from 0, so the newest is the total minus 1:
    // here 19 of 20.
    psx_segment_miss_get(&m, psx_segment_miss_total() - 1);
    EXPECT_EQ(m.seq, psx_segment_miss_total() - 1);
    EXPECT_EQ(m.pc, 0x20u);

    psx_segment_miss_reset();
    // One distinct pc more than the table takes. The last is still counted in the total and kept
    // in the ring. Numbering starts at 4 because pc 0 never enters the table.
    for (uint32_t i = 1; i <= 1025; ++i) psx_segment_miss_record(i * 4, 0, 0, 0, 0);
    EXPECT_EQ(psx_segment_miss_unique(), 1024u);
    EXPECT_EQ(psx_segment_miss_total(), 1025u);
    psx_segment_miss_get(&m, 1024);
    EXPECT_EQ(m.pc, 1025u * 4);
}

TEST(SegmentMissTest, NoteFindsTheAliasInAnotherSegment) {
    psx_segment_miss_reset();
    // The result is the alias that is an entry, or 0 when there is nothing to report. Only the
    // first two of these five calls leave a record.
    EXPECT_EQ(psx_segment_miss_note(0x00012340, kseg0_entries, 0xAA, 0xBB, 5), 0x80012340u);
    EXPECT_EQ(psx_segment_miss_note(0xA0050000, kseg0_entries, 0, 0, 0), 0x80050000u);
    EXPECT_EQ(psx_segment_miss_note(0x80012340, kseg0_entries, 0, 0, 0), 0u); // is an entry itself
    EXPECT_EQ(psx_segment_miss_note(0x00099990, kseg0_entries, 0, 0, 0), 0u); // no alias
    EXPECT_EQ(psx_segment_miss_note(0x00012340, nullptr, 0, 0, 0), 0u);
    ASSERT_EQ(psx_segment_miss_total(), 2u);
    PsxSegmentMiss m;
    psx_segment_miss_get(&m, 0);
    EXPECT_EQ(m.pc, 0x00012340u);
    EXPECT_EQ(m.home, 0x80012340u);
    EXPECT_EQ(m.ra, 0xAAu);
    EXPECT_EQ(m.frame, 5u);
    EXPECT_EQ(m.kind, 0u);
    EXPECT_EQ(psx_segment_miss_home(0x00050000, kseg0_entries), 0x80050000u);
}

// ---- range lists ----

TEST(TraceRangesTest, ParsesAndRejects) {
    PsxTraceRange r[4];
    // Blanks and tabs around numbers and separators are skipped, and the segment bits are dropped:
    // 0x80010000 becomes 0x00010000. The result is the number of ranges.
    ASSERT_EQ(psx_debug_parse_trace_ranges(" 0x80010000 , 0x80020000 ; 0x1000 ,\t0x2000 ", r, 4), 2);
    EXPECT_EQ(r[0].lo, 0x00010000u);
    EXPECT_EQ(r[0].hi, 0x00020000u);
    EXPECT_EQ(r[1].lo, 0x1000u);
    EXPECT_EQ(r[1].hi, 0x2000u);
    // Blank text is a valid list of none, -1 means malformed and -2 means more ranges than max. A
    // range must rise, so 5,5 is refused, and so is a closing semicolon.
    struct Case {
        const char *text;
        int max, result;
    } cases[] = {
        {"", 4, 0},         {"   ", 4, 0},          {"5,5", 4, -1},        {"1,2;", 4, -1},
        {"1,2;3,4;5,6", 2, -2}, {"1,2;3,4", 2, 2},  {"-1,2", 4, -1},       {"1 2", 4, -1},
        {",2", 4, -1},      {"1,2 3,4", 4, -1},     {"010,0x10", 4, 1},    {"1,2", -1, -1},
        {"99999999999999999999999,1", 4, -1},
    };
    for (const Case &c : cases) EXPECT_EQ(psx_debug_parse_trace_ranges(c.text, r, c.max), c.result) << c.text;
    EXPECT_EQ(psx_debug_parse_trace_ranges(nullptr, r, 4), -1);
    EXPECT_EQ(psx_debug_parse_trace_ranges("1,2", nullptr, 4), -1);
}

}  // namespace
