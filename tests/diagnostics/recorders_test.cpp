// Hardware event ring, GPU timeline, device and parity traces, memory-card
// recorders, unknown-dispatch ring, exit origin and the fatal halt.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag_fakes.h"
#include "support/temp_dir.h"
#include "diagnostics/card_trace.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/hw_trace.h"
#include "diagnostics/unknown_dispatch.h"

namespace {

// Reads a whole file. One that cannot be opened gives an empty string, so a missing dump fails the
// comparison that follows.
std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Counts the places where the text occurs. The search goes on one character after each hit, so
// overlapping hits would count as well.
size_t count_of(const std::string &s, const std::string &what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}


TEST(ExitOriginTest, UnknownUntilSetAndNullKeepsTheLabel) {
    // Holds only as long as nothing earlier in the process has set an origin.
    EXPECT_STREQ(psx_crash_trace_exit_origin(), "unknown");
    psx_crash_trace_set_exit_origin("sdl_window_close");
    // Null is ignored, so a caller without a label cannot erase one that is already set.
    psx_crash_trace_set_exit_origin(nullptr);
    EXPECT_STREQ(psx_crash_trace_exit_origin(), "sdl_window_close");
    psx_crash_trace_set_exit_origin("menu_quit");
    EXPECT_STREQ(psx_crash_trace_exit_origin(), "menu_quit");
}

TEST(FatalHaltTest, PrintsOneLineAndExitsWithStatus1) {
    // The halt ends the process, so each case runs in a child. The pattern is anchored at both
    // ends, so any further output would fail it. A reason set inside a child does not reach the
    // other cases.
    EXPECT_EXIT(psx_fatal_halt("bad opcode at 0x80012345"), ::testing::ExitedWithCode(1),
                "^FATAL: bad opcode at 0x80012345\n$");
    EXPECT_EXIT(psx_fatal_halt(nullptr), ::testing::ExitedWithCode(1), "^FATAL: \\(fatal\\)\n$");
    // the first reason of the run stays the reason
    EXPECT_EXIT(
        {
            g_psx_fatal_reason = "first";
            psx_fatal_halt("second");
        },
        ::testing::ExitedWithCode(1), "^FATAL: first\n$");
}

// ---- hardware event ring ----

TEST(EventRingTest, RecordsPositionInterruptsAndMode) {
    // The ring is shared by the whole process. Clearing it makes sequence numbers start at 0 for
    // the exact text compared below.
    fake_reset();
    event_ring_clear();
    g_fake.cycle = 123456789;
    g_fake.last_store_pc = 0x80011111;
    g_fake.current_func = 0x80022222;
    g_fake.istat = 0x5;
    g_fake.imask = 0xD;
    // The return value is the mode the event was recorded in: 1 for static code, 2 for a native
    // overlay and 3 for the interpreter.
    EXPECT_EQ(event_ring_record(3, 2), 1);
    g_fake.interp_active = 1;
    EXPECT_EQ(event_ring_record_aux(9, 17, 0x1A), 3);
    g_fake.overlay_inprogress = 0x80100000; // overlay load wins over the interpreter
    EXPECT_EQ(event_ring_record_aux(10, 19, 0xFFFFFFFF), 2);
    g_fake.overlay_inprogress = 0;
    g_fake.interp_active = 0;
    // 0x1FF keeps its low byte and is printed as 255. Kind 42 is still recorded and prints as
    // NONE.
    EXPECT_EQ(event_ring_record(42, 0x1FF), 1); // kind without a name, detail kept to 8 bits

    char buf[4096];
    const int len = event_ring_dump_json(buf, sizeof buf, 0);
    ASSERT_GT(len, 0);
    const std::string s(buf, static_cast<size_t>(len));
    EXPECT_EQ(s.rfind("{\"total\":4,\"events\":[", 0), 0u) << s;
    // The short record call leaves aux at 0. Position, interrupt state and cycle are taken from
    // the machine at the time of the call.
    EXPECT_NE(s.find("{\"seq\":0,\"cycle\":123456789,\"kind\":\"ISTAT_RAISE\",\"mode\":\"STATIC\",\"pc\":\"0x80011111\","
                     "\"func\":\"0x80022222\",\"ovl\":\"0x00000000\",\"istat\":\"0x00000005\",\"imask\":\"0x0000000D\","
                     "\"detail\":2,\"aux\":\"0x00000000\"}"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\"kind\":\"ENQ\",\"mode\":\"INTERP\""), std::string::npos);
    EXPECT_NE(s.find("\"kind\":\"DEQ\",\"mode\":\"NATIVE_OVERLAY\",\"pc\":\"0x80011111\",\"func\":\"0x80022222\","
                     "\"ovl\":\"0x80100000\""),
              std::string::npos);
    EXPECT_NE(s.find("\"kind\":\"NONE\",\"mode\":\"STATIC\""), std::string::npos);
    EXPECT_NE(s.find("\"detail\":255,"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 2), "]}");
}

TEST(EventRingTest, DumpFileHoldsTheLast65536Records) {
    fake_reset();
    event_ring_clear();
    psxtest::TempDir dir;
    const std::string path = dir.str("event_ring_empty.json");
    // An empty ring still produces a file with an empty array and returns 0, while a file that
    // cannot be created returns -1.
    EXPECT_EQ(event_ring_dump_file(path.c_str()), 0);
    EXPECT_EQ(slurp(path), "[]\n");

    // 70000 - 65536 = 4464 is the oldest record left. Cycle and aux follow the index, so sequence
    // number and cycle must agree in the dump.
    for (uint32_t i = 0; i < 70000; ++i) {
        g_fake.cycle = i;
        event_ring_record_aux(5, 2, i);
    }
    const std::string full = dir.str("event_ring_full.json");
    EXPECT_EQ(event_ring_dump_file(full.c_str()), 65536);
    const std::string s = slurp(full);
    EXPECT_EQ(count_of(s, "{\"seq\":"), 65536u);
    EXPECT_EQ(s.rfind("[{\"seq\":4464,\"cycle\":4464,\"kind\":\"DMA_KICK\"", 0), 0u);
    EXPECT_NE(s.find("{\"seq\":69999,"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 2), "]\n");
    EXPECT_EQ(event_ring_dump_file("/nonexistent-dir/x/event_ring.json"), -1);

    // the JSON tail: 256 by default, fewer when the buffer is small
    std::vector<char> big(1 << 20);
    int len = event_ring_dump_json(big.data(), big.size(), 0);
    std::string t(big.data(), static_cast<size_t>(len));
    EXPECT_EQ(count_of(t, "{\"seq\":"), 256u);
    // 70000 - 256 = 69744 is the first record of the default tail.
    EXPECT_NE(t.find("{\"seq\":69744,"), std::string::npos);
    // Too small for 100 records. The dump stops after the last one that fits whole and still
    // closes the array and the object, so the text stays valid JSON. The newest records are the
    // ones left out.
    char small[2000];
    len = event_ring_dump_json(small, sizeof small, 100);
    t.assign(small, static_cast<size_t>(len));
    EXPECT_LT(count_of(t, "{\"seq\":"), 100u);
    EXPECT_GE(count_of(t, "{\"seq\":"), 1u);
    EXPECT_EQ(t.substr(t.size() - 2), "]}");
    EXPECT_NE(t.find("{\"seq\":69900,"), std::string::npos); // the window starts at the oldest of the last 100
    event_ring_clear();
}

// ---- GPU timeline ----

TEST(GpuTimelineTest, RecordsFreezesAndWindows) {
    fake_reset();
    // The freeze is shared state, so it is lifted first; a frozen timeline would drop the notes
    // below.
    gpu_timeline_set_frozen(0);
    g_fake.committed_cycle = 999;
    g_fake.cycle = 5; // the timeline uses the committed counter
    // The frame counter is wider than the 32 bits a record keeps, so 0x100000003 is stored as 3.
    s_frame_count = 0x100000003ull;
    const uint64_t t0 = gpu_timeline_total();
    gpu_timeline_note(4, 0x80100000, 0);
    GpuTimelineRecord r;
    ASSERT_EQ(gpu_timeline_get(t0, &r), 1);
    EXPECT_EQ(r.cycle, 999u);
    EXPECT_EQ(r.frame, 3u);
    EXPECT_EQ(r.value, 0x80100000u);
    EXPECT_EQ(r.kind, 4u);
    EXPECT_STREQ(gpu_timeline_kind_name(r.kind), "ll_start");
    EXPECT_STREQ(gpu_timeline_kind_name(0x106), "present");
    EXPECT_STREQ(gpu_timeline_kind_name(10), "?");
    EXPECT_EQ(gpu_timeline_get(t0 + 1, &r), 0);

    // Any value other than 0 freezes and is reported as 1. Notes made while frozen are dropped
    // without taking a number.
    EXPECT_EQ(gpu_timeline_set_frozen(5), 1);
    gpu_timeline_note(1, 1, 0);
    EXPECT_EQ(gpu_timeline_total(), t0 + 1);
    gpu_timeline_set_frozen(0);
    // One note more than the ring holds. Value 0 is overwritten, so the oldest record left has
    // value 1.
    for (uint32_t i = 0; i < GPU_TIMELINE_SIZE + 1; ++i) gpu_timeline_note(9, i, 0);
    const uint64_t total = gpu_timeline_total();
    EXPECT_EQ(gpu_timeline_get(total - GPU_TIMELINE_SIZE - 1, &r), 0);
    ASSERT_EQ(gpu_timeline_get(total - GPU_TIMELINE_SIZE, &r), 1);
    EXPECT_EQ(r.value, 1u);
    s_frame_count = 0;
}

// ---- device trace ----

TEST(DeviceTraceTest, ArmedOnlyAndCopiesTheNewestOldestFirst) {
    fake_reset();
    device_trace_reset();
    device_trace_arm(0);
    // Not armed yet, so this note must leave no trace in the total.
    device_trace_note(2, 7);
    EXPECT_EQ(device_trace_total(), 0u);
    EXPECT_EQ(device_trace_arm(3), 1);
    s_frame_count = 9;
    for (uint32_t i = 0; i < 5; ++i) {
        g_fake.cycle = 100 + i;
        device_trace_note(i, i * 10);
    }
    DeviceTraceRecord out[8];
    // The buffer has room for eight, but only the five records held are returned.
    ASSERT_EQ(device_trace_get(out, 8), 5u);
    EXPECT_EQ(out[0].seq, 0u);
    EXPECT_EQ(out[4].source, 4u);
    EXPECT_EQ(out[4].value, 40u);
    EXPECT_EQ(out[4].cycle, 104u);
    EXPECT_EQ(out[4].frame, 9u);
    // A short buffer gets the newest records, still oldest first: numbers 3 and 4.
    ASSERT_EQ(device_trace_get(out, 2), 2u);
    EXPECT_EQ(out[0].seq, 3u);
    EXPECT_EQ(device_trace_get(nullptr, 2), 0u);
    EXPECT_EQ(device_trace_get(out, 0), 0u);

    // Together with the five before there are DEVICE_TRACE_SIZE + 5 records, so the newest has
    // number DEVICE_TRACE_SIZE + 4.
    for (uint32_t i = 0; i < DEVICE_TRACE_SIZE; ++i) device_trace_note(0, i);
    ASSERT_EQ(device_trace_get(out, 1), 1u);
    EXPECT_EQ(out[0].seq, DEVICE_TRACE_SIZE + 4u);
    EXPECT_STREQ(device_source_str(2), "cdrom");
    EXPECT_STREQ(device_source_str(10), "pio");
    EXPECT_STREQ(device_source_str(11), "?");
    // Leave the trace disarmed and empty, since it outlives this test.
    device_trace_arm(0);
    device_trace_reset();
    s_frame_count = 0;
}

// ---- parity trace ----

uint32_t ram_reader(void *, uint32_t address) { return fake_read_word(address); }

// Sets up a guest memory in which the trace can find the current thread, then arms the trace for
// one thread and one trigger address. The trace finds the thread in two steps: the word at 0x108
// points to 0x200, and the word there is the thread's control block.
class ParityTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        parity_trace_reset();
        fake_ram_write(0x108, 0x80000200); // current-thread slot
        set_current(kTcb);
        // The third watch address is 0, which stands for an unused slot and always reads as value
        // 0.
        const uint32_t watches[3] = {0x80001000, 0x80002000, 0};
        // The saved EPC is read 136 bytes into the control block and the state word at offset 0.
        // The trigger address ends the recording.
        parity_trace_config(kTcb, kTrigger, 136, 0, watches, 3);
        parity_trace_arm(1);
    }
    // The trace is global, so it is disarmed after every test, including one that fails early.
    void TearDown() override { parity_trace_arm(0); }
    // Switches threads by changing only the last word of the chain that SetUp laid out.
    static void set_current(uint32_t tcb) { fake_ram_write(0x200, tcb); }
    static void record(uint32_t target) { parity_trace_record(0, target, 0x80031000, 0x801FF000, target, ram_reader, nullptr); }
    static constexpr uint32_t kTcb = 0xA000E35C, kTrigger = 0x800CD3F8;
};

