// Readers of request members the generic readers do not cover: a decimal
// number (quoted or bare), and a shader preset named relative to the
// presets folder.
#pragma once

#include <stddef.h>

// The member's value as a decimal: after "key", blanks, quotes and colons
// are skipped; the number is read from the decimal characters (digits,
// sign, point, exponent) that follow. False when absent, when the value
// does not start with a digit, "-" or ".", or is not a finite number.
bool debug_member_decimal(const char *request, const char *key, double *out);

// A preset name under the presets folder: relative, "/" between folders,
// no "." or ".." part, no backslash, colon or control character, at most
// 400 bytes. The empty name (no preset) is allowed.
bool debug_preset_name_ok(const char *name);
