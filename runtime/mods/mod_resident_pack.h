// The resident pack: its in-memory form, the content-addressed blob store
// that fills it, and the "PSXRES01" file (reading with every check, atomic
// publication, pruning of older packs of one format).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mods/psx_resident.h"

using ResidentDigest = std::array<uint8_t, 32>;

struct ResidentFileRec {
    uint32_t lba, size, stored, stock, blob;
};
struct ResidentDerivedRec {
    uint32_t file, kind;
    uint8_t key[16];
    uint32_t blob;
};
struct ResidentBlob {
    uint64_t offset;
    uint32_t size;
    ResidentDigest sha256;
};

struct PSXResidentPack {
    std::vector<uint8_t> payload;
    std::vector<ResidentFileRec> files;
    std::vector<ResidentDerivedRec> derived;
    std::vector<ResidentBlob> blobs;
    std::vector<uint32_t> lba_index; // file indices by start LBA
    uint32_t modified = 0;
};

struct PSXResidentSink {
    PSXResidentPack pack;
    std::map<ResidentDigest, uint32_t> digests;
    uint32_t file_count = 0;
    std::string error;
};

namespace KelvaniteV4 {

constexpr uint64_t kResidentPayloadLimit = uint64_t(1) << 31;

ResidentDigest resident_sha(const void* data, size_t length);
std::string resident_hex(const uint8_t* bytes, size_t n);

// Stores content once per digest; throws "pack size limit".
uint32_t resident_add_blob(PSXResidentSink& sink, const uint8_t* data, uint32_t length);
void resident_index_lba(PSXResidentPack& pack);

// The whole file as bytes, and the checks of reading one back: nothing
// unless every table entry, digest and size agrees with the key and count.
std::vector<uint8_t> resident_serialize(const PSXResidentPack& pack, const ResidentDigest& key);
std::optional<PSXResidentPack> resident_parse(const uint8_t* data, size_t size, const ResidentDigest& key,
                                              uint32_t expected_files);
std::optional<PSXResidentPack> resident_load(const std::filesystem::path& path, const ResidentDigest& key,
                                             uint32_t expected_files);
// Throws "cannot write <temporary>" or "cannot publish <path>".
void resident_publish(const std::filesystem::path& path, const PSXResidentPack& pack, const ResidentDigest& key);
// Leaves at most `keep` other "<format>-<32 hex>.pack" files beside path.
void resident_prune(const std::filesystem::path& path, const std::string& format, uint32_t keep);

} // namespace KelvaniteV4