// A record is kept only if the current thread is the watched one. Reaching the trigger stores one
// last record and then freezes the trace.
TEST_F(ParityTraceTest, RecordsTheWatchedThreadUntilTheTrigger) {
    fake_ram_write(kTcb + 136, 0x80045555); // saved EPC
    fake_ram_write(kTcb, 0x4000);           // state word
    fake_ram_write(0x1000, 0x11);
    fake_ram_write(0x2000, 0x22);
    s_frame_count = 4;
    g_fake.cycle = 777;
    record(0x80010000);
    // The call for this thread adds no record, but the trace does remember which thread it saw.
    // The write noted next is credited to it.
    set_current(0xA000E400); // another thread: not recorded
    record(0x80010004);
    EXPECT_EQ(parity_trace_total(), 1u);
    // A write makes no record of its own. Its writer, thread and cycle are kept with the watch and
    // appear in the next record.
    parity_trace_note_write(0x1000, 4, 0x80050000); // the writer's thread is the one last seen
    set_current(kTcb);
    record(kTrigger);
    // The trigger has already frozen the trace, so the total remains at two.
    record(0x80010008); // frozen
    EXPECT_EQ(parity_trace_is_frozen(), 1);

    ParityRecord r[4];
    ASSERT_EQ(parity_trace_get(r, 4), 2u);
    EXPECT_EQ(r[0].kind, 0u);
    EXPECT_EQ(r[0].cur_tcb, kTcb);
    EXPECT_EQ(r[0].epc, 0x80045555u);
    EXPECT_EQ(r[0].state, 0x4000u);
    EXPECT_EQ(r[0].frame, 4u);
    EXPECT_EQ(r[0].cycle, 777u);
    EXPECT_EQ(r[0].watch_value[0], 0x11u);
    EXPECT_EQ(r[0].watch_value[1], 0x22u);
    EXPECT_EQ(r[0].watch_value[2], 0u);
    EXPECT_EQ(r[1].kind, 6u);
    EXPECT_STREQ(parity_kind_str(r[1].kind), "trigger");
    EXPECT_EQ(r[1].target, kTrigger);
    EXPECT_EQ(r[1].watch_pc[0], 0x80050000u);
    EXPECT_EQ(r[1].watch_tcb[0], 0xA000E400u);
    EXPECT_EQ(r[1].watch_cycle[0], 777u);

    parity_trace_reset(); // clears the freeze, keeps configuration and arming
    EXPECT_EQ(parity_trace_is_frozen(), 0);
    EXPECT_EQ(parity_trace_is_armed(), 1);
    record(0x80010000);
    EXPECT_EQ(parity_trace_total(), 1u);
    s_frame_count = 0;
}

