// The inspection server's request readers and the HTTP header check.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/debug_request.h"

namespace {

// Turns the reader's null result into the text "<absent>", so a table can tell a missing member
// from an empty one. size is the limit handed to the reader and must not exceed the 600 bytes of
// out.
std::string str_member(const char *req, const char *key, size_t size = 64)
{
    char out[600];
    const char *got = json_get_str(req, key, out, size);
    return got ? std::string(got) : std::string("<absent>");
}

}  // namespace

// Base zero lets the prefix choose the radix: "0x10" gives 16 and 010 is octal 8. A number too
// large for int is held at 2147483647 instead of wrapping.
TEST(DebugRequest, IntegerMembersFollowStrtolBaseZero)
{
    struct Case {
        const char *req;
        int want;
    } cases[] = {
        {R"({"cmd":"x","id":16})", 16},      {R"({"cmd":"x","id":"0x10"})", 16},
        {R"({"cmd":"x","id":010})", 8},      {R"({"cmd":"x"})", -1},
        {R"({"id":-3})", -3},                {R"({"id":99999999999})", 2147483647},
        {R"({"id":"abc"})", -1},             {R"({ "id" : 7 , "cmd" : "x" })", 7},
        {R"({"note":"\"id\":5","id":2})", 2}, // a key inside a text is no key
        {"frame", -1},                       {R"({"id":5)", -1}, // malformed: no members
    };
    // No case stores -1 as its id, so a result of -1 means the default came back: for a missing
    // key, a text that is no number, a bare line or a malformed object.
    for (const Case &c : cases) EXPECT_EQ(json_get_int(c.req, "id", -1), c.want) << c.req;
}

// An unquoted number becomes hex text so that a later hex parse yields the same address: 65536
// reads as 0x10000. A quoted text is passed on unchanged, so "80010000" is already taken as hex.
TEST(DebugRequest, TextMembersDecodeEscapesAndTurnNumbersIntoHex)
{
    EXPECT_EQ(str_member(R"({"addr":2147483648})", "addr"), "0x80000000");
    EXPECT_EQ(str_member(R"({"addr":65536})", "addr"), "0x10000");
    EXPECT_EQ(str_member(R"({"addr":"80010000"})", "addr"), "80010000");
    EXPECT_EQ(str_member(R"({"p":"a\"b\\c\nd\u00e9"})", "p"), "a\"b\\c\nd\xc3\xa9");
    // The surrogate pair joins into one code point, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // which takes four UTF-8 bytes.
    EXPECT_EQ(str_member(R"({"p":"\ud83d\ude00"})", "p"), "\xf0\x9f\x98\x80");
    // A size of 4 leaves room for three characters and the NUL.
    EXPECT_EQ(str_member(R"({"p":"abcdefgh"})", "p", 4), "abc");
    EXPECT_EQ(str_member(R"({"p":true})", "p"), "true");
    EXPECT_EQ(str_member(R"({"q":"p","r":1})", "p"), "<absent>");
    EXPECT_EQ(str_member(R"({"p":1,"p":2})", "p"), "0x1"); // the first one counts
    uint32_t v = 0;
    ASSERT_TRUE(json_get_hex(R"({"val":"1FF"})", "val", &v));
    EXPECT_EQ(v, 0x1FFu);
    ASSERT_TRUE(json_get_hex(R"({"val":"0Xzz"})", "val", &v));
    // The member exists, so the call succeeds although no digit follows the prefix; v was 0x1FF
    // before, which shows that the zero was written.
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(json_get_hex(R"({"x":"1"})", "val", &v));
}

TEST(DebugRequest, OnlyFlatWellFormedObjectsHaveMembers)
{
    struct Case {
        const char *req;
        int shape;
    } cases[] = {
        {"frame", DEBUG_REQUEST_BARE},
        {"", DEBUG_REQUEST_BARE},
        {R"({})", DEBUG_REQUEST_OBJECT},
        {R"( {"cmd":"frame"} )", DEBUG_REQUEST_OBJECT},
        {R"({"cmd":"frame")", DEBUG_REQUEST_MALFORMED},
        {R"({"cmd":"frame",})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":{"b":1}})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":[1]})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":"\u0000"})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":"\ud800"})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":"\q"})", DEBUG_REQUEST_MALFORMED},
        {R"({"a":1} x)", DEBUG_REQUEST_MALFORMED},
        {"{\"a\":\"\x01\"}", DEBUG_REQUEST_MALFORMED},
    };
    for (const Case &c : cases) EXPECT_EQ(debug_request_shape(c.req), c.shape) << c.req;
    // The wrapper adds eight bytes to DEBUG_REQUEST_MAX letters. The object is otherwise well
    // formed, so its length alone makes it malformed.
    const std::string big = "{\"p\":\"" + std::string(DEBUG_REQUEST_MAX, 'a') + "\"}";
    EXPECT_EQ(debug_request_shape(big.c_str()), DEBUG_REQUEST_MALFORMED);
}

