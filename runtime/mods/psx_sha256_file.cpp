// File digests with the runtime's own SHA-256 (this host has no system
// cryptography provider to hand the work to).
#include "mods/psx_sha256_file.h"

#include "core/psx_sha256.h"

#include <fstream>
#include <memory>

// Feeds a file to the hash one chunk at a time and reports whether reading reached the end.
PsxFileHashResult psx_sha256_file(const std::filesystem::path& path, uint8_t digest[32])
{
    constexpr size_t kChunk = 1u << 20;
    // Declared before the stream so that it outlives it; the stream may use this buffer until it
    // is destroyed.
    std::unique_ptr<char[]> stream_buf(new char[kChunk]);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(stream_buf.get(), std::streamsize(kChunk));
    in.open(path, std::ios::binary);
    if (!in.is_open())
        return PSX_FILE_HASH_NO_OPEN;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    for (;;) {
        in.read(chunk.get(), std::streamsize(kChunk));
        const std::streamsize got = in.gcount();
        // The last partial read sets eof and fail together, so its bytes are hashed first and eof
        // is tested before the general failure check.
        if (got > 0)
            psx_sha256_update(&ctx, chunk.get(), size_t(got));
        if (in.bad())
            return PSX_FILE_HASH_SHORT;
        if (in.eof())
            break;
        if (!in)
            return PSX_FILE_HASH_SHORT;
    }
    psx_sha256_final(&ctx, digest);
    return PSX_FILE_HASH_OK;
}
