// Preparation of resident packs: validation, records, key, path, reuse,
// build from the effective disc view, publication and pruning.
#include "mods/mod_resident_cache.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "config/psx_switches.h"
#include "mods/mod_disc_files.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"

namespace KelvaniteV4 {
namespace {

void count(const char* name) { psx_mod_counter_add(name, 1); }

// Checks everything the later code dereferences or puts into a path. The size field is tested
// before the others because a caller with a smaller struct would not have them all.
bool valid_spec(const PSXResidentSpec* spec)
{
    if (!spec || spec->size < sizeof(PSXResidentSpec))
        return false;
    if (!spec->title || !*spec->title || !spec->format || !*spec->format || !spec->files || spec->count < 1 ||
        spec->mode > 1)
        return false;
    // format becomes part of the pack's file name, so only letters, digits, "_", "-" and "." are
    // let through.
    for (const char* c = spec->format; *c; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        const bool ok = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
                        b == '-' || b == '.';
        if (!ok)
            return false;
    }
    // title becomes a single folder name; banning dots, colons and both slashes keeps it from
    // adding path steps or naming a parent folder.
    if (std::strpbrk(spec->title, ".:/\\"))
        return false;
    for (uint32_t i = 0; i < spec->count; ++i) {
        const PSXResidentSpecFile& f = spec->files[i];
        if (!f.name || !*f.name || (f.sha256 && std::strlen(f.sha256) != 64))
            return false;
    }
    return true;
}

// Reads the files in spec order, so index j means the same file in the spec, in pack.files and in
// the derived records. Any failure returns null with error set, and the partly filled sink is
// discarded.
std::unique_ptr<PSXResidentPack> build(const PSXResidentSpec& spec, std::string& error)
{
    PSXResidentSink sink;
    sink.file_count = spec.count;
    const uint32_t maximum = spec.max_file_bytes ? spec.max_file_bytes : kModDiscFileLimit;
    std::vector<uint8_t> buffer;
    for (uint32_t j = 0; j < spec.count; ++j) {
        const PSXResidentSpecFile& f = spec.files[j];
        uint32_t lba = 0, size = 0;
        if (!mod_runtime_read_disc_file_sectors(f.name, maximum, buffer, lba, size, &error))
            return nullptr;
        uint32_t stock = 0;
        // stock is 1 only when a hash is given and matches. A declared size works as a cheap
        // filter: if the spec says 4096 and the disc reports 6144, no hash is computed and stock
        // stays 0. A declared size of 0 means the size is not checked.
        if (f.sha256 && (f.size == 0 || f.size == size)) {
            const ResidentDigest d = resident_sha(buffer.data(), buffer.size());
            stock = resident_hex(d.data(), d.size()) == f.sha256 ? 1 : 0;
        }
        // In mode 1 a file that differs from its declared hash is an error. A file without a hash
        // passes in either mode, with stock 0.
        if (!stock && spec.mode == 1 && f.sha256) {
            error = std::string(f.name) + ": differs from the original disc";
            return nullptr;
        }
        const uint32_t blob = resident_add_blob(sink, buffer.data(), uint32_t(buffer.size()));
        sink.pack.files.push_back({lba, size, uint32_t(buffer.size()), stock, blob});
        if (spec.derive) {
            // Remembering the old count lets the loop below check just the records this derive
            // call added. Each must name file j, since psx_resident_emit itself only checks that
            // the index is in range.
            const size_t before = sink.pack.derived.size();
            if (!spec.derive(&sink, j, buffer.data(), uint32_t(buffer.size()), int(stock), spec.user)) {
                error = !sink.error.empty() ? sink.error : std::string(f.name) + ": derive failed";
                return nullptr;
            }
            for (size_t k = before; k < sink.pack.derived.size(); ++k) {
                if (sink.pack.derived[k].file != j) {
                    error = std::string(f.name) + ": derived blob names another file";
                    return nullptr;
                }
            }
        }
    }
    resident_index_lba(sink.pack);
    return std::make_unique<PSXResidentPack>(std::move(sink.pack));
}

// A pack stores disc positions, so a cached one is usable only if every file still has the same
// start and size in the current disc view.
bool extents_match(const PSXResidentSpec& spec, const PSXResidentPack& pack)
{
    for (uint32_t i = 0; i < spec.count; ++i) {
        uint32_t lba = 0, size = 0;
        if (!psx_mod_disc_file_extent(spec.files[i].name, &lba, &size) || lba != pack.files[i].lba ||
            size != pack.files[i].size)
            return false;
    }
    return true;
}

} // namespace

// Adding a record may move the others, so do not hold a reference across a push. The packs are
// separate heap objects, and pointers to them survive such a move.
std::vector<ResidentPackRec>& resident_records()
{
    static std::vector<ResidentPackRec> records;
    return records;
}

ResidentDigest resident_cache_key(const std::string& plan_fingerprint, const PSXResidentSpec& spec)
{
    std::string text;
    // The terminator after each field keeps neighbours apart: without it "ab" then "c" would hash
    // the same as "a" then "bc".
    auto add = [&](const std::string& s) {
        text += s;
        text += '\0';
    };
    add("PSXRES01");
    add(plan_fingerprint);
    add(spec.title);
    add(spec.format);
    // keep, derive and user are not part of the key. When derive starts to emit different data,
    // change the format or another hashed field, or old packs will still match.
    add(std::to_string(spec.mode) + "/" + std::to_string(spec.max_file_bytes));
    for (uint32_t i = 0; i < spec.count; ++i) {
        const PSXResidentSpecFile& f = spec.files[i];
        add(f.name);
        add(std::to_string(f.size));
        add(f.sha256 ? f.sha256 : "");
    }
    return resident_sha(text.data(), text.size());
}

// PSX_RESIDENT_CACHE wins over XDG_CACHE_HOME, and an empty value counts as unset. Only the first
// 16 key bytes go into the name; the full key is handed to resident_load and resident_publish.
bool resident_pack_path(const PSXResidentSpec& spec, const ResidentDigest& key, std::filesystem::path& out,
                        std::string& error)
{
    namespace fs = std::filesystem;
    fs::path folder;
    const char* cache = psx_switch_text(PSX_SW_PSX_RESIDENT_CACHE);
    const char* xdg = psx_switch_text(PSX_SW_XDG_CACHE_HOME);
    if (cache && *cache)
        folder = fs::u8path(cache) / fs::u8path(spec.title);
    else if (xdg && *xdg)
        folder = fs::u8path(xdg) / fs::u8path(spec.title) / "seamless";
    else {
        error = "no cache directory";
        return false;
    }
    out = folder / fs::u8path(std::string(spec.format) + "-" + resident_hex(key.data(), 16) + ".pack");
    return true;
}

} // namespace KelvaniteV4