// The watch covers the bytes 0x1000 to 0x1003. Four bytes from 0x0FFE reach 0x1001 and count,
// while four from 0x0FFC end at 0x0FFF and do not. A size of 0 is treated as touching the byte at
// its address.
TEST_F(ParityTraceTest, WriteOverlapAndWatchCount) {
    struct Case {
        uint32_t address, size;
        bool hits;
    } cases[] = {{0x1003, 1, true}, {0x1004, 1, false}, {0x0FFE, 4, true}, {0x0FFC, 4, false},
                 {0x0FFF, 2, true}, {0x1002, 0, true}};
    for (const Case &c : cases) {
        // The reset also forgets the last writer. Without it a miss would show the writer left
        // over from the case before.
        parity_trace_reset();
        parity_trace_note_write(c.address, c.size, 0x8000ABCD);
        record(0x80010000);
        ParityRecord r;
        ASSERT_EQ(parity_trace_get(&r, 1), 1u);
        EXPECT_EQ(r.watch_pc[0], c.hits ? 0x8000ABCDu : 0u) << std::hex << c.address << " size " << c.size;
    }

    fake_ram_write(0x1000, 0x99);
    // Nine watches on one address. Every slot a record has must then show the word stored there,
    // 0x99.
    const uint32_t nine[9] = {0x80001000, 0x80001000, 0x80001000, 0x80001000, 0x80001000,
                              0x80001000, 0x80001000, 0x80001000, 0x80001000};
    parity_trace_config(kTcb, kTrigger, 136, 0, nine, 9);
    parity_trace_reset();
    record(0x80010000);
    ParityRecord r;
    parity_trace_get(&r, 1);
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) EXPECT_EQ(r.watch_value[i], 0x99u) << i;
    // A negative count means no watches, so every slot reads 0 although the address list is still
    // passed.
    parity_trace_config(kTcb, kTrigger, 136, 0, nine, -1);
    parity_trace_reset();
    record(0x80010000);
    parity_trace_get(&r, 1);
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) EXPECT_EQ(r.watch_value[i], 0u) << i;
}

