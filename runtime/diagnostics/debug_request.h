// What the inspection server reads of a client's bytes: the request line
// as a flat JSON object (one level of members, string or bare values) and
// the member readers every command uses, the reply texts' escaping, and the
// check of an HTTP request's Host and Origin headers that keeps web pages
// from reaching the server through the player's browser.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Longest request the server takes, without its NUL.
#define DEBUG_REQUEST_MAX 8191

enum DebugRequestShape {
    DEBUG_REQUEST_BARE = 0,      // not an object: the line names a command
    DEBUG_REQUEST_OBJECT = 1,    // a flat object the readers can use
    DEBUG_REQUEST_MALFORMED = 2, // starts like an object but is not one
};
int debug_request_shape(const char *request);

enum DebugMemberKind { DEBUG_MEMBER_ABSENT = 0, DEBUG_MEMBER_STRING = 1, DEBUG_MEMBER_BARE = 2 };
// The first member named key of the object in request, its value decoded
// into out (cut to size - 1 bytes, always NUL-terminated when size > 0).
int debug_request_member(const char *request, const char *key, char *out, size_t size);

// An integer member: strtol base 0 ("0x" hexadecimal, leading 0 octal) of
// a quoted or bare value starting with a digit or "-", saturated to the
// 32-bit range; fallback when absent or not a number.
int json_get_int(const char *request, const char *key, int fallback);
// A text member, or null when absent. A bare value of decimal digits only
// comes back as "0x" and its value in upper-case hexadecimal, so numbers and
// hexadecimal texts read alike.
char *json_get_str(const char *request, const char *key, char *out, size_t size);
// A hexadecimal member read through 32 bytes: an optional "0x" skipped, the
// digits up to the first other character (none: 0). 0 when absent.
int json_get_hex(const char *request, const char *key, uint32_t *out);
// JSON string escaping of text into out (always NUL-terminated; cut before
// an escape that would not fit).
void json_escape_string(char *out, size_t size, const char *text);
// Appends a JSON array of quoted "0x%08X" words at *pos.
void append_word_array(char *buf, size_t size, size_t *pos, const uint32_t *values, unsigned count);

enum DebugHttpVerdict {
    DEBUG_HTTP_NONE = 0,   // not an HTTP request: a plain request line
    DEBUG_HTTP_MORE = 1,   // an HTTP request whose headers are not complete
    DEBUG_HTTP_REFUSE = 2, // a Host or Origin header names another host
    DEBUG_HTTP_ALLOW = 3,  // every Host and Origin header is a loopback name
};
// Checks the first len bytes a connection sent. On ALLOW, *body is the
// offset of the first byte after the headers.
int debug_request_http_verdict(const char *data, size_t len, size_t *body);
// The Content-Length of an allowed request's headers (the first head bytes),
// or -1 when it has none or it is not a plain decimal number.
long debug_request_http_body_length(const char *data, size_t head);

}  // extern "C"
