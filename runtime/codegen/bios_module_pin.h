// The pin a BIOS module is loaded by: the SHA-256 of the module file that
// this program recorded when it built it, kept beside the module as
// "<module>.sha256" ("kelvanite-bios-module 1", then "sha256 <64 hex>").
#pragma once
#include <string>

// The sidecar's text for a digest (64 lower-case hex digits).
std::string bios_module_pin_text(const std::string& sha256_hex);

// The digest of a sidecar's text: 1 and *out set for a well-formed text
// (the header line, then one "sha256" line of 64 hex digits, either case,
// folded to lower case; CR before LF allowed, nothing else after); 0
// otherwise.
int bios_module_pin_parse(const char* text, size_t size, std::string* out);

// The SHA-256 of a whole file as 64 lower-case hex digits; empty when it
// cannot be read.
std::string bios_module_file_sha256(const std::string& path);