TEST_F(ParityTraceTest, AnyThreadWithoutWatchedTcbAndDisarmedCostsNothing) {
    // With a watched block of 0 there is no thread filter and any thread is recorded.
    parity_trace_config(0, 0, 0, 0, nullptr, 0);
    // The pointer to the current thread is now null. The record is still made, with thread and EPC
    // given as 0.
    fake_ram_write(0x108, 0);
    record(0x80010000);
    ParityRecord r;
    ASSERT_EQ(parity_trace_get(&r, 1), 1u);
    EXPECT_EQ(r.cur_tcb, 0u);
    EXPECT_EQ(r.epc, 0u);
    parity_trace_arm(0);
    record(0x80010004);
    parity_trace_note_write(0x1000, 4, 1);
    EXPECT_EQ(parity_trace_total(), 1u);
    // Without a reader the trace cannot look up the thread, so the call must do nothing. It is
    // tried both disarmed and armed.
    parity_trace_record(0, 1, 2, 3, 4, nullptr, nullptr); // no reader: nothing even when armed
    parity_trace_arm(1);
    parity_trace_record(0, 1, 2, 3, 4, nullptr, nullptr);
    EXPECT_EQ(parity_trace_total(), 1u);
}

// ---- memory-card recorders ----

TEST(CardTraceTest, ReadSummaryKeepsTheFirst32) {
    fake_reset();
    card_read_summary_reset();
    uint8_t data[128];
    for (int i = 0; i < 128; ++i) data[i] = static_cast<uint8_t>(i + 1);
    g_fake.current_func = 0x80070000;
    // The list has 32 places and does not wrap, so the 33rd read is dropped. Only sector 0 comes
    // with data; the others keep zeros.
    for (uint16_t s = 0; s < 33; ++s) card_read_summary_record(1, 0x52, s, 0x5A, 128, s == 0 ? data : nullptr);
    // The destination becomes known after the read and is filled into the last entry held, number
    // 31.
    card_read_summary_set_dest(0x80100000);
    const CardReadSummary *r = nullptr;
    ASSERT_EQ(card_read_summary_get(&r), 32u);
    EXPECT_EQ(r[0].seq, 0u);
    EXPECT_EQ(r[0].func, 0x80070000u);
    EXPECT_EQ(r[0].data[15], 16);
    EXPECT_EQ(r[1].data[0], 0);
    EXPECT_EQ(r[31].sector, 31);
    EXPECT_EQ(r[31].dest, 0x80100000u);
    EXPECT_EQ(r[31].cmd, 0x52);
    // A reset empties the list and starts its numbers again at 0, which makes room for new reads.
    card_read_summary_reset();
    card_read_summary_record(0, 0x52, 200, 0, 0, nullptr);
    ASSERT_EQ(card_read_summary_get(&r), 1u);
    EXPECT_EQ(r[0].seq, 0u);
    EXPECT_EQ(r[0].sector, 200);
}

