// The inspection server over real loopback sockets, with a thread standing
// in for the emulation thread's polls: the envelope, the I/O thread's own
// answers, the hand-off's time limits, the guest memory commands on a fresh
// bus, and the refusal of HTTP requests from other hosts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/diag_sink.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_server_state.h"
#include "debug_client.h"
#include "platform/psx_sockets.h"
#include "psx_memory.h"
#include "diagnostics/diag_hooks.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

// Gives each test its own server on a new port, but leaves polling off so that a test can also
// watch a server whose emulation side is stalled. Guest memory and s_frame_count are not reset
// between tests; a test that depends on either must set it first.
class DebugServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new psxtest::TempDir("dbgsrv");
        const std::string rom = (s_dir->path() / "zero.rom").string();
        // The temporary stream is destroyed at the end of this statement, so the 512 KiB of zeros
        // are flushed and the file closed before memory_init opens it.
        std::ofstream(rom, std::ios::binary) << std::string(512 * 1024, '\0');
        memory_init(rom.c_str());
        psx_net_start(); // the clients' side, for the whole suite
    }
    static void TearDownTestSuite()
    {
        psx_net_stop();
        delete s_dir;
    }

    void SetUp() override
    {
        port_ = psxtest::free_loopback_port();
        // The first number is the length in milliseconds of one wait in the hand-off to the
        // emulation thread, the second the time a silent client is given. Tests of either limit
        // lower it themselves.
        debug_server_set_limits(1000, 5000);
        debug_server_init(port_);
        int listening = 0;
        // Null is accepted for values the caller does not want.
        debug_server_get_status(&listening, nullptr, nullptr);
        ASSERT_EQ(listening, 1);
    }
    // The poller is joined before the shutdown, so no poll can run while the server is being taken
    // down. The CPU pointer is cleared because one test points it at a local CPUState and another
    // expects the "no cpu" answer.
    void TearDown() override
    {
        stop_polling();
        debug_server_shutdown();
        debug_cpu_ptr = nullptr;
    }

    // Call it only when no poller is running: assigning to a std::thread that is still joinable
    // ends the program. A test that restarts polling calls stop_polling first.
    void start_polling()
    {
        // Set before the thread starts, since the loop would otherwise see false and end at once.
        polling_ = true;
        poller_ = std::thread([this] {
            while (polling_) {
                debug_server_poll();
                // The pause keeps the loop from using a whole core, and bounds the delay a request
                // sees to about a millisecond.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // May be called when nothing was started, or twice, because joinable guards the join; TearDown
    // relies on that. After it returns, the test thread may itself act as the emulation thread.
    void stop_polling()
    {
        polling_ = false;
        if (poller_.joinable()) poller_.join();
    }

    uint16_t port_ = 0;
    // Atomic because the test thread writes it while the poller reads it.
    std::atomic<bool> polling_{false};
    std::thread poller_;
    static psxtest::TempDir *s_dir;
};

psxtest::TempDir *DebugServer::s_dir = nullptr;

// The I/O thread's answer carries id 0 whatever id was sent, as the two requests with ids 5 and 9
// show.
constexpr char kPong[] = "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n";

TEST_F(DebugServer, PingIsAnsweredByTheIoThreadWhileEmulationStalls)
{
    // nobody polls: only the I/O thread can answer
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"ping\",\"id\":5}\n"), kPong);
    // Other spacing, member order and a CRLF ending must still be recognised as a ping, so a
    // comparison with one fixed text would not do.
    EXPECT_EQ(psxtest::debug_ask(port_, "{ \"id\" : 9, \"cmd\" : \"ping\" }\r\n"), kPong);
}

// The id is echoed as a number whatever its spelling: the text "0x10" gives 16, 010 gives 8, and
// none gives 0. A malformed request has no members, so its error also carries id 0. An empty line
// and synth_recurse get no reply at all, which debug_ask returns as empty text.
TEST_F(DebugServer, EnvelopeOfRepliesAndErrors)
{
    // Set before polling starts, so the poller cannot answer with an older count.
    s_frame_count = 42;
    start_polling();
    struct Case {
        const char *request, *reply;
    } cases[] = {
        {"frame\n", "{\"id\":0,\"ok\":true,\"frame\":42}\n"},
        {"frame \t\r\n", "{\"id\":0,\"ok\":true,\"frame\":42}\n"},
        {"{\"cmd\":\"frame\",\"id\":\"0x10\"}\n", "{\"id\":16,\"ok\":true,\"frame\":42}\n"},
        {"{\"cmd\":\"frame\",\"id\":010}\n", "{\"id\":8,\"ok\":true,\"frame\":42}\n"},
        {"{\"cmd\":\"frame\"}\n", "{\"id\":0,\"ok\":true,\"frame\":42}\n"},
        {"{\"cmd\":\"nope\",\"id\":3}\n", "{\"id\":3,\"ok\":false,\"error\":\"unknown command\"}\n"},
        {"{\"cmd\":\"frame\"\n", "{\"id\":0,\"ok\":false,\"error\":\"malformed request\"}\n"},
        // "ping" only in a text: the emulation thread runs the command
        {"{\"cmd\":\"frame\",\"note\":\"ping\",\"id\":4}\n", "{\"id\":4,\"ok\":true,\"frame\":42}\n"},
        {"\n", ""},
        {"synth_recurse\n", ""},
        {"{\"cmd\":\"pause\",\"id\":1}\n",
         "{\"id\":1,\"ok\":false,\"error\":\"pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, "
         "gpu_frame_dump, etc.) instead of synthesizing a snapshot\"}\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(psxtest::debug_ask(port_, c.request), c.reply) << c.request;
    // the bare line ping reaches the emulation thread
    EXPECT_EQ(psxtest::debug_ask(port_, "ping\n").rfind("{\"id\":0,\"ok\":true,\"frame\":42,\"dispatch_miss_total\":", 0), 0u);
}

// The limit itself ends a request that has no newline, so the largest one must fill it exactly;
// otherwise the server would go on waiting for more bytes.
TEST_F(DebugServer, LongestRequestIsServedAndLongerOnesAreCut)
{
    start_polling();
    std::string req = "{\"cmd\":\"frame\",\"id\":6,\"pad\":\"";
    // The 2 keeps room for the closing quote and brace. The opening is 29 bytes long, so with a
    // limit of 8191 the padding is 8160 letters.
    req += std::string(DEBUG_REQUEST_MAX - req.size() - 2, 'a') + "\"}";
    ASSERT_EQ(req.size(), size_t(DEBUG_REQUEST_MAX));
    EXPECT_EQ(psxtest::debug_ask(port_, req).rfind("{\"id\":6,\"ok\":true,\"frame\":", 0), 0u) << "no newline: the limit ends it";
    // one byte more: the first 8191 bytes run and no longer close the object
    std::string longer = req;
    // Inserted before the closing quote and brace, the extra letter pushes the brace past the
    // limit. What remains ends in the quote and is malformed, so the reply has id 0 rather than 6.
    longer.insert(longer.size() - 2, "a");
    EXPECT_EQ(psxtest::debug_ask(port_, longer + "\n"), "{\"id\":0,\"ok\":false,\"error\":\"malformed request\"}\n");
}

// With nobody polling, the first request times out after about 300 ms but stays pending. The poll
// made by hand then runs it, at a time when its client has gone, and the next client must read its
// own pong and not that old reply.
TEST_F(DebugServer, BusyReplyAndALateReplyReachesNoOtherClient)
{
    debug_server_set_limits(10, 0); // 30 waits of 10 ms
    s_frame_count = 7;
    // This reply comes from the I/O side, so it has no id and uses the key err in place of error.
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"frame\",\"id\":1}\n"), "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n");
    // A request stuck in the hand-off must not stop the I/O thread from answering a ping.
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"ping\"}\n"), kPong);
    // the pending request now runs; its reply is for a client that left
    debug_server_poll();
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"ping\"}\n"), kPong);
    // The short wait is raised again so that the last request has ample time to meet a poll.
    debug_server_set_limits(1000, 0);
    start_polling();
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"frame\",\"id\":2}\n"), "{\"id\":2,\"ok\":true,\"frame\":7}\n");
}

