// SHA-256 of a whole file, read in 1 MiB chunks; keeps its state on the
// stack and in its buffers, so it may run on any thread.
#pragma once
#include <cstdint>
#include <filesystem>

enum PsxFileHashResult {
    PSX_FILE_HASH_OK = 0,       // digest written
    PSX_FILE_HASH_NO_OPEN = 1,  // the file does not open
    PSX_FILE_HASH_SHORT = 2,    // reading stopped before the end of the file
};

// Hashes the file at `path` into `digest`; the digest is written only on
// success.
PsxFileHashResult psx_sha256_file(const std::filesystem::path& path, uint8_t digest[32]);
