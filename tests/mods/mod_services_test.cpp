// The command and counter tables and guest memory in host-output scope.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dirty_ram.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "psx_memory.h"

using namespace KelvaniteV4;

namespace {

// Checks the services that plug-ins call: named commands, named counters, and guest memory access
// filtered by the current ModPluginContext. The tables and the context are shared by the whole
// process, so the fixture resets both before and after each test. The reset afterwards matters
// when an ASSERT leaves a test early, because a raised host_output_depth or a current_plugin
// pointing at a local object would otherwise reach the next one. Memory tests write through the
// psx_mod_ calls and read back through psx_read_word, which shows what really reached guest
// memory.
struct ServicesFixture : ::testing::Test {
    void SetUp() override
    {
        mod_services_reset_for_tests();
        mod_plugin_context() = ModPluginContext{};
    }
    void TearDown() override
    {
        mod_services_reset_for_tests();
        mod_plugin_context() = ModPluginContext{};
    }
};

// Returns 7 where other returns 8, so the result tells which handler ran.
int echo(const char* args, char* out, int len)
{
    std::snprintf(out, size_t(len), "echo:%s", args);
    return 7;
}
int other(const char*, char* out, int len)
{
    std::snprintf(out, size_t(len), "other");
    return 8;
}

TEST_F(ServicesFixture, CommandTableRules)
{
    // The longest accepted name is 63 characters.
    const std::string n63(63, 'c'), n64(64, 'c');
    EXPECT_EQ(psx_mod_register_command(n64.c_str(), echo), 0);
    EXPECT_EQ(psx_mod_register_command("", echo), 0);
    EXPECT_EQ(psx_mod_register_command("x", nullptr), 0);
    ASSERT_EQ(psx_mod_register_command(n63.c_str(), echo), 1);
    // Starts at 1 because the 63-character name already holds one entry, so the loop fills the
    // table exactly.
    for (int i = 1; i < PSX_MOD_COMMANDS_MAX; ++i)
        ASSERT_EQ(psx_mod_register_command(("cmd" + std::to_string(i)).c_str(), echo), 1) << i;
    EXPECT_EQ(psx_mod_register_command("seventeenth", echo), 0);
    EXPECT_EQ(psx_mod_register_command("cmd3", other), 1) << "a known name is replaced when full";

    char out[32];
    std::memset(out, 'x', sizeof out);
    // Null arguments reach the handler as an empty string, which its %s relies on.
    EXPECT_EQ(psx_mod_run_command("cmd1", nullptr, out, sizeof out), 7);
    EXPECT_STREQ(out, "echo:");
    EXPECT_EQ(psx_mod_run_command("cmd3", "a", out, sizeof out), 8);
    EXPECT_STREQ(out, "other");
    EXPECT_EQ(psx_mod_run_command("absent", "a", out, sizeof out), -1);
    // An unknown command still clears the buffer, so the earlier "other" cannot be taken for its
    // output.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(psx_mod_run_command(nullptr, "a", out, sizeof out), -1);
    char one = 'x';
    EXPECT_EQ(psx_mod_run_command("cmd1", "abc", &one, 1), 7) << "the handler still runs";
    EXPECT_EQ(one, 0);
    // With length 0 there is no room even for the terminator, so the call fails and leaves the
    // byte alone.
    char untouched = 'u';
    EXPECT_EQ(psx_mod_run_command("cmd1", "abc", &untouched, 0), -1);
    EXPECT_EQ(untouched, 'u');
}

TEST_F(ServicesFixture, CountersMergeByTextAndOverflow)
{
    char name[16];
    std::strcpy(name, "hits");
    psx_mod_counter_add(name, 2);
    std::strcpy(name, "gone"); // the caller's buffer changes: the counter keeps its name
    psx_mod_counter_add("hits", 3);
    psx_mod_counter_add(nullptr, 5);
    psx_mod_counter_add("", 5);
    const char* names[2];
    // overflow starts at 9 so that the 0 expected below must have been written by the snapshot.
    uint64_t values[2], vblanks[2], overflow = 9;
    // Null and empty names are ignored outright: they take no entry and do not add to the
    // overflow.
    ASSERT_EQ(psx_mod_counters_snapshot(names, values, vblanks, 2, &overflow), 1);
    EXPECT_STREQ(names[0], "hits");
    EXPECT_EQ(values[0], 5u);
    EXPECT_EQ(vblanks[0], g_mod_vblanks);
    EXPECT_EQ(overflow, 0u);

    for (int i = 1; i < PSX_MOD_COUNTERS_MAX; ++i)
        psx_mod_counter_add(("c" + std::to_string(i)).c_str(), 1);
    psx_mod_counter_add("one too many", 4);
    psx_mod_counter_add("another", 6);
    // The full count is returned even with no room for results. Overflow sums the refused amounts,
    // 4 + 6 = 10, not the number of refused names.
    EXPECT_EQ(psx_mod_counters_snapshot(nullptr, nullptr, nullptr, 0, &overflow), PSX_MOD_COUNTERS_MAX);
    EXPECT_EQ(overflow, 10u);
}

TEST_F(ServicesFixture, HostOutputScopePeeksAndDrops)
{
    constexpr uint32_t kAt = 0x80170000u;
    psx_host_write_word(kAt, 0xA1B2C3D4u);
    // Sampled after the host write, so later differences come from the plug-in calls alone.
    const uint32_t code_gen = g_dirty_ram_code_gen;
    ModPluginContext& c = mod_plugin_context();
    c.netplay_own_view = true;
    c.host_output_depth = 1;
    EXPECT_EQ(psx_mod_read_word(kAt + 2), 0xA1B2C3D4u) << "the aligned word";
    // Memory is little-endian, D4 C3 B2 A1 from kAt up: the half at +2 is A1B2 and the byte at +1
    // is C3.
    EXPECT_EQ(psx_mod_read_half(kAt + 2), 0xA1B2u);
    EXPECT_EQ(psx_mod_read_byte(kAt + 1), 0xC3u);
    EXPECT_EQ(psx_mod_read_word(0x1F801814u), 0u) << "an I/O register is not peeked";
    psx_mod_write_word(kAt, 1);
    psx_mod_write_half(kAt, 1);
    psx_mod_write_byte(kAt, 1);
    psx_mod_write_code_word(kAt, 1);
    EXPECT_EQ(psx_mod_alloc_guest_memory(16, 4), 0u);
    EXPECT_EQ(psx_mod_alloc_gpu_dma_memory(16, 4), 0u);
    // The scope is closed before reading back.
    c.host_output_depth = 0;
    c.netplay_own_view = false;
    EXPECT_EQ(psx_read_word(kAt), 0xA1B2C3D4u);
    EXPECT_EQ(g_dirty_ram_code_gen, code_gen) << "a dropped code write marks nothing";

    // outside the scope, a host_output plug-in's writes are still dropped
    // in an own-view session; another plug-in's go through
    ModRuntimePlugin ho{"ho", "p", "f"}, plain{"plain", "p", "f"};
    ho.netplay_host_output = true;
    c.netplay_own_view = true;
    c.current_plugin = &ho;
    psx_mod_write_word(kAt, 2);
    EXPECT_EQ(psx_read_word(kAt), 0xA1B2C3D4u);
    c.current_plugin = &plain;
    psx_mod_write_code_word(kAt, 3);
    EXPECT_EQ(psx_read_word(kAt), 3u);
    EXPECT_NE(g_dirty_ram_code_gen, code_gen) << "changed code is marked";
    // The dirty map is asked by physical address: 0x80170000 masks to 0x00170000.
    EXPECT_TRUE(dirty_ram_is_dirty(kAt & 0x1FFFFFFFu));
}

} // namespace