// The handshake between the test thread and the poller: g_entered tells that the command has
// begun, g_release lets it finish. They are atomic because both threads use them.
std::atomic<bool> g_release{false}, g_entered{false};
// Holds the polling thread inside a command, so no other request can be run meanwhile. A test that
// starts it must set g_release, or the join in stop_polling waits for ever.
void slow_command(int id, const char *)
{
    g_entered = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"late\":true}", id);
}
// The row of null pointers ends the table, which carries no length.
const DebugCommandRow kSlowTable[] = {{"slow_command", slow_command}, {nullptr, nullptr}};

// Unlike the test before, the command is already running when its client gives up. Its reply is
// then sent while a second client is connected, which is the moment at which it could reach the
// wrong one.
TEST_F(DebugServer, AReplyFinishedAfterItsClientLeftGoesToNoOne)
{
    // Registered before polling starts, so the table does not change under a running poll.
    debug_commands_register(kSlowTable);
    debug_server_set_limits(10, 0);
    g_release = false;
    g_entered = false;
    s_frame_count = 11;
    start_polling();
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"slow_command\",\"id\":1}\n"), "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n");
    // Proves that the busy reply came while the command was running and not merely waiting to be
    // picked up.
    ASSERT_TRUE(g_entered);
    // the next client's request arrives while the first still runs
    debug_server_set_limits(1000, 0);
    std::string second;
    std::thread client([&] { second = psxtest::debug_ask(port_, "{\"cmd\":\"frame\",\"id\":2}\n"); });
    // Gives the second request time to reach the server while the first command still blocks.
    // Releasing at once could let the late reply go out before there was another client to receive
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Must come before the join: the second client gets its answer only after the first command
    // has returned.
    g_release = true;
    client.join();
    EXPECT_EQ(second, "{\"id\":2,\"ok\":true,\"frame\":11}\n");
    debug_commands_unregister(kSlowTable);
}

