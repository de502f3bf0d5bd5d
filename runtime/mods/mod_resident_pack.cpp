// The resident pack store and its file format.
#include "mods/mod_resident_pack.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "mods/mod_disc_files.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"
#include "core/psx_sha256.h"

namespace KelvaniteV4 {
namespace {

// Content enters a pack through resident_add_blob, which keeps one copy per SHA-256 in the payload
// and returns a blob index; file and derived records reach their bytes through that index. Writing
// joins a fixed header, three tables, a digest over both and the payload into one buffer, which
// resident_publish moves into place from a temporary file. Reading reverses this: resident_load
// checks the header, reads the rest and leaves resident_parse to build the pack once sizes,
// indices and digests agree. Writer and reader share one byte layout and must change together.
constexpr char kMagic[8] = {'P', 'S', 'X', 'R', 'E', 'S', '0', '1'};
// Byte sizes as serialize_tables emits them: header 8 + 4*4 + 32 + 8 = 64, file 5*4 = 20, derived
// 4 + 4 + 16 + 4 = 28, blob 8 + 4 + 4 + 32 = 48.
constexpr size_t kHeader = 64, kFileRec = 20, kDerivedRec = 28, kBlobRec = 48;

// Low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02 01, which
// get32 reverses.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// The length test comes first and keeps the later indexing in bounds: with prefix "feed-" a name
// has 5 + 32 + 5 = 42 characters. A temporary name ending in .tmp does not match, so pruning
// passes it over.
bool is_hex32_name(const std::string& name, const std::string& prefix)
{
    // exactly <format>-<32 lower-case hex>.pack
    if (name.size() != prefix.size() + 32 + 5 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 32; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return name.compare(prefix.size() + 32, 5, ".pack") == 0;
}

} // namespace

ResidentDigest resident_sha(const void* data, size_t length)
{
    ResidentDigest d;
    psx_sha256_compute(data, length, d.data());
    return d;
}

std::string resident_hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 15];
    }
    return s;
}

// Equal content returns the index of the blob already stored, so identical files share their
// bytes. Empty content gets a blob of size 0 that adds no data.
uint32_t resident_add_blob(PSXResidentSink& sink, const uint8_t* data, uint32_t length)
{
    const ResidentDigest d = resident_sha(data, length);
    const auto it = sink.digests.find(d);
    if (it != sink.digests.end())
        return it->second;
    PSXResidentPack& p = sink.pack;
    // Rounds the start up to a multiple of 16: a payload of 20 bytes puts the next blob at 32, and
    // the resize fills the gap with zeros.
    const uint64_t offset = (uint64_t(p.payload.size()) + 15) & ~uint64_t(15);
    // Tested before the payload, blob list or digest map changes, so the throw leaves the sink as
    // it was.
    if (offset + length > kResidentPayloadLimit)
        throw std::runtime_error("pack size limit");
    p.payload.resize(size_t(offset), 0);
    if (length)
        p.payload.insert(p.payload.end(), data, data + length);
    p.blobs.push_back({offset, length, d});
    const uint32_t index = uint32_t(p.blobs.size() - 1);
    sink.digests.emplace(d, index);
    return index;
}

// Sorts a list of indices and leaves files in place, because derived records and callers name
// files by position. Run it again after files change: psx_resident_find_lba does a binary search
// on this order.
void resident_index_lba(PSXResidentPack& pack)
{
    pack.lba_index.resize(pack.files.size());
    for (uint32_t i = 0; i < pack.lba_index.size(); ++i)
        pack.lba_index[i] = i;
    std::sort(pack.lba_index.begin(), pack.lba_index.end(),
              [&](uint32_t a, uint32_t b) { return pack.files[a].lba < pack.files[b].lba; });
    pack.modified = uint32_t(std::count_if(pack.files.begin(), pack.files.end(),
                                           [](const ResidentFileRec& f) { return f.stock == 0; }));
}

