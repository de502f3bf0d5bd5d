// "mod_cmd" and "mod_counters" over a loopback connection, with a command
// and counters registered the way a native plug-in registers them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../diagnostics/debug_server_fixture.h"
#include "core/diag_sink.h"
#include "mods/mod_commands.h"
#include "mods/mod_services.h"

namespace {

// A copy, not the pointer, so a test can still compare the arguments after the command has
// returned.
std::string s_last_args;

// echoes its arguments with characters the reply must escape or drop
int echo_command(const char* args, char* out, int out_len)
{
    s_last_args = args;
    // For args `a b` this gives got "a b" in quotes, a backslash, a line feed, byte 0x01 and end.
    // The literal is split after \x01 because the e of end would otherwise be read as a further
    // hex digit.
    snprintf(out, size_t(out_len), "got \"%s\"\\\n\x01" "end", args);
    return 42;
}

int long_command(const char*, char* out, int out_len)
{
    // Fills the buffer to its limit and leaves one byte for the terminator, so a reply buffer of
    // 1024 bytes carries 1023 quotes.
    memset(out, '"', size_t(out_len - 1));
    out[out_len - 1] = 0;
    return -1;
}

class ModCommands : public psxtest::DebugServerFixture {
protected:
    void SetUp() override
    {
        mod_services_reset_for_tests();
        // Registered before the server starts and taken out after it has stopped, so the command
        // table does not change while requests are served.
        debug_commands_register(g_mod_debug_commands);
        start();
    }
    void TearDown() override
    {
        stop();
        debug_commands_unregister(g_mod_debug_commands);
        mod_services_reset_for_tests();
    }
};

TEST_F(ModCommands, ARegisteredCommandRunsWithItsArguments)
{
    ASSERT_EQ(psx_mod_register_command("test.echo", echo_command), 1);
    // The result 42 is the callback's return value. The quotes and the backslash come back
    // escaped, the line feed as \n, and byte 0x01 is dropped.
    EXPECT_EQ(ask(R"({"cmd":"mod_cmd","id":1,"name":"test.echo","args":"a b"})"),
              "{\"id\":1,\"ok\":true,\"result\":42,\"reply\":\"got \\\"a b\\\"\\\\\\nend\"}\n\n");
    EXPECT_EQ(s_last_args, "a b");
    // a bare number comes as hexadecimal text; no args is empty
    ask(R"({"cmd":"mod_cmd","id":2,"name":"test.echo","args":255})");
    EXPECT_EQ(s_last_args, "0xFF");
    ask(R"({"cmd":"mod_cmd","id":3,"name":"test.echo"})");
    EXPECT_EQ(s_last_args, "");

    // a reply of quotes only: every one escaped, 2046 characters in all
    ASSERT_EQ(psx_mod_register_command("test.long", long_command), 1);
    const std::string got = ask(R"({"cmd":"mod_cmd","id":4,"name":"test.long"})");
    std::string quotes;
    // Each quote becomes two characters, so 1023 of them make the 2046 mentioned above.
    for (int i = 0; i < 1023; i++) quotes += "\\\"";
    EXPECT_EQ(got, "{\"id\":4,\"ok\":true,\"result\":-1,\"reply\":\"" + quotes + "\"}\n\n");
}

TEST_F(ModCommands, NamesAreRequiredAndMustBeRegistered)
{
    EXPECT_EQ(ask(R"({"cmd":"mod_cmd","id":5})"), "{\"id\":5,\"ok\":false,\"error\":\"name required\"}\n");
    EXPECT_EQ(ask(R"({"cmd":"mod_cmd","id":6,"name":"nobody"})"),
              "{\"id\":6,\"ok\":false,\"error\":\"unknown mod command\"}\n");
}

TEST_F(ModCommands, CountersListInOrderWithCleanNames)
{
    s_frame_count = 77;
    EXPECT_EQ(ask(R"({"cmd":"mod_counters","id":7})"),
              "{\"id\":7,\"ok\":true,\"frame\":77,\"counters\":[],\"overflow\":0}\n");
    // Both calls for hits land in one row, 3 + 2 = 5, which keeps its place ahead of the name
    // added between them.
    psx_mod_counter_add("hits", 3);
    // The name holds a quote, a backslash followed by a plain n, and byte 0x02. Those three are
    // dropped and the n stays, which gives weirdname.
    psx_mod_counter_add("we\"ird\\na\x02me", 1);
    psx_mod_counter_add("hits", 2);
    const std::string got = ask(R"({"cmd":"mod_counters","id":8})");
    // A partial match, because the value of last_frame is left open here.
    EXPECT_NE(got.find("\"counters\":[{\"name\":\"hits\",\"count\":5,\"last_frame\":"), std::string::npos) << got;
    EXPECT_NE(got.find("},{\"name\":\"weirdname\",\"count\":1,"), std::string::npos) << got;
}

}  // namespace
