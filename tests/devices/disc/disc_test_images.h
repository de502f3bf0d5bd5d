// Disc images for the disc tests: the genisoimage fixture, raw-sector
// versions of 2048-byte images, audio sectors, and hand-made ISO 9660
// layouts for the directory edge cases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disctest {

std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

// The fixture ISO (volume KELVANITE_TEST; SYSTEM.CNF booting SLUS_123.45,
// MOVIES/INTRO.STR of 5120 bytes, MOVIES/SUB/DEEP.DAT) and its boot EXE.
const std::vector<uint8_t>& fixture_iso();
const std::vector<uint8_t>& fixture_exe();

// 2352-byte sectors from 2048-byte user data: sync, the BCD address of
// lba + 150, the mode byte, and for Mode 2 a Form 1 subheader.
std::vector<uint8_t> to_raw(const std::vector<uint8_t>& cooked, int mode);
// `count` sectors of 2352 bytes whose every byte derives from its position and `seed`.
std::vector<uint8_t> audio_sectors(uint32_t count, uint8_t seed);

// A 2048-byte-sector image assembled by hand.
struct IsoImage {
    std::vector<uint8_t> bytes;

    explicit IsoImage(uint32_t sectors) : bytes((size_t)sectors * 2048, 0) {}
    uint8_t* sector(uint32_t lba) { return bytes.data() + (size_t)lba * 2048; }
    // Primary volume descriptor at sector 16; `volume` is padded with spaces to 32 bytes.
    void pvd(const std::string& volume, uint32_t root_lba, uint32_t root_size, uint8_t type = 1);
    // Writes one directory record at byte offset `at`; "\0" and "\1" are the
    // records of the directory itself and its parent. `length` 0 means the
    // natural even length. Returns the offset after the record.
    size_t record(size_t at, uint32_t lba, uint32_t size, bool directory, const std::string& id,
                  uint8_t length = 0);
};

} // namespace disctest