static std::vector<uint8_t> serialize_tables(const PSXResidentPack& pack, const ResidentDigest& key)
{
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    put32(out, 1);
    put32(out, uint32_t(pack.files.size()));
    put32(out, uint32_t(pack.derived.size()));
    put32(out, uint32_t(pack.blobs.size()));
    // The key lands at byte 24 and the payload size at byte 56; resident_parse reads both at these
    // fixed positions.
    out.insert(out.end(), key.begin(), key.end());
    put64(out, pack.payload.size());
    for (const ResidentFileRec& f : pack.files)
        for (uint32_t v : {f.lba, f.size, f.stored, f.stock, f.blob})
            put32(out, v);
    for (const ResidentDerivedRec& d : pack.derived) {
        put32(out, d.file);
        put32(out, d.kind);
        out.insert(out.end(), d.key, d.key + 16);
        put32(out, d.blob);
    }
    for (const ResidentBlob& b : pack.blobs) {
        put64(out, b.offset);
        put32(out, b.size);
        // Fills bytes 12 to 15 of the record so that the digest starts at 16, where the reader
        // expects it.
        put32(out, 0);
        out.insert(out.end(), b.sha256.begin(), b.sha256.end());
    }
    // Covers the header and tables but not the payload, whose content is checked through each
    // blob's own digest.
    const ResidentDigest d = resident_sha(out.data(), out.size());
    out.insert(out.end(), d.begin(), d.end());
    return out;
}

std::vector<uint8_t> resident_serialize(const PSXResidentPack& pack, const ResidentDigest& key)
{
    std::vector<uint8_t> out = serialize_tables(pack, key);
    out.insert(out.end(), pack.payload.begin(), pack.payload.end());
    return out;
}

std::optional<PSXResidentPack> resident_parse(const uint8_t* data, size_t size, const ResidentDigest& key,
                                              uint32_t expected_files)
{
    if (size < kHeader || size > kResidentPayloadLimit)
        return std::nullopt;
    if (std::memcmp(data, kMagic, 8) != 0 || get32(data + 8) != 1 || get32(data + 12) != expected_files ||
        std::memcmp(data + 24, key.data(), 32) != 0)
        return std::nullopt;
    // Widened to 64 bits so that the products for the table size cannot wrap, even with counts
    // near 2^32.
    const uint64_t F = get32(data + 12), D = get32(data + 16), B = get32(data + 20), P = get64(data + 56);
    const uint64_t T = kHeader + kFileRec * F + kDerivedRec * D + kBlobRec * B;
    // P is compared with size first, which keeps the sum from wrapping. The total must match
    // exactly, so extra trailing bytes are refused too. One file and one 2048-byte blob give T =
    // 64 + 20 + 48 = 132, a payload at 164 and a file of 2212 bytes.
    if (size < T + 32 || P > size || T + 32 + P != size)
        return std::nullopt;
    const ResidentDigest tables = resident_sha(data, size_t(T));
    if (std::memcmp(tables.data(), data + T, 32) != 0)
        return std::nullopt;

    PSXResidentPack pack;
    const uint8_t* p = data + kHeader;
    pack.files.resize(size_t(F));
    for (ResidentFileRec& f : pack.files) {
        f = {get32(p), get32(p + 4), get32(p + 8), get32(p + 12), get32(p + 16)};
        p += kFileRec;
    }
    pack.derived.resize(size_t(D));
    for (ResidentDerivedRec& d : pack.derived) {
        d.file = get32(p);
        d.kind = get32(p + 4);
        std::memcpy(d.key, p + 8, 16);
        d.blob = get32(p + 24);
        p += kDerivedRec;
    }
    pack.blobs.resize(size_t(B));
    for (ResidentBlob& b : pack.blobs) {
        b.offset = get64(p);
        b.size = get32(p + 8);
        std::memcpy(b.sha256.data(), p + 16, 32);
        p += kBlobRec;
        // Testing the offset first keeps P - b.offset from going below zero.
        if (b.offset > P || P - b.offset < b.size)
            return std::nullopt;
    }
    for (const ResidentFileRec& f : pack.files) {
        // The blob index is tested before it is used. The stored length is the file size rounded
        // up to whole 2048-byte sectors: size 3000 needs 4096, and a size of 0 needs 0, since a
        // full spare sector exceeds 2047.
        if (f.blob >= B || f.stored != pack.blobs[f.blob].size || f.stored % 2048 != 0 || f.size > f.stored ||
            f.stored - f.size > 2047)
            return std::nullopt;
    }
    for (const ResidentDerivedRec& d : pack.derived)
        if (d.blob >= B || d.file >= F)
            return std::nullopt;
    const uint8_t* payload = data + T + 32;
    for (const ResidentBlob& b : pack.blobs)
        if (resident_sha(payload + b.offset, b.size) != b.sha256)
            return std::nullopt;
    pack.payload.assign(payload, payload + P);
    // The LBA order and the modified count are not in the file and are worked out anew.
    resident_index_lba(pack);
    return pack;
}