// The silent client connects first and holds the server, so the other two are answered only once
// its 300 ms are over. Which of them comes first is left open; each thread keeps its own reply,
// and the ids show that none was swapped.
TEST_F(DebugServer, ClientsAreServedOneAfterTheOtherAndASilentOneIsDropped)
{
    debug_server_set_limits(0, 300);
    start_polling();
    const PsxSocket silent = psx_tcp_connect_loopback(port_);
    ASSERT_NE(silent, PSX_SOCKET_INVALID);
    std::string a, b;
    std::thread ta([&] { a = psxtest::debug_ask(port_, "{\"cmd\":\"frame\",\"id\":1}\n"); });
    std::thread tb([&] { b = psxtest::debug_ask(port_, "{\"cmd\":\"frame\",\"id\":2}\n"); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.rfind("{\"id\":1,\"ok\":true", 0), 0u) << a;
    EXPECT_EQ(b.rfind("{\"id\":2,\"ok\":true", 0), 0u) << b;
    // the silent client was closed at its deadline without an answer
    char byte;
    // A closed connection also counts as readable, and the receive then returns 0 bytes. An error
    // text sent before closing would give 1 here.
    ASSERT_EQ(psx_socket_wait_readable(silent, 5000), 1);
    EXPECT_EQ(psx_socket_recv(silent, &byte, 1), 0);
    psx_socket_close(silent);
}

TEST_F(DebugServer, BindConflictIsReportedAndShutdownRepeats)
{
    // SetUp has already started a server; it is stopped first, and the second call shows that
    // stopping twice does no harm.
    debug_server_shutdown();
    debug_server_shutdown();
    int err = 0, stage = 0;
    // Port 0 lets the system choose a free port. The holder keeps it open through the init, so
    // that bind must fail.
    const PsxSocket holder = psx_tcp_listen_loopback(0, 1, &err, &stage);
    ASSERT_NE(holder, PSX_SOCKET_INVALID);
    const uint16_t taken = psx_socket_local_port(holder);
    // Captured around the init alone, so the text searched is what the failed start printed.
    testing::internal::CaptureStdout();
    debug_server_init(taken);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("kelvanite: debug server bind(" + std::to_string(taken) + ") FAILED"), std::string::npos)
        << said;
    // Both start at the opposite of what is expected, so a status call that left them untouched
    // would fail the checks below.
    int listening = 1, last_error = 0;
    unsigned port = 0;
    debug_server_get_status(&listening, &port, &last_error);
    EXPECT_EQ(listening, 0);
    // The port that was asked for is reported even though the bind failed.
    EXPECT_EQ(port, taken);
    EXPECT_NE(last_error, 0);
    EXPECT_EQ(debug_server_is_running(), 0);
    psx_socket_close(holder);
    // Stopping must also work after a start that failed.
    debug_server_shutdown();
}

