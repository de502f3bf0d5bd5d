// The compile command's result line: "PSX_SHARD_RESULT ok=N failed=N
// skipped=N", optionally followed by further name=digits tokens.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef struct AutocompileResult {
    uint32_t ok, failed, skipped;
} AutocompileResult;

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the line (without its line feed) is a well-formed result line.
// Each blank of the form matches any run of white space, none included;
// the tokens after the counts are names of letters, digits and "_", "=",
// and decimal digits, separated and followed by runs of spaces, tabs or
// CRs that may be empty.
int autocompile_parse_result_line(const char* line, size_t length, AutocompileResult* out);
// The last "PSX_SHARD_RESULT" in an output tail, up to its line end (at
// most 255 characters), parsed as a result line.
int autocompile_find_result_in_tail(const char* tail, size_t length, AutocompileResult* out);

#ifdef __cplusplus
}
#endif