using namespace KelvaniteV4;

// The record owns the returned pack. The pointer is valid until the next call with the same title
// and format, which frees the old pack before making the new one, even if that then fails. Null
// means failure; the reason is in the record, except for an invalid spec, which is only counted.
extern "C" PSXResidentPack* psx_resident_prepare(const PSXResidentSpec* spec)
{
    if (!valid_spec(spec)) {
        count("resident.invalid_spec");
        return nullptr;
    }
    ModDiscReadSession session;
    std::vector<ResidentPackRec>& records = resident_records();
    ResidentPackRec* rec = nullptr;
    for (ResidentPackRec& r : records)
        if (r.title == spec->title && r.format == spec->format)
            rec = &r;
    if (!rec) {
        records.push_back({});
        rec = &records.back();
        rec->title = spec->title;
        rec->format = spec->format;
    }
    rec->pack.reset();
    rec->error.clear();
    rec->path.clear();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t keep = spec->keep ? spec->keep : 3;
    // Turns a null build into an exception so that all failures meet in the outer catch. The text
    // is already in rec->error, which that catch keeps.
    auto build_or_throw = [&] {
        std::unique_ptr<PSXResidentPack> pack = build(*spec, rec->error);
        if (!pack)
            throw std::runtime_error(rec->error);
        return pack;
    };
    try {
        const std::string& fingerprint = mod_runtime_fingerprint();
        const ResidentDigest key = resident_cache_key(fingerprint, *spec);
        std::filesystem::path path;
        std::string reason;
        // Without a fingerprint the key could not tell one mod plan from another, so the pack is
        // built fresh and not written to disk.
        if (fingerprint.empty()) {
            rec->pack = build_or_throw();
            rec->state = "prepared (uncached: no mod plan)";
            count("resident.prepared");
        } else if (!resident_pack_path(*spec, key, path, reason)) {
            rec->pack = build_or_throw();
            rec->state = "prepared (memory only: " + reason + ")";
            count("resident.cache_write_failed");
            count("resident.prepared");
        } else {
            rec->path = mod_path_utf8(path);
            std::optional<PSXResidentPack> loaded = resident_load(path, key, spec->count);
            if (loaded && extents_match(*spec, *loaded)) {
                rec->pack = std::make_unique<PSXResidentPack>(std::move(*loaded));
                rec->state = "verified";
                std::error_code ec;
                // Marks the reused pack as recently used before pruning. Failing to set the time
                // is harmless, so ec is ignored.
                std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
                resident_prune(path, spec->format, keep);
                count("resident.verified");
            } else {
                loaded.reset();
                std::error_code ec;
                // Counts a rejection only if a file was there; a first run with no pack yet is an
                // ordinary miss.
                if (std::filesystem::exists(path, ec))
                    count("resident.cache_rejected");
                rec->pack = build_or_throw();
                reason.clear();
                // A failure to write the cache is caught here, so the pack just built is still
                // returned and only the state and a counter show it.
                try {
                    resident_publish(path, *rec->pack, key);
                    resident_prune(path, spec->format, keep);
                } catch (const std::exception& e) {
                    reason = e.what();
                }
                if (reason.empty()) {
                    rec->state = "prepared";
                } else {
                    rec->state = "prepared (memory only: " + reason + ")";
                    count("resident.cache_write_failed");
                }
                count("resident.prepared");
            }
        }
    } catch (const std::exception& e) {
        rec->pack.reset();
        rec->state = "failed";
        if (rec->error.empty())
            rec->error = e.what();
        count("resident.prepare_failed");
    }
    // Fractional milliseconds, recorded for failures as well: 2500000 ns gives 2.5.
    rec->ms = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                         .count()) /
              1000000.0;
    return rec->pack.get();
}

// Called from a derive callback to attach a blob to a file. Null data is accepted only with length
// 0, and then a dummy byte stands in so the pointer is not null. Without key16 the record's key
// stays all zero.
extern "C" int psx_resident_emit(PSXResidentSink* sink, uint32_t file, uint32_t kind, const uint8_t* key16,
                                 const uint8_t* data, uint32_t length)
{
    if (!sink || file >= sink->file_count || (!data && length != 0))
        return 0;
    try {
        static const uint8_t empty = 0;
        const uint32_t blob = resident_add_blob(*sink, data ? data : &empty, length);
        ResidentDerivedRec rec{file, kind, {}, blob};
        if (key16)
            std::memcpy(rec.key, key16, 16);
        sink->pack.derived.push_back(rec);
        return 1;
    } catch (const std::exception& e) {
        // Exceptions must not cross the C boundary. The text is kept in the sink, and build
        // prefers it to its general "derive failed" message when the callback returns 0.
        sink->error = e.what();
        return 0;
    }
}