// Lengths are brought into range rather than refused: 0 and -5 both read one byte, and a count of
// 0 reads one word. An unquoted 4097 is 0x1001, which reaches the byte written at 0x80001001, and
// the reply repeats the address as given.
TEST_F(DebugServer, GuestMemoryCommandsGoThroughTheBus)
{
    start_polling();
    // Each byte differs from its neighbours, so a read that is off by one shows. After the write
    // the first four are 10 ff 12 13, or 0x1312FF10 as a little-endian word.
    for (uint32_t i = 0; i < 8; i++) psx_host_write_byte(0x80001000u + i, uint8_t(0x10 + i));
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"write_ram\",\"addr\":\"0x80001001\",\"val\":\"1FF\",\"id\":2}\n"),
              "{\"id\":2,\"ok\":true}\n");
    struct Case {
        const char *request, *reply;
    } cases[] = {
        {"{\"cmd\":\"read_ram\",\"addr\":\"80001000\",\"len\":4}\n",
         "{\"id\":0,\"ok\":true,\"addr\":\"0x80001000\",\"len\":4,\"hex\":\"10ff1213\"}\n"},
        {"{\"cmd\":\"dump_ram\",\"addr\":\"0x80001000\",\"len\":0}\n",
         "{\"id\":0,\"ok\":true,\"addr\":\"0x80001000\",\"len\":1,\"hex\":\"10\"}\n"},
        {"{\"cmd\":\"read_ram\",\"addr\":\"80001000\",\"len\":-5}\n",
         "{\"id\":0,\"ok\":true,\"addr\":\"0x80001000\",\"len\":1,\"hex\":\"10\"}\n"},
        {"{\"cmd\":\"read_ram\",\"addr\":4097,\"len\":1}\n",
         "{\"id\":0,\"ok\":true,\"addr\":\"0x00001001\",\"len\":1,\"hex\":\"ff\"}\n"},
        {"{\"cmd\":\"mem_words\",\"addr\":\"80001000\",\"count\":0}\n",
         "{\"id\":0,\"ok\":true,\"addr\":\"0x80001000\",\"words\":[\"0x1312FF10\"]}\n"},
        {"{\"cmd\":\"write_ram\"}\n", "{\"id\":0,\"ok\":false,\"error\":\"missing addr\"}\n"},
        {"{\"cmd\":\"write_ram\",\"addr\":\"0\"}\n", "{\"id\":0,\"ok\":false,\"error\":\"missing val\"}\n"},
        {"{\"cmd\":\"read_ram\"}\n", "{\"id\":0,\"ok\":false,\"error\":\"missing addr\"}\n"},
        {"{\"cmd\":\"mem_words\"}\n", "{\"id\":0,\"ok\":false,\"error\":\"missing addr\"}\n"},
        {"{\"cmd\":\"get_registers\",\"id\":3}\n", "{\"id\":3,\"ok\":false,\"error\":\"no cpu\"}\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(psxtest::debug_ask(port_, c.request), c.reply) << c.request;
    // Storing 1FF as a halfword would have put 0x01 here.
    EXPECT_EQ(psx_read_byte(0x80001002u), 0x12) << "write_ram wrote one byte only";

    // The count of 1000 is cut to 256 words. Searching for a quote followed by 0x also finds the
    // address, which makes 257.
    const std::string words = psxtest::debug_ask(port_, "{\"cmd\":\"mem_words\",\"addr\":\"0\",\"count\":1000}\n");
    size_t n = 0;
    for (size_t at = words.find("\"0x"); at != std::string::npos; at = words.find("\"0x", at + 1)) n++;
    EXPECT_EQ(n, 257u) << "the address and 256 words";
    // The length is cut to the size of RAM, and each byte takes two hex digits.
    const std::string all = psxtest::debug_ask(port_, "{\"cmd\":\"read_ram\",\"addr\":\"0\",\"len\":99999999}\n");
    const size_t hex = all.find("\"hex\":\"") + 7;
    EXPECT_EQ(all.size() - hex - 3, 2 * size_t(g_psx_ram_size)); // less the closing quote, brace and newline
}

// A refused request gets no answer and its body must not run, so the target byte is read back
// after each one. The same body sent without headers succeeds at the end, which shows that the
// headers caused the refusal and not the command.
TEST_F(DebugServer, HttpRequestsFromOtherHostsChangeNothing)
{
    start_polling();
    psx_host_write_byte(0x80002000u, 0x11);
    const std::string body = "{\"cmd\":\"write_ram\",\"addr\":\"80002000\",\"val\":\"77\"}\n";
    const char *refused[] = {
        "POST / HTTP/1.1\r\nHost: localhost:4370\r\nOrigin: http://example.com\r\nContent-Type: text/plain\r\n\r\n",
        "POST / HTTP/1.1\r\nHost: example.com:4370\r\n\r\n",
    };
    for (const char *head : refused) {
        EXPECT_EQ(psxtest::debug_ask(port_, head + body), "") << head;
        EXPECT_EQ(psx_read_byte(0x80002000u), 0x11) << head;
    }
    const char *allowed[] = {
        // a browser's body: its length given, no newline
        "POST / HTTP/1.1\r\nHost: 127.0.0.1:4370\r\nContent-Length: 22\r\n\r\n",
        "POST / HTTP/1.1\r\nHost: localhost\r\ncontent-length:22\r\n\r\n",
    };
    // The body is 22 bytes long and has no newline, so Content-Length is what ends it. The reply
    // is the plain JSON line, without an HTTP head.
    for (const char *head : allowed)
        EXPECT_EQ(psxtest::debug_ask(port_, std::string(head) + "{\"cmd\":\"frame\",\"id\":5}"), "{\"id\":5,\"ok\":true,\"frame\":" +
                                                                                    std::to_string(s_frame_count) +
                                                                                    "}\n")
            << head;
    EXPECT_EQ(psxtest::debug_ask(port_, body), "{\"id\":0,\"ok\":true}\n");
    EXPECT_EQ(psx_read_byte(0x80002000u), 0x77);
}

TEST_F(DebugServer, FrameHistoryCommands)
{
    start_polling();
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"history\"}\n"), "{\"id\":0,\"ok\":true,\"count\":0,\"oldest\":0,\"newest\":0}\n");
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"get_frame\",\"frame\":0}\n"),
              "{\"id\":0,\"ok\":false,\"error\":\"frame not in buffer\"}\n");
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"first_failure\"}\n"),
              "{\"id\":0,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}\n");
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"set_snapshot\",\"slot\":1,\"addr\":\"80003000\"}\n"),
              "{\"id\":0,\"ok\":true,\"slot\":1,\"addr\":\"0x80003000\"}\n");
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"set_snapshot\",\"slot\":4,\"addr\":\"1\"}\n"),
              "{\"id\":0,\"ok\":false,\"error\":\"invalid slot (0-3)\"}\n");
    // Frames are recorded from this thread next, so the poller must be gone before it acts as the
    // emulation thread.
    stop_polling();

    // the emulation thread records frames; the commands read them back
    CPUState cpu{};
    // Register 4 is the first that is not zero, so it must appear right after a zero in the
    // listing of frame 5.
    cpu.gpr[4] = 0xA4A4A4A4u;
    debug_cpu_ptr = &cpu;
    // Each byte equals its offset, so the hex in a reply tells where it was read: 80003010 gives
    // 10 11. The 128 bytes fill the snapshot region set above.
    for (uint32_t i = 0; i < 128; i++) psx_host_write_byte(0x80003000u + i, uint8_t(i));
    s_frame_count = 0;
    // Recording also advances s_frame_count, so frames 0 to 219 are held and the current one is
    // 220.
    for (int f = 0; f < 220; f++) debug_server_record_frame();
    psx_host_write_byte(0x80003000u, 0xEE); // after the frames: the snapshots keep the old byte
    start_polling();
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"history\"}\n"), "{\"id\":0,\"ok\":true,\"count\":220,\"oldest\":0,\"newest\":219}\n");
    const std::string frame5 = psxtest::debug_ask(port_, "{\"cmd\":\"get_frame\",\"frame\":5}\n");
    EXPECT_EQ(frame5.rfind("{\"id\":0,\"ok\":true,\"frame\":5,\"verify_pass\":-1,\"diff_count\":0,", 0), 0u) << frame5;
    EXPECT_NE(frame5.find("\"0x00000000\",\"0xA4A4A4A4\""), std::string::npos) << frame5;
    // Both ends count: 10 to 209 is exactly the 200 allowed, and 210 makes one too many.
    const std::string range = psxtest::debug_ask(port_, "{\"cmd\":\"frame_range\",\"start\":10,\"end\":209}\n");
    size_t entries = 0;
    for (size_t at = range.find("{\"frame\":"); at != std::string::npos; at = range.find("{\"frame\":", at + 1))
        entries++;
    EXPECT_EQ(entries, 200u);
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"frame_range\",\"start\":10,\"end\":210}\n"),
              "{\"id\":0,\"ok\":false,\"error\":\"max 200 frames per request\"}\n");
    // Frame 219 is held and 220 is not yet recorded; the series keeps a place for it as null
    // instead of failing.
    EXPECT_NE(psxtest::debug_ask(port_, "{\"cmd\":\"frame_timeseries\",\"start\":219,\"end\":220}\n").find(",null]"),
              std::string::npos);
    struct Case {
        const char *request, *reply;
    } cases[] = {
        {"{\"cmd\":\"read_frame_ram\",\"frame\":7,\"addr\":\"80003010\",\"len\":2}\n",
         "{\"id\":0,\"ok\":true,\"frame\":7,\"addr\":\"0x80003010\",\"len\":2,\"hex\":\"1011\"}\n"},
        {"{\"cmd\":\"read_frame_ram\",\"frame\":7,\"addr\":\"80003001\",\"len\":200}\n",
         "{\"id\":0,\"ok\":false,\"error\":\"address not in any snapshot region for this frame\"}\n"},
        {"{\"cmd\":\"read_frame_ram\",\"frame\":7,\"addr\":\"8000307F\",\"len\":2}\n",
         "{\"id\":0,\"ok\":false,\"error\":\"address not in any snapshot region for this frame\"}\n"},
        {"{\"cmd\":\"read_frame_ram\",\"frame\":300,\"addr\":\"80003000\"}\n",
         "{\"id\":0,\"ok\":false,\"error\":\"frame not in buffer\"}\n"},
        {"{\"cmd\":\"read_frame_ram\",\"addr\":\"80003000\"}\n", "{\"id\":0,\"ok\":false,\"error\":\"missing frame\"}\n"},
        {"{\"cmd\":\"record_frame\"}\n", "{\"id\":0,\"ok\":true,\"armed_frame\":-1,\"cur_frame\":220}\n"},
    };
    // A read must lie wholly inside the region 80003000 to 8000307F. Two bytes from its last
    // address cross the end, and so does a length of 200 from 80003001, even after it is cut to
    // 128.
    for (const Case &c : cases) EXPECT_EQ(psxtest::debug_ask(port_, c.request), c.reply) << c.request;
    // From the start of the region the cut length fits exactly, so the same 200 succeeds as 128.
    const std::string whole = psxtest::debug_ask(port_, "{\"cmd\":\"read_frame_ram\",\"frame\":7,\"addr\":\"80003000\",\"len\":200}\n");
    EXPECT_NE(whole.find("\"len\":128,\"hex\":\"000102"), std::string::npos) << whole;
    stop_polling();

    // frames counted without records leave stale slots in range: a slot
    // that holds another frame is not that frame's record
    debug_server_set_fmv_quiet(1);
    // In quiet mode the count moves on but the slots keep their old records. The count ends at
    // DEBUG_HISTORY_FRAMES + 220, so frame DEBUG_HISTORY_FRAMES + 7 is within range, yet its slot
    // still holds frame 7.
    for (uint32_t f = 0; f < DEBUG_HISTORY_FRAMES; f++) debug_server_record_frame();
    debug_server_set_fmv_quiet(0);
    start_polling();
    const std::string stale = "{\"cmd\":\"read_frame_ram\",\"frame\":" + std::to_string(DEBUG_HISTORY_FRAMES + 7) +
                              ",\"addr\":\"80003010\",\"len\":2}\n";
    EXPECT_EQ(psxtest::debug_ask(port_, stale), "{\"id\":0,\"ok\":false,\"error\":\"frame record mismatch\"}\n");
}

