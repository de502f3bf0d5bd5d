// The inspection server while a translated guest runs: the machine's own
// interrupt checks poll the server, commands read the guest's registers and
// memory between its blocks, and a write_ram ends the guest's wait.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "cg_harness.h"
#include "core/diag_sink.h"
#include "diagnostics/debug_server.h"
#include "debug_client.h"
#include "platform/psx_sockets.h"

namespace {

// The guest runs on this thread and its interrupt checks serve the client thread, so both must be
// active together. The write_ram has to be the last request: it releases the guest, and once the
// program returns nobody polls any more.
TEST(DebugServerGuest, CommandsRunBetweenGuestBlocks)
{
    CPUState ctx;
    cg_harness_load(ctx, DEBUG_SERVER_GUEST_EXE, true);
    debug_server_set_cpu(&ctx);
    const uint16_t port = psxtest::free_loopback_port();
    debug_server_init(port);
    ASSERT_EQ(debug_server_is_running(), 1);
    s_frame_count = 3;

    std::string regs, word, words, frame, history, wrote;
    std::thread client([&] {
        regs = psxtest::debug_ask(port, "{\"cmd\":\"get_registers\",\"id\":1}\n");
        // This address and 801F0004 below reach the same RAM word. The hex text lists bytes in
        // memory order, bebafeca, while mem_words joins them little-endian into 0xCAFEBABE.
        word = psxtest::debug_ask(port, "{\"cmd\":\"read_ram\",\"addr\":\"1F0004\",\"len\":4}\n");
        words = psxtest::debug_ask(port, "{\"cmd\":\"mem_words\",\"addr\":\"801F0004\",\"count\":1}\n");
        frame = psxtest::debug_ask(port, "frame\n");
        history = psxtest::debug_ask(port, "{\"cmd\":\"history\"}\n");
        wrote = psxtest::debug_ask(port, "{\"cmd\":\"write_ram\",\"addr\":\"0x801F0000\",\"val\":\"1FF\",\"id\":9}\n");
    });
    const uint32_t v0 = cg_harness_run_program(ctx);
    client.join();
    debug_server_shutdown();
    // ctx is a local of this test, so the global pointer must not outlive it.
    debug_cpu_ptr = nullptr;

    // The value 1FF is cut to its low byte, hence 0xFF.
    EXPECT_EQ(v0, 0xFFu) << "the guest saw the one byte written";
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(regs.rfind("{\"id\":1,\"ok\":true,\"frame\":3,\"gpr\":[\"0x00000000\",", 0), 0u) << regs;
    EXPECT_NE(regs.find(",\"0x12345678\","), std::string::npos) << "s1 as the guest set it: " << regs;
    EXPECT_NE(regs.find("\"i_mask\":\"0x"), std::string::npos) << regs;
    EXPECT_EQ(word, "{\"id\":0,\"ok\":true,\"addr\":\"0x001F0004\",\"len\":4,\"hex\":\"bebafeca\"}\n");
    EXPECT_EQ(words, "{\"id\":0,\"ok\":true,\"addr\":\"0x801F0004\",\"words\":[\"0xCAFEBABE\"]}\n");
    EXPECT_EQ(frame, "{\"id\":0,\"ok\":true,\"frame\":3}\n");
    // Setting s_frame_count records nothing, so the history is still empty at frame 3.
    EXPECT_EQ(history, "{\"id\":0,\"ok\":true,\"count\":0,\"oldest\":0,\"newest\":0}\n");
    EXPECT_EQ(wrote, "{\"id\":9,\"ok\":true}\n");
}

}  // namespace