// Arming gives the byte to wait for and three values that are copied into the record. The first
// store whose low byte matches is recorded and disarms the watch.
TEST(CardTraceTest, DataWriteWatchRecordsOneMatchingStoreThenDisarms) {
    fake_reset();
    card_data_writes_reset();
    EXPECT_EQ(card_data_writes_check(0x100, 0x80, 1), 0); // not armed
    card_data_writes_arm(0x80, 11, 5, 1);
    // A store with another byte leaves the watch armed for the next one.
    EXPECT_EQ(card_data_writes_check(0x100, 0x81, 1), 0);
    g_fake.last_store_pc = 0x80012000;
    // Only the low byte is compared, 0x80 here, but the record keeps the full 32-bit value.
    EXPECT_EQ(card_data_writes_check(0x1F00, 0x12345680, 4), 1);
    // This byte would match too, but the watch has already fired and needs arming again.
    EXPECT_EQ(card_data_writes_check(0x1F04, 0x80, 1), 0);
    const CardDataWrite *w = nullptr;
    uint64_t total = 0;
    uint32_t head = 0;
    ASSERT_EQ(card_data_writes_get(&w, &total, &head), 1u);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(head, 1u);
    EXPECT_EQ(w[0].address, 0x1F00u);
    EXPECT_EQ(w[0].value, 0x12345680u);
    EXPECT_EQ(w[0].store_pc, 0x80012000u);
    EXPECT_EQ(w[0].state, 11);
    EXPECT_EQ(w[0].idx, 5);
    EXPECT_EQ(w[0].slot, 1);
    EXPECT_EQ(w[0].size, 4);

    // 4999 more hits make 5000 in all. The ring keeps 4096 of them, and its head stands at 5000 -
    // 4096 = 904.
    for (int i = 1; i < 5000; ++i) {
        card_data_writes_arm(0x33, 10, 0, 0);
        card_data_writes_check(0x200, 0x33, 1);
    }
    // The record pointer may be null when only the counters are wanted.
    EXPECT_EQ(card_data_writes_get(nullptr, &total, &head), 4096u);
    EXPECT_EQ(total, 5000u);
    EXPECT_EQ(head, 904u);
    card_data_writes_reset();
    EXPECT_EQ(card_data_writes_get(nullptr, &total, nullptr), 0u);
}

