// The inspection commands over guest threads, interrupts and timers, the
// armed recorders, the drive and DMA, over real loopback sockets against the
// real units: request -> what the reply must hold. Records are injected only
// into rings whose feeding code is empty (the thread and restore rings) or
// through the recorders' own writers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "debug_server_fixture.h"
#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "diagnostics/hw_trace.h"
#include "host/drive/disc_commands.h"
#include "mods/mod_resident_commands.h"
#include "psx_cpu_state.h"
#include "psx_memory.h"

namespace {

using Case = psxtest::DebugCase;

// The tail of a refusal, without the opening brace and id, because run looks for it inside the
// reply. A case that also checks the id puts the front part before it.
std::string err(const char *text) { return std::string("\"ok\":false,\"error\":\"") + text + "\"}"; }

// Counts how often a piece of text occurs. The search goes on one character after each hit, so
// overlapping matches would count too.
size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The cases given to run hold a request, the pieces its reply must contain and the pieces it must
// not. Tests point debug_cpu_ptr at a CPUState on their own stack, which is gone when TearDown
// runs. The pointer is cleared there even after a failed assertion, and the tests that expect "no
// cpu ptr" depend on that.
class DebugMachine : public psxtest::DebugOutServerFixture {
protected:
    void TearDown() override
    {
        DebugOutServerFixture::TearDown();
        debug_cpu_ptr = nullptr;
    }
};

TEST_F(DebugMachine, ThreadTraceWindowsFiltersAndOrder)
{
    // Empties the ring first, so that an event's sequence number equals the loop index i below.
    ask(R"({"cmd":"thread_trace_clear"})");
    // The fields follow from i so that each filter has a known answer. Kind 8 falls on multiples
    // of 3. Ten events share a frame, so frame 299 holds 2990 to 2999. Four thread blocks lie 0xC0
    // apart and the target is one ahead of the current: 0x800100C0 is the target of event 0 and
    // the current block of event 1.
    for (uint32_t i = 0; i < 3000; i++) {
        DebugThreadEvent e{};
        e.kind = i % 3 == 0 ? 8 : 1;
        e.frame = i / 10;
        e.current_tcb = 0x80010000u + (i % 4) * 0xC0u;
        e.target_tcb = 0x80010000u + ((i + 1) % 4) * 0xC0u;
        debug_thread_trace_add(&e);
    }
    // A count of 0 lists nothing but still reports the totals. A count of 5000 is cut to 2048
    // entries, the latest ones, so the list begins at 3000 - 2048 = 952. With a filter the walk
    // starts at the oldest match instead, unless newest is given: kind 8 then yields 2997 and
    // 2994.
    run({
        {R"({"cmd":"thread_trace","count":0})",
         {"\"total\":3000,\"available\":3000,\"entries\":[],\"emitted\":0,\"oldest_seq\":0}"}, {}},
        {R"({"cmd":"thread_trace","count":5000})", {"\"entries\":[{\"seq\":952,\"kind\":1,", "\"emitted\":2048,"}, {}},
        // a frame bound alone walks everything held, oldest first
        {R"({"cmd":"thread_trace","frame_hi":100,"count":5})",
         {"\"entries\":[{\"seq\":0,", "{\"seq\":4,", "\"emitted\":5,"}, {"{\"seq\":5,"}},
        {R"({"cmd":"thread_trace","frame_lo":299})", {"\"entries\":[{\"seq\":2990,", "\"emitted\":10,"}, {}},
        {R"({"cmd":"thread_trace","kind":8,"count":3})",
         {"{\"seq\":0,\"kind\":8,\"name\":\"switch_to\"", "{\"seq\":3,", "{\"seq\":6,", "\"emitted\":3,"}, {}},
        {R"({"cmd":"thread_trace","kind":8,"count":2,"newest":1})",
         {"\"entries\":[{\"seq\":2997,", ",{\"seq\":2994,", "\"emitted\":2,"}, {}},
        // seq_lo reads with automatic base and cuts the window at the end
        {R"({"cmd":"thread_trace","seq_lo":"2990","count":50})", {"\"entries\":[{\"seq\":2990,", "\"emitted\":10,"}, {}},
        {R"({"cmd":"thread_trace","seq_lo":"0x10","count":1})", {"\"entries\":[{\"seq\":16,", "\"emitted\":1,"}, {}},
        // "tcb" matches either side
        {R"({"cmd":"thread_trace","tcb":"0x800100C0","count":2})",
         {"\"entries\":[{\"seq\":0,", "\"target_tcb\":\"0x800100C0\"", ",{\"seq\":1,\"kind\":1,\"name\":\"save\","
                                                                       "\"current_tcb\":\"0x800100C0\""},
         {}},
    });

    // the freeze dump's writer: the last n oldest first
    const std::string path = (s_dir->path() / "thread_dump.json").string();
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    char buf[4096];
    FdWriter w;
    fd_writer_open(&w, fd, buf, sizeof buf);
    // Two dumps go into one file with a bar between them: the last two events, then a request for
    // none, which must still write a valid empty list.
    debug_server_freeze_dump_thread_trace_json(&w, 2);
    fd_writer_puts(&w, "|");
    debug_server_freeze_dump_thread_trace_json(&w, 0);
    // The text is collected in buf, so it has to be flushed while the descriptor is still open.
    fd_writer_flush(&w);
    ::close(fd);
    std::ifstream f(path);
    const std::string dump((std::istreambuf_iterator<char>(f)), {});
    std::filesystem::remove(path);
    // Searching backwards from position 0 can match only at the start, so this checks how the dump
    // begins.
    EXPECT_EQ(dump.rfind("[{\"seq\":2998,", 0), 0u) << dump;
    EXPECT_NE(dump.find("},{\"seq\":2999,"), std::string::npos) << dump;
    EXPECT_NE(dump.find("]|[]"), std::string::npos) << dump;

    run({{R"({"cmd":"thread_trace_clear"})", {"\"ok\":true}"}, {}},
         {R"({"cmd":"thread_trace"})", {"\"total\":0,\"available\":0,\"entries\":[]"}, {}}});
}

TEST_F(DebugMachine, RestoreTraceAndItsByteWindow)
{
    ask(R"({"cmd":"restore_trace_clear"})");
    // Ten events at byte positions 0, 10, up to 90, with kinds running 0 to 4 twice. The last two,
    // 8 and 9, therefore have kinds 3 and 4, whose names the reply must show.
    for (uint32_t i = 0; i < 10; i++) {
        DebugRestoreEvent e{};
        e.kind = i % 5;
        e.byte_seq = i * 10;
        debug_restore_trace_add(&e);
    }
    // The window runs from byte_seq - before to byte_seq + after. For 45, 10 and 20 that is 35 to
    // 65, which holds positions 40, 50 and 60, the events 4 to 6. For 5, 50 and -3 it is 0 to 5,
    // which leaves event 0.
    run({
        {R"({"cmd":"restore_trace","count":2})",
         {"\"total\":10,\"available\":10,\"entries\":[{\"seq\":8,\"kind\":3,\"name\":\"restore_resume\"",
          ",{\"seq\":9,\"kind\":4,\"name\":\"rfe_resume\""},
         {"{\"seq\":7,"}},
        {R"({"cmd":"restore_trace_window","byte_seq":45,"before":10,"after":20})",
         {"\"byte_seq\":45,\"entries\":[{\"seq\":4,", "{\"seq\":6,", "\"emitted\":3"}, {"{\"seq\":3,", "{\"seq\":7,"}},
        // a "before" past zero starts at zero; negative counts as nothing
        {R"({"cmd":"restore_trace_window","byte_seq":5,"before":50,"after":-3})",
         {"\"entries\":[{\"seq\":0,", "\"emitted\":1"}, {}},
        {R"({"cmd":"restore_trace_window"})", {err("missing byte_seq")}, {}},
        {R"({"cmd":"restore_trace_clear"})", {"\"ok\":true}"}, {}},
        {R"({"cmd":"restore_trace"})", {"\"total\":0,\"available\":0,\"entries\":[]"}, {}},
    });
}

TEST_F(DebugMachine, EvcbSnapshotReadsTheGuestTable)
{
    run({{R"({"cmd":"evcb_snapshot"})", {err("no cpu ptr")}, {}}});
    CPUState cpu{};
    // Registers 2 and 4 are v0 and a0 in the MIPS convention; the snapshot reports them beside the
    // table. a1 is left at zero.
    cpu.gpr[2] = 0x11u;
    cpu.gpr[4] = 0x80001000u;
    debug_cpu_ptr = &cpu;
    // two events at 0x1000: VBlank's root counter and the card's
    psx_write_word(0x120, 0x80001000u);
    psx_write_word(0x124, 2 * 28 + 20); // a partial entry is not one
    // Each row holds the first five words of an entry: class, status, spec, mode and handler. The
    // last two words of the 28 bytes are not filled in.
    const uint32_t table[2][5] = {{0xF2000003u, 0x2000u, 2u, 0x2000u, 0u},
                                  {0xF0000011u, 0x1000u, 4u, 0x1000u, 0x80012345u}};
    for (uint32_t i = 0; i < 2; i++)
        for (uint32_t k = 0; k < 5; k++) psx_write_word(0x1000 + i * 28 + k * 4, table[i][k]);
    // A word write has to be aligned, so it goes to 0x7558. In little-endian order 0x755A is the
    // upper half of that word, hence 0xAB shifted up by 16 bits.
    psx_write_word(0x755A & ~3u, 0x00AB0000u);
    // A snapshot made for the request carries 2^64 - 1 in both sequence fields, while the ring
    // record dumped at the end of this test has seq 0. The pieces include line breaks, so the
    // layout of the reply is checked as well.
    run({{R"({"cmd":"evcb_snapshot"})",
          {"{\"id\":0,\"ok\":true,\"snapshot\":\n{\"seq\":18446744073709551615,\"fn_entry_seq\":18446744073709551615,"
           "\"tag\":\"entry\",\"evcb_base\":\"0x80001000\",\"evcb_total_bytes\":76,\"entry_count\":2,"
           "\"a0\":\"0x80001000\",\"a1\":\"0x00000000\",\"v0\":\"0x00000011\",\"counter_7514\":0,"
           "\"flag_755A\":\"0x000000AB\"",
           "{\"i\":0,\"class\":\"0xF2000003\",\"status\":\"0x00002000\",\"spec\":\"0x00000002\",\"mode\":\"0x00002000\","
           "\"fhandler\":\"0x00000000\"}\n,\n{\"i\":1,\"class\":\"0xF0000011\"",
           "\"fhandler\":\"0x80012345\"}\n]}\n}\n"},
          {}}});
    // a size below one entry lists none
    psx_write_word(0x124, 20);
    run({{R"({"cmd":"evcb_snapshot"})", {"\"entry_count\":0,", "\"entries\":[\n]}\n}"}, {"\"i\":0"}}});
    // a table running off the end of RAM: what lies beyond reads as zeros,
    // not as the RAM's mirror
    psx_write_word(0x120, 0x801FFFE0u);
    psx_write_word(0x124, 2 * 28);
    psx_write_word(0x1FFFE0, 0xF4000001u);
    psx_write_word(0x00000000, 0xDEADBEEFu); // where a wrapped read of entry 1 would land
    run({{R"({"cmd":"evcb_snapshot"})",
          {"\"entry_count\":2,", "{\"i\":0,\"class\":\"0xF4000001\"", "{\"i\":1,\"class\":\"0x00000000\""},
          {"0xDEADBEEF"}}});
    // Takes away the marker and the table's address and size, so the snapshot added to the ring
    // below has no entries to describe.
    psx_write_word(0x00000000, 0u);
    psx_write_word(0x120, 0);
    psx_write_word(0x124, 0);

    DebugEvcbSnapshot snap{};
    debug_evcb_read(&snap);
    // The 1 files the snapshot as an exit, as the counters and the tag show. In the dump a count
    // of 0 still shows one record, unlike thread_trace, where 0 lists none.
    debug_evcb_ring_add(&snap, 1);
    run({{R"({"cmd":"evcb_walk_stats"})",
          {"\"total\":1,\"entry_count\":0,\"exit_count\":1,\"unwound_count\":0,\"pending_active\":0,\"ring_cap\":4096,"
           "\"max_entries\":32"},
          {}},
         {R"({"cmd":"evcb_walk_dump","count":0})", {"\"total\":1,", "\"shown\":1,", "\"seq\":0,", "\"tag\":\"exit\""}, {}}});
}

TEST_F(DebugMachine, InterruptAndTimerViews)
{
    // No CPU is set yet, and irq_state then reports zeros rather than an error. The NTSC figures
    // belong together: 564480 cycles over 263 lines is 2146 per line, rounded down. For the rings
    // only the shape of the reply is checked.
    run({
        {R"({"cmd":"irq_state"})", {"\"cop0_sr\":\"0x00000000\",\"IEc\":0,\"IM2\":0,\"BEV\":0,\"dpcr\":\"0x"}, {}},
        {R"({"cmd":"vblank_rate"})",
         {"\"video_standard\":\"NTSC\",\"vblank_cycles\":564480,\"hblank_cycles\":2146,\"lines_per_frame\":263,"},
         {}},
        {R"({"cmd":"timers_state"})",
         {"{\"ch\":0,", "\"irq_line\":4,", "{\"ch\":1,", "\"irq_line\":5,", "{\"ch\":2,", "\"irq_line\":6,"}, {}},
        {R"({"cmd":"cycles_to_next_event"})", {"\"cycles_to_next_event\":", "\"timers\":", "\"sio\":"}, {}},
        {R"({"cmd":"irq_exc_stats"})", {"\"src\":{\"vblank\":{\"n\":", "\"lightpen\":{\"n\":", "\"sw\":{\"n\":"}, {}},
        {R"({"cmd":"thread_ctx_ring","count":500})", {"\"entries\":["}, {}},
        {R"({"cmd":"irqctx_ring"})", {"\"entries\":[", "\"emitted\":"}, {}},
    });
    CPUState cpu{};
    // Sets one bit for each flag reported: bit 0 is IEc, bit 10 is IM2 and bit 22 is BEV.
    cpu.cop0[PSX_COP0_SR] = 0x00400401u;
    debug_cpu_ptr = &cpu;
    run({{R"({"cmd":"irq_state"})", {"\"cop0_sr\":\"0x00400401\",\"IEc\":1,\"IM2\":1,\"BEV\":1,"}, {}}});
    // the mask writes: the header, each entry and each comma as lines of
    // their own; a write of the mask register is one entry
    psx_write_word(0x1F801074, 0x1u);
    psx_write_word(0x1F801074, 0x81u);
    const std::string after = ask(R"({"cmd":"imask_trace","count":2})");
    EXPECT_NE(after.find("\"count\":2,\"entries\":[\n{\"old\":"), std::string::npos) << after;
    EXPECT_NE(after.find("\"new\":\"0x081\""), std::string::npos) << after;
    EXPECT_NE(after.find("}\n,\n{"), std::string::npos) << after;
    const std::string b7 = ask(R"({"cmd":"imask_trace","count":2,"only_b7c":1})");
    EXPECT_EQ(b7.find("\"new\":\"0x081\""), std::string::npos) << "bit 7 was set, not cleared: " << b7;
    // This write clears bit 7 itself, so it comes after the query for such clears.
    psx_write_word(0x1F801074, 0);
}

TEST_F(DebugMachine, RecorderControlsAndRunCollapse)
{
    // Three records of one kind. A tail of 0 still returns one event: the list opens with an
    // entry, but no second one follows.
    event_ring_clear();
    for (uint32_t i = 0; i < 3; i++) event_ring_record(1, i);
    run({
        {R"({"cmd":"event_ring_tail","n":0})", {"\"ring\":{\"total\":3,\"events\":[{"}, {"},{"}},
        {R"({"cmd":"event_ring_tail","n":10000})", {"\"ring\":{\"total\":3,"}, {}},
        {R"({"cmd":"event_ring_dump"})", {"\"file\":\"event_ring.json\",\"entries\":3"}, {}},
        // never replaced, never outside the output folder
        {R"({"cmd":"event_ring_dump"})", {err("file exists")}, {}},
        {R"({"cmd":"event_ring_dump","path":"../event_ring.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"event_ring_dump","path":"/tmp/event_ring.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"event_ring_clear"})", {"\"cleared\":true"}, {}},
        {R"({"cmd":"event_ring_tail"})", {"\"ring\":{\"total\":0,\"events\":[]}"}, {}},
    });
    std::ifstream dumped(out_dir() / "event_ring.json");
    const std::string text((std::istreambuf_iterator<char>(dumped)), {});
    EXPECT_EQ(occurrences(text, "\"kind\""), 3u) << text;
    // The refused names must not have put anything in the temporary folder itself.
    EXPECT_FALSE(std::filesystem::exists(s_dir->path() / "event_ring.json"));
    // an output folder that cannot be made
    std::ofstream(s_dir->path() / "plain_file") << "x";
    // A folder cannot be made beneath a regular file, whatever rights the test runs with, so the
    // open is bound to fail.
    debug_out_set_dir(s_dir->path() / "plain_file" / "out");
    run({{R"({"cmd":"event_ring_dump","path":"e.json"})", {err("event_ring file open failed")}, {}}});
    debug_out_set_dir(out_dir());
    std::filesystem::remove(s_dir->path() / "plain_file");

    run({
        {R"({"cmd":"devtrace_ctl","reset":1,"arm":1})", {"\"armed\":1,\"total\":0"}, {}},
        {R"({"cmd":"devtrace_ctl","arm":5})", {"\"armed\":1,"}, {}},
    });
    device_trace_note(2, 7);
    device_trace_note(3, 8);
    device_trace_note(2, 9);
    // Of the three notes, two come from source 2. The filter shortens the list and lowers emitted
    // to 2, but total and count still speak of all three. A count of 1 keeps the latest note,
    // detail 9.
    run({
        {R"({"cmd":"devtrace_dump","src":2})",
         {"\"total\":3,\"armed\":1,\"count\":3,\"events\":[{\"seq\":0,", "\"srcn\":2,\"src\":\"cdrom\",\"detail\":7}",
          "\"detail\":9}],\"emitted\":2"},
         {"\"detail\":8"}},
        {R"({"cmd":"devtrace_dump","cyc_hi":"0"})", {"\"events\":[],\"emitted\":0"}, {}},
        {R"({"cmd":"devtrace_dump","count":1})", {"\"count\":1,", "\"detail\":9}],\"emitted\":1"}, {}},
        {R"({"cmd":"devtrace_ctl","arm":0,"reset":1})", {"\"armed\":0,\"total\":0"}, {}},
    });

    // five equal dispatches, a save, two dispatches
    run({{R"({"cmd":"parity_ctl","reset":1,"arm":1})", {"\"armed\":1,\"frozen\":0,\"total\":0"}, {}}});
    parity_trace_config(0, 0, 0, 0, nullptr, 0);
    // Answers 0 for whatever address it is asked, so the recorded words are the same in all eight
    // records and just the kind can tell the runs apart.
    const auto zero = [](void *, uint32_t) -> uint32_t { return 0; };
    const uint32_t kinds[8] = {0, 0, 0, 0, 0, 4, 0, 0};
    // The program counter moves on by 4 with each record, yet equal neighbours still collapse, so
    // it plays no part in the comparison. A run is shown by its last record: the first five become
    // seq 4 with pc 0x80010010 and 5 reps. Then come seq 5 with 1 and seq 7 with 2, three entries
    // for eight records.
    for (uint32_t i = 0; i < 8; i++) parity_trace_record(kinds[i], 0x80010000u + i * 4, 0, 0, 0, zero, nullptr);
    const std::string runs = ask(R"({"cmd":"parity_dump","transitions":1})");
    EXPECT_NE(runs.find("\"total\":8,\"armed\":1,\"frozen\":0,\"count\":8,\"entries\":[{\"seq\":4,"), std::string::npos)
        << runs;
    EXPECT_NE(runs.find("\"reps\":5,\"kind\":\"dispatch\",\"cur_tcb\":\"0x00000000\",\"pc\":\"0x80010010\""),
              std::string::npos)
        << runs;
    EXPECT_NE(runs.find("{\"seq\":5,\"frame\":"), std::string::npos) << runs;
    EXPECT_NE(runs.find("\"reps\":1,\"kind\":\"save\""), std::string::npos) << runs;
    EXPECT_NE(runs.find("{\"seq\":7,"), std::string::npos) << runs;
    EXPECT_NE(runs.find("\"reps\":2,"), std::string::npos) << runs;
    EXPECT_NE(runs.find("\"emitted\":3"), std::string::npos) << runs;
    const std::string flat = ask(R"({"cmd":"parity_dump"})");
    // Without transitions nothing is collapsed: eight entries, each with a single repetition.
    EXPECT_EQ(occurrences(flat, "\"reps\":1,"), 8u) << flat;
    EXPECT_NE(flat.find("\"w\":[\"0x00000000\",\"0x00000000\",\"0x00000000\",\"0x00000000\",\"0x00000000\","
                        "\"0x00000000\"],\"wwpc\":["),
              std::string::npos)
        << flat;
    run({{R"({"cmd":"parity_ctl","arm":0,"reset":1})", {"\"armed\":0,\"frozen\":0,\"total\":0"}, {}},
         {R"({"cmd":"starv_ring","count":9999,"kind":3})", {"\"total\":0,\"returned\":0,\"entries\":[]"}, {}}});
}

TEST_F(DebugMachine, DriveAndDmaWithoutADisc)
{
    // The instant rate is capped: 5000 becomes 4096. A request for 0 changes nothing and reports
    // the value in force. A sector offset of 5000 gives an empty dump rather than an error. The
    // trace rings are cleared before they are read, so their empty lists do not depend on earlier
    // activity.
    run({
        {R"({"cmd":"cdrom_state"})", {"\"has_disc\":0,", "\"read_hold_cycles\":0,\"read_hold_events\":0,", "\"pending\":{"}, {}},
        {R"({"cmd":"cd_overwrite"})",
         {"\"overwrites\":0,\"first\":{\"prev_int\":0,\"new_int\":0,\"frame\":0},\"last\":{\"prev_int\":0,"}, {}},
        {R"({"cmd":"cdrom_instant_rate","n":5000})", {"\"instant_max_per_frame\":4096}\n\n"}, {}},
        {R"({"cmd":"cdrom_instant_rate","n":0})", {"\"instant_max_per_frame\":4096}"}, {}},
        {R"({"cmd":"cdrom_instant_rate","n":7})", {"\"instant_max_per_frame\":7}"}, {}},
        {R"({"cmd":"warm_cd_route","enable":1})", {"\"enabled\":1,"}, {}},
        {R"({"cmd":"warm_cd_route","enable":2})", {"\"enabled\":1,"}, {}},
        {R"({"cmd":"warm_cd_route","enable":0})", {"\"enabled\":0,"}, {}},
        {R"({"cmd":"cdrom_sector_dump","offset":5000})", {"\"offset\":5000,\"len\":0,\"hex\":\"\"}"}, {}},
        {R"({"cmd":"cdrom_trace_clear"})", {"\"ok\":true}"}, {}},
        {R"({"cmd":"cdrom_trace_dump"})", {"\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0"}, {}},
        {R"({"cmd":"cdrom_bursts"})", {"\"bursts\":[\n]}\n\n"}, {}},
        {R"({"cmd":"dma_trace_clear"})", {"\"ok\":true}"}, {}},
        {R"({"cmd":"dma_trace_dump"})", {"\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0"}, {}},
        {R"({"cmd":"dma_hold_ring"})", {"\"total\":0,\"entries\":[],\"emitted\":0"}, {}},
        {R"({"cmd":"dma_hold_stats"})", {"\"count\":0,\"held_cycles\":0,"}, {}},
    });
    const std::string state = ask(R"({"cmd":"dma_state"})");
    EXPECT_EQ(occurrences(state, "{\"ch\":"), 7u) << state;
    EXPECT_NE(state.find("{\"ch\":6,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"gpu_ot_cancels\":[]}"), std::string::npos) << state;
    // a DMA start is one trace record
    const uint32_t dpcr = psx_read_word(0x1F8010F0);
    psx_write_word(0x1F8010F0, dpcr | 0x8u << 24);  // channel 6 enabled
    // Address and length go in before the control word, because writing that one starts the
    // transfer. Channel 6 clears an ordering table: four words, from 0x00100010 downwards.
    psx_write_word(0x1F8010E0, 0x00100010u);
    psx_write_word(0x1F8010E4, 4);
    psx_write_word(0x1F8010E8, 0x11000002u);
    const std::string trace = ask(R"({"cmd":"dma_trace_dump","count":1})");
    EXPECT_NE(trace.find("\"ch\":6,"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\"emitted\":1"), std::string::npos) << trace;
    psx_write_word(0x1F8010F0, dpcr);
}

// Each command's refusals, word for word.
TEST_F(DebugMachine, ErrorTexts)
{
    // disc_select and resident_events come from command tables that this test adds to the server.
    // It stops here if either is not accepted, as the cases below would then get another error.
    // Both are removed again at the end.
    ASSERT_EQ(debug_commands_register(g_host_disc_commands), 1);
    ASSERT_EQ(debug_commands_register(g_mod_resident_commands), 1);
    // A negative byte_seq is refused with the same text as an absent one. The first case also ties
    // the refusal to the id that was sent.
    run({
        {R"({"cmd":"restore_trace_window","id":3})", {"{\"id\":3," + err("missing byte_seq")}, {}},
        {R"({"cmd":"restore_trace_window","byte_seq":-1})", {err("missing byte_seq")}, {}},
        {R"({"cmd":"evcb_snapshot"})", {err("no cpu ptr")}, {}},
        {R"({"cmd":"event_ring_dump","path":"a/b.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"disc_select"})", {err("no multi-disc roster registered")}, {}},
        {R"({"cmd":"resident_events","count":0})", {err("count must be positive")}, {}},
    });
    debug_commands_unregister(g_host_disc_commands);
    debug_commands_unregister(g_mod_resident_commands);
}

}  // namespace