// The switches are read when the server starts, so it is stopped and started again with them set.
// They are removed right after, or the servers of later tests would be armed too.
TEST_F(DebugServer, StartSwitchesArmTheFrameRecorderAndReadWatch)
{
    psxtest::set_switch("PSX_READ_WATCH", "0x100,0x200");
    psxtest::set_switch("PSX_RECORD_FRAME", "5");
    debug_server_shutdown();
    debug_server_init(port_);
    psxtest::set_switch("PSX_READ_WATCH", nullptr);
    psxtest::set_switch("PSX_RECORD_FRAME", nullptr);
    EXPECT_EQ(g_ram_read_watch_active, 1);
    // The flag is a global that outlives the server, so it is put back for the tests that follow.
    g_ram_read_watch_active = 0;
    // Three reads are offered and one is kept: the first falls in frame 4 while 5 is armed, and
    // the last is at 0x200, the excluded end of the range. That gives the total of 1 below.
    s_frame_count = 4;
    debug_server_trace_ram_read_watch(0x150, 0x11); // another frame
    s_frame_count = 5;
    debug_server_trace_ram_read_watch(0x150, 0xAB);
    debug_server_trace_ram_read_watch(0x200, 0xCD); // past the watched range
    start_polling();
    const std::string dump = psxtest::debug_ask(port_, "{\"cmd\":\"record_frame_dump\"}\n");
    EXPECT_EQ(dump.rfind("{\"id\":0,\"ok\":true,\"frame\":5,\"total\":1,\"overflow\":0,\"offset\":0,\"entries\":[{\"i\":0,"
                         "\"kind\":\"ramr\",\"addr\":\"0x00000150\",\"val\":\"0x000000AB\"",
                         0),
              0u)
        << dump;
    EXPECT_EQ(dump.substr(dump.size() - 4), "]}\n\n") << "an empty line ends the dump";
    // The kind filter removes the single entry, and the reply is still well formed with an empty
    // list.
    EXPECT_NE(psxtest::debug_ask(port_, "{\"cmd\":\"record_frame_dump\",\"kind\":3}\n").find("\"entries\":[]}"),
              std::string::npos);
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"record_reads_dump\"}\n"),
              "{\"id\":0,\"ok\":true,\"frame\":5,\"total\":1,\"offset\":0,\"entries\":[]}\n\n");
    // Naming a frame arms it and leaves the current count at 5.
    EXPECT_EQ(psxtest::debug_ask(port_, "{\"cmd\":\"record_frame\",\"frame\":9}\n"),
              "{\"id\":0,\"ok\":true,\"armed_frame\":9,\"cur_frame\":5}\n");
}

}  // namespace