// ---- unknown dispatches ----

TEST(UnknownDispatchTest, RingAndCountTable) {
    s_frame_count = 21;
    const uint64_t start = crash_trace_unknown_seq_get();
    ASSERT_EQ(start, 0u) << "the ring is never cleared, so this test owns it";
    // Three addresses in turn, 0, 4 and 8 above the base, so the table gets three entries while
    // the ring wraps.
    for (uint32_t i = 0; i < 70000; ++i) psx_unknown_dispatch_record(0x80000000 | (i % 3) * 4, (i % 3) * 4, 1, 2, 3);
    EXPECT_EQ(crash_trace_unknown_seq_get(), 70000u);
    EXPECT_EQ(crash_trace_unknown_unique_get(), 3u); // phys 0 is an address like the others
    const UnknownDispatchRecord oldest = crash_trace_unknown_get(70000 - 65536);
    EXPECT_EQ(oldest.seq, 4464u);
    EXPECT_EQ(oldest.frame, 21u);
    // 4464 is divisible by 3, so the oldest record left has the first address.
    EXPECT_EQ(oldest.addr, 0x80000000u | (4464 % 3) * 4);
    uint64_t sum = 0;
    // The table counts every dispatch since the start, including those the ring has since
    // overwritten.
    for (uint32_t i = 0; i < UNKNOWN_DISPATCH_TABLE; ++i) sum += unknown_dispatch_table()[i].count;
    EXPECT_EQ(sum, 70000u);

    // Recounting rebuilds the table from the ring alone, so the sum falls from 70000 to the 65536
    // records still held.
    unknown_dispatch_recount();
    sum = 0;
    for (uint32_t i = 0; i < UNKNOWN_DISPATCH_TABLE; ++i) sum += unknown_dispatch_table()[i].count;
    EXPECT_EQ(sum, 65536u);
    EXPECT_EQ(crash_trace_unknown_unique_get(), 3u);

    // 1100 new addresses on top of three do not fit in 1024 entries. The count of distinct
    // addresses stops there.
    for (uint32_t i = 0; i < 1100; ++i) psx_unknown_dispatch_record(0x80100000 + i * 4, 0x100000 + i * 4, 0, 0, 0);
    EXPECT_EQ(crash_trace_unknown_unique_get(), 1024u); // table full: the ring still records
    EXPECT_EQ(crash_trace_unknown_get(crash_trace_unknown_seq_get() - 1).phys, 0x100000u + 1099 * 4);
    // Unknown dispatches have a sequence of their own; this one has not moved, and asking for any
    // index gives 0.
    EXPECT_EQ(crash_trace_dispatch_seq_get(), 0u);
    EXPECT_EQ(crash_trace_dispatch_ring_get(12345), 0u);
    s_frame_count = 0;
}

}  // namespace