TEST(DebugRequest, EscapingStaysInsideTheBuffer)
{
    char out[16];
    // Thirteen characters result, 1+2+1+2+1+6, and with the NUL they fit the 16 bytes.
    json_escape_string(out, sizeof out, "a\"b\\c\x01");
    EXPECT_STREQ(out, "a\\\"b\\\\c\\u0001");
    json_escape_string(out, 8, "ab\x01");
    EXPECT_STREQ(out, "ab"); // the six-byte escape would not fit with the NUL
    // A null source is treated as empty text; out still held "ab", so the terminator must really
    // be written.
    json_escape_string(out, sizeof out, nullptr);
    EXPECT_STREQ(out, "");

    const uint32_t words[] = {1, 0xDEADBEEF, 3};
    char buf[64];
    size_t pos = 0;
    append_word_array(buf, sizeof buf, &pos, words, 3);
    EXPECT_STREQ(buf, "[\"0x00000001\",\"0xDEADBEEF\",\"0x00000003\"]");
    EXPECT_EQ(pos, strlen(buf));
    char small[30];
    pos = 0;
    // Two words need 27 characters with both brackets and the comma, plus the NUL. The third would
    // raise that to 41 bytes, so it is left out whole and the array is still closed.
    append_word_array(small, sizeof small, &pos, words, 3);
    EXPECT_STREQ(small, "[\"0x00000001\",\"0xDEADBEEF\"]"); // the third would not fit
}

// Host names must match as a whole, in either case, and a port must be digits throughout. A folded
// header line and an Origin of null are refused, while a head without its blank line asks for more
// bytes.
TEST(DebugRequest, HttpRequestsRunOnlyWithLoopbackHostAndOrigin)
{
    struct Case {
        const char *head;
        int verdict;
    } cases[] = {
        {"{\"cmd\":\"frame\"}\n", DEBUG_HTTP_NONE},
        {"frame\n", DEBUG_HTTP_NONE},
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:4370\r\n\r\n", DEBUG_HTTP_ALLOW},
        {"POST / HTTP/1.1\r\nHost: localhost\r\n\r\n", DEBUG_HTTP_ALLOW},
        {"GET / HTTP/1.1\r\nhost: [::1]:80\r\nORIGIN: http://LOCALHOST:3000\r\n\r\n", DEBUG_HTTP_ALLOW},
        {"POST / HTTP/1.1\r\nHost: localhost\r\nOrigin: http://example.com\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: example.com:4370\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: localhost.example.com\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:43a\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: localhost\r\nOrigin: null\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: localhost\r\n Host: example.com\r\n\r\n", DEBUG_HTTP_REFUSE},
        {"POST / HTTP/1.1\r\nHost: localhost\r\n", DEBUG_HTTP_MORE},
    };
    for (const Case &c : cases) {
        size_t body = 0;
        EXPECT_EQ(debug_request_http_verdict(c.head, strlen(c.head), &body), c.verdict) << c.head;
        // These heads end with their blank line, so the body offset equals the full length.
        if (c.verdict == DEBUG_HTTP_ALLOW) EXPECT_EQ(body, strlen(c.head));
    }
    const char with_length[] = "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length:  22 \r\n\r\n";
    EXPECT_EQ(debug_request_http_body_length(with_length, strlen(with_length)), 22);
    const char bad_length[] = "POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\n";
    EXPECT_EQ(debug_request_http_body_length(bad_length, strlen(bad_length)), -1);
    const char no_length[] = "POST / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    EXPECT_EQ(debug_request_http_body_length(no_length, strlen(no_length)), -1);
    // headers that never end within the limit are refused
    std::string endless = "GET / HTTP/1.1\r\n";
    while (endless.size() < DEBUG_REQUEST_MAX) endless += "X-Pad: aaaaaaaaaaaaaaaa\r\n";
    // An unfinished head normally yields DEBUG_HTTP_MORE; once DEBUG_REQUEST_MAX bytes are
    // reached, waiting longer is pointless. The body pointer may be null here.
    EXPECT_EQ(debug_request_http_verdict(endless.data(), DEBUG_REQUEST_MAX, nullptr), DEBUG_HTTP_REFUSE);
}
