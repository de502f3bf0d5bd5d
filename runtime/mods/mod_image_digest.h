// Digests of the player's files that mod plans are bound to: an image's
// fingerprint (the decoded raw sectors of a CHD, else the bytes of the file
// holding the data track), a byte range of the stock disc in one view, and
// the file holding an image's raw bytes. Every failure is false with one
// sentence; nothing here prints.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/mod_package.h"

std::string mod_hex_digest(const uint8_t digest[32]);

// An empty path succeeds with an empty digest.
bool mod_image_sha256(const std::filesystem::path& image, std::string* digest, std::string* error);
// The same, timed as the disc-hash step of the launch timing ring.
bool mod_measured_disc_digest(const std::filesystem::path& image, std::string* digest, std::string* error);

// The first FILE of a cue sheet, or the image itself; empty on failure.
std::filesystem::path mod_raw_image_path(const std::filesystem::path& image, std::string* error);

// SHA-256 of [position, position + length) of the stock disc in the view
// (disc_raw: LBA * 2352 + offset; disc_user: LBA * 2048 + offset). The user
// bytes of a raw sector start where its mode byte puts them (16 for Mode 1,
// 24 for Mode 2).
bool mod_disc_range_sha256(const std::filesystem::path& image, KelvaniteV4::ModPatchTarget view, uint64_t position,
                           uint64_t length, std::string* digest, std::string* error);
