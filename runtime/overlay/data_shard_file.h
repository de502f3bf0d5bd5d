// The ".dss" file of one data shard: its in-memory form and the byte codec.
// Files come from disk and may be damaged or hostile, so the reader checks
// every count, length and range against the file size and the shard space.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Shard space: main-RAM offsets, then the 1 KiB scratchpad.
constexpr uint32_t DS_SCRATCH_BASE = 0x800000u;
constexpr uint32_t DS_SPACE_SIZE = 0x800400u;
constexpr uint32_t DS_MAGIC = 0x31534450u; // "PDS1"
constexpr size_t DS_HEADER_SIZE = 0x7C;
constexpr int DS_RESULT_REGS = 19; // gpr 1..15, 24, 25, hi, lo

struct DsRange {
    uint32_t address; // shard space
    uint32_t length;
};

struct DsShard {
    DsShard* next = nullptr; // bucket chain
    uint32_t key = 0;
    uint32_t args[4] = {};
    uint32_t read_crc = 0;
    uint64_t cycles = 0;
    std::vector<DsRange> reads;
    std::vector<uint8_t> read_bytes;
    std::vector<DsRange> writes;
    std::vector<uint8_t> write_bytes;
    uint32_t regs[DS_RESULT_REGS] = {};
    uint64_t replays = 0;
};

// Parses a whole file. expected_key 0 accepts any key. On failure returns
// false with a sentence in *error; out is then unspecified.
bool ds_shard_parse(const uint8_t* data, size_t size, uint32_t expected_key, DsShard* out, std::string* error);
// The file form of a shard (ranges must already be valid).
std::vector<uint8_t> ds_shard_serialize(const DsShard& shard);
// "%08X_%08X.dss": the key and a CRC-32 over the read bytes followed by the
// argument registers, so that shards of one function that read the same
// bytes with other arguments do not overwrite each other's file.
std::string ds_shard_file_name(const DsShard& shard);
