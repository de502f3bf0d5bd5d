// Sound and movie commands against the real sound processor, audio trace
// and motion decoder: register writes and events made through their own
// interfaces, then what the replies show, and the WAV dump's file rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "debug_server_fixture.h"
#include "devices/mdec/mdec.h"
#include "devices/spu/audio_trace.h"
#include "devices/spu/spu.h"
#include "diagnostics/debug_out.h"

namespace {

// The sound processor and its event log are shared by the whole process, so each test resets them
// before the base fixture's SetUp runs. The counts and sequence numbers expected below then start
// from zero.
class DebugSound : public psxtest::DebugOutServerFixture {
protected:
    void SetUp() override
    {
        spu_init();
        spu_event_reset();
        DebugOutServerFixture::SetUp();
    }
};

// Builds the whole expected reply line, closing newline included, for an exact comparison. The
// text goes in unescaped, so it must not hold quotes or backslashes.
std::string err(int id, const char *member, const char *text)
{
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"" + member + "\":\"" + text + "\"}\n";
}

TEST_F(DebugSound, VoicesAndEventsFollowTheRegisters)
{
    spu_write(0x1F801C04, 0x1000); // voice 0 pitch
    // The start register counts in units of eight bytes: 0x0200 * 8 = 0x1000, and 0x0300 * 8 =
    // 0x1800 for voice 1, whose registers lie 0x10 higher.
    spu_write(0x1F801C06, 0x0200); // start at 0x1000
    spu_write(0x1F801C16, 0x0300); // voice 1 start at 0x1800
    spu_write(0x1F801D88, 0x0003); // key on voices 0 and 1
    const std::string voices = ask(R"({"cmd":"spu_voices","id":1})");
    EXPECT_NE(voices.find("{\"v\":0,\"active\":1,\"vol_l\":\"0x0000\",\"vol_r\":\"0x0000\",\"pitch\":\"0x1000\","
                          "\"start\":\"0x01000\","),
              std::string::npos)
        << voices;
    EXPECT_NE(voices.find("\"cur_addr\":\"0x01000\""), std::string::npos) << voices;
    EXPECT_NE(voices.find("\"kon\":\"0x000003\""), std::string::npos) << voices;
    EXPECT_NE(voices.find("{\"v\":23,"), std::string::npos) << "all 24 voices";

    const std::string all = ask(R"({"cmd":"spu_events","id":2})");
    // One key-on write set two voice bits, so two events are expected, one per voice, numbered 0
    // and 1.
    EXPECT_NE(all.find("\"total\":2,\"count\":2,\"events\":[{\"seq\":0,"), std::string::npos) << all;
    // No pitch was written for voice 1, so its event shows the zero left by the reset.
    EXPECT_NE(all.find("\"kind\":\"KEYON\",\"v\":1,\"pitch\":\"0x0000\",\"addr\":\"0x01800\""), std::string::npos) << all;
    // a count below 1 is 1: the newest event only
    const std::string one = ask(R"({"cmd":"spu_events","id":3,"count":0})");
    EXPECT_NE(one.find("\"count\":1,\"events\":[{\"seq\":1,"), std::string::npos) << one;
    EXPECT_EQ(ask(R"({"cmd":"spu_events_reset","id":4})"), "{\"id\":4,\"ok\":true}\n\n");
    EXPECT_NE(ask(R"({"cmd":"spu_events","id":5})").find("\"total\":0,\"count\":0,\"events\":[]"), std::string::npos);
    const std::string status = ask(R"({"cmd":"spu_status","id":6})");
    // Resetting the event log leaves the voices alone: both are still active and the key-on count
    // stays at 2.
    EXPECT_NE(status.find("\"active_mask\":\"0x000003\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"key_on_count\":2,"), std::string::npos) << status;
}

TEST_F(DebugSound, SoundRamIsClippedAtItsEnd)
{
    uint8_t *ram = spu_get_ram();
    // These are the last eight bytes of the 512 KB sound RAM, which ends at 0x80000.
    for (uint32_t i = 0; i < 8; i++) ram[0x7FFF8 + i] = uint8_t(0xA0 + i);
    EXPECT_EQ(ask(R"({"cmd":"spu_ram","id":7,"addr":"0x7FFF8","len":64})"),
              "{\"id\":7,\"ok\":true,\"addr\":\"0x7FFF8\",\"len\":8,\"hex\":\"A0A1A2A3A4A5A6A7\"}\n");
    // An address exactly at the end is still answered with ok and no bytes.
    EXPECT_EQ(ask(R"({"cmd":"spu_ram","id":8,"addr":"0x80000","len":0})"),
              "{\"id\":8,\"ok\":true,\"addr\":\"0x80000\",\"len\":0,\"hex\":\"\"}\n");
}

TEST_F(DebugSound, AudioEventsAreNamedAndTheNewestComeLast)
{
    audio_trace_init();
    audio_trace_event(AUDIO_EV_MUTE, 1, 0xBEEF);
    // The kind is given as a raw number here; the reply must name it XA_ZERO.
    audio_trace_event(9, 2, 3);
    EXPECT_NE(ask(R"({"cmd":"audio_events","id":9,"count":0})")
                  .find("\"total\":2,\"count\":1,\"events\":[{\"seq\":1,\"smp\":0,\"frame\":"),
              std::string::npos);
    const std::string both = ask(R"({"cmd":"audio_events","id":10})");
    EXPECT_NE(both.find("\"kind\":\"MUTE\",\"a\":\"0x1\",\"b\":\"0xBEEF\"},{"), std::string::npos) << both;
    EXPECT_NE(both.find("\"kind\":\"XA_ZERO\""), std::string::npos) << both;
}

TEST_F(DebugSound, TheWavDumpNamesABareFileInTheOutputFolderOnly)
{
    EXPECT_EQ(ask(R"({"cmd":"audio_wav","id":11})"), err(11, "err", "missing path"));
    // In the last name the C++ literal leaves two backslashes, the JSON escape for one, so both
    // kinds of path separator are tried.
    for (const char *bad : {"../x.wav", "/tmp/x.wav", "a/b.wav", "..\\\\x.wav"}) {
        const std::string got = ask(std::string("{\"cmd\":\"audio_wav\",\"id\":12,\"path\":\"") + bad + "\"}");
        EXPECT_EQ(got, err(12, "err", "bad file name (a bare name in the output folder)")) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(s_dir->path() / "x.wav"));
    // the trace keeps no samples: the dump fails and leaves no file
    EXPECT_EQ(ask(R"({"cmd":"audio_wav","id":13,"path":"tone.wav","count":100})"),
              err(13, "err", "dump failed (bad tap/path or empty ring)"));
    EXPECT_FALSE(std::filesystem::exists(out_dir() / "tone.wav"));
}

TEST_F(DebugSound, TheDecoderTraceWindowIsClampedToWhatItHolds)
{
    mdec_init();
    mdec_debug_clear();
    // 5000 events overfill the 4096 the trace holds; with a total of exactly 5000 the oldest one
    // held would be 904.
    for (int i = 0; i < 5000; i++) mdec_write(0x1F801824, 0x80000000u); // resets, one event each
    const uint64_t total = mdec_debug_get_event_total();
    ASSERT_GE(total, 5000u);
    // Both bounds lie outside what is held: 0 is raised to the oldest event and 999999 lowered to
    // the total, one past the newest. One bound is sent as a string and the other as a number, and
    // both forms must be read.
    const std::string got = ask(R"({"cmd":"mdec_trace","id":14,"seq_lo":"0","seq_hi":999999,"count":2})");
    const std::string oldest = std::to_string(total - 4096);
    EXPECT_NE(got.find("\"total\":" + std::to_string(total) + ",\"oldest\":" + oldest + ",\"seq_lo\":" + oldest +
                       ",\"seq_hi\":" + std::to_string(total) + ",\"entries\":[{\"seq\":" + oldest + ","),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("\"kind\":\"reset\""), std::string::npos) << got;
    EXPECT_NE(got.find("\"emitted\":2}"), std::string::npos) << got;

    // No parameter word follows, so the decoder stays busy with 64 halfwords expected (32 words of
    // two each) and none received.
    mdec_write(0x1F801820, 0x60000000u); // set scale table: 32 parameter words
    const std::string state = ask(R"({"cmd":"mdec_state","id":15})");
    EXPECT_NE(state.find("\"command\":\"0x60000000\",\"expected_halfwords\":64,\"input_count\":0,"), std::string::npos)
        << state;
    EXPECT_NE(state.find("\"busy\":1,"), std::string::npos) << state;
    EXPECT_EQ(ask(R"({"cmd":"mdec_trace_clear","id":16})"), "{\"id\":16,\"ok\":true}\n");
    EXPECT_NE(ask(R"({"cmd":"mdec_trace","id":17})").find("\"total\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,"),
              std::string::npos);
    // Drops the command that still waits for its table, so that it cannot take a later test's
    // writes as parameters.
    mdec_init();
}

TEST_F(DebugSound, MovieAndOptionWritersFillTheirMembers)
{
    const std::string hd = ask(R"({"cmd":"fmv_hd","id":18})");
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // reply begins.
    EXPECT_EQ(hd.rfind("{\"id\":18,\"ok\":true,\"init\":", 0), 0u) << hd;
    EXPECT_NE(hd.find("\"decode_serial\":"), std::string::npos) << hd;
    const std::string go = ask(R"({"cmd":"game_options","id":19})");
    EXPECT_EQ(go.rfind("{\"id\":19,\"ok\":true,\"go\":{\"count\":", 0), 0u) << go;
    EXPECT_EQ(go.substr(go.size() - 4), "]}}\n") << go;
}

}  // namespace