std::optional<PSXResidentPack> resident_load(const std::filesystem::path& path, const ResidentDigest& key,
                                             uint32_t expected_files)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < kHeader || size > kResidentPayloadLimit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // the header first: a pack for another key is refused without reading it all
    uint8_t header[kHeader];
    if (!in.read(reinterpret_cast<char*>(header), kHeader))
        return std::nullopt;
    if (std::memcmp(header, kMagic, 8) != 0 || get32(header + 8) != 1 || get32(header + 12) != expected_files ||
        std::memcmp(header + 24, key.data(), 32) != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The header bytes already read are reused, and the stream continues at byte 64.
    // resident_parse then repeats the header checks on the complete buffer.
    std::memcpy(bytes.data(), header, kHeader);
    if (!in.read(reinterpret_cast<char*>(bytes.data() + kHeader), std::streamsize(size - kHeader)))
        return std::nullopt;
    return resident_parse(bytes.data(), bytes.size(), key, expected_files);
}

// The bytes are written in full under another name first, so a failed write never touches an
// existing pack at path.
void resident_publish(const std::filesystem::path& path, const PSXResidentPack& pack, const ResidentDigest& key)
{
    std::filesystem::create_directories(path.parent_path()); // throws with the platform's text
    std::filesystem::path temporary = path;
    // Appended to the full name, giving for example "x.pack.4242.tmp": it stays in the same
    // folder, and processes running side by side use different names.
    temporary += "." + std::to_string(psx_process_id()) + ".tmp";
    const std::vector<uint8_t> bytes = resident_serialize(pack, key);
    std::error_code ec;
    if (!psx::write_synced(temporary, bytes.data(), bytes.size())) {
        // Removal errors go into ec and are ignored, so the exception reports the write that
        // failed.
        std::filesystem::remove(temporary, ec);
        throw std::runtime_error("cannot write " + mod_path_utf8(temporary));
    }
    if (!psx::move_durable(temporary, path)) {
        std::filesystem::remove(temporary, ec);
        throw std::runtime_error("cannot publish " + mod_path_utf8(path));
    }
}

// The file at path is skipped and not counted, so up to keep + 1 packs of the format can remain.
// Errors while listing or deleting are not reported; a listing that stops early leaves the
// candidates found so far.
void resident_prune(const std::filesystem::path& path, const std::string& format, uint32_t keep)
{
    const std::string prefix = format + "-";
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> candidates;
    std::error_code ec;
    std::filesystem::directory_iterator it(path.parent_path(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p == path || !is_hex32_name(mod_path_utf8(p.filename()), prefix))
            continue;
        std::error_code tec;
        const auto when = std::filesystem::last_write_time(p, tec);
        // A file whose time cannot be read counts as the oldest and is among the first to go.
        candidates.emplace_back(tec ? std::filesystem::file_time_type::min() : when, p);
    }
    if (candidates.size() <= keep)
        return;
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Newest come first, so with keep 2 and five candidates the entries 2, 3 and 4 are deleted.
    for (size_t i = keep; i < candidates.size(); ++i)
        std::filesystem::remove(candidates[i].second, ec);
}

} // namespace KelvaniteV4
