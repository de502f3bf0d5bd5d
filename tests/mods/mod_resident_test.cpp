// The resident disc cache: request checks, a pack's way from built to
// reused, rejection and rebuild of a damaged file, pruning, stock checks,
// derive callbacks and the refusals of the pack reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "iso_fixture.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_resident_cache.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "support/switches.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

namespace {

// The cache's named counters, read from the native mod interface's table.
struct Counts {
    // The counters are shared by the whole process, so a test clears them before it counts.
    void clear() { mod_services_reset_for_tests(); }
    // Takes a fresh snapshot on every call and searches it by name. A counter missing from the
    // snapshot reads as 0, so a test can ask for one that was never raised.
    int operator[](const char* name) const
    {
        const char* names[PSX_MOD_COUNTERS_MAX];
        uint64_t values[PSX_MOD_COUNTERS_MAX];
        const int n = psx_mod_counters_snapshot(names, values, nullptr, PSX_MOD_COUNTERS_MAX, nullptr);
        for (int i = 0; i < n; ++i)
            if (std::strcmp(names[i], name) == 0)
                return int(values[i]);
        return 0;
    }
} g_counts;

// The resolver is installed as a plain function, so the path lives at namespace scope. The pointer
// it returns holds until g_mounted is next assigned.
std::string g_mounted;
const char* mounted() { return g_mounted.c_str(); }

std::string sha_text(const uint8_t* p, size_t n)
{
    const ResidentDigest d = resident_sha(p, n);
    return resident_hex(d.data(), 32);
}

// Gives each test its own disc image and cache folder, with a spec that is valid as it stands. The
// spec holds raw pointers into files, so entries may be edited in place, but growing the vector
// would leave spec.files pointing at freed memory.
struct Resident : ::testing::Test {
    psxtest::TempDir dir{"resident"};
    isofix::Volume volume = isofix::standard_volume();
    // The hash covers the three whole sectors, 3 * 2048 = 6144 bytes, and not just the file's
    // 5000; the stock check compares against this.
    std::string file_sha = sha_text(volume.sector(20), 6144);
    std::vector<PSXResidentSpecFile> files = {{"FILE.BIN", 5000, nullptr}, {"DATA/INNER.TXT", 0, nullptr}};
    PSXResidentSpec spec{};

    void SetUp() override
    {
        volume.save(dir.str("game.iso"));
        g_mounted = dir.str("game.iso");
        mod_disc_patch_reset();
        mod_runtime_set_mounted_disc_resolver(mounted, nullptr);
        g_counts.clear();
        psxtest::set_switch("PSX_RESIDENT_CACHE", dir.str("cache").c_str());
        psxtest::set_switch("XDG_CACHE_HOME", nullptr);
        // Without a plan fingerprint a pack is built but not cached, so tests that expect a pack
        // file need some non-empty value here.
        mod_runtime_state().plan.fingerprint = std::string(64, 'c');
        spec.size = sizeof spec;
        spec.title = "Game";
        spec.format = "tex";
        spec.files = files.data();
        spec.count = uint32_t(files.size());
    }
    void TearDown() override
    {
        // Resolver, cache switch and fingerprint are process-wide and would otherwise point later
        // tests at a folder that goes away with this fixture.
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        g_counts.clear();
        psxtest::set_switch("PSX_RESIDENT_CACHE", nullptr);
        mod_runtime_state().plan.fingerprint.clear();
    }
    // Looks the record up again on each call, by the title and format the spec has at that moment.
    // The reference points into the shared vector, so it should not be kept across another
    // prepare. The static fallback lets the test go on after the failure is noted.
    const ResidentPackRec& record()
    {
        for (const ResidentPackRec& r : resident_records())
            if (r.title == spec.title && r.format == spec.format)
                return r;
        ADD_FAILURE() << "no record";
        static ResidentPackRec none;
        return none;
    }
};

TEST_F(Resident, InvalidRequestsMakeNoRecord)
{
    struct Case {
        const char* what;
        void (*bend)(PSXResidentSpec&, std::vector<PSXResidentSpecFile>&);
    } cases[] = {
        {"size 71", [](PSXResidentSpec& s, auto&) { s.size = 71; }},
        {"empty format", [](PSXResidentSpec& s, auto&) { s.format = ""; }},
        {"format with a blank", [](PSXResidentSpec& s, auto&) { s.format = "te x"; }},
        {"title with a dot", [](PSXResidentSpec& s, auto&) { s.title = "Ga.me"; }},
        {"mode 2", [](PSXResidentSpec& s, auto&) { s.mode = 2; }},
        {"no files", [](PSXResidentSpec& s, auto&) { s.count = 0; }},
        {"sha256 of 63", [](PSXResidentSpec&, auto& f) { f[0].sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"; }},
        {"empty name", [](PSXResidentSpec&, auto& f) { f[1].name = ""; }},
    };
    const size_t before = resident_records().size();
    for (const Case& c : cases) {
        PSXResidentSpec s = spec;
        std::vector<PSXResidentSpecFile> f = files;
        // The separate title is set before the bend, so a case may still replace it. A request
        // accepted by mistake would then add a new record and show in the count after the loop.
        s.title = "Invalid";
        c.bend(s, f);
        // The copied vector is hooked up last; without this line the spec would still point at the
        // fixture's files and the bent entries would go unseen.
        s.files = f.data();
        g_counts.clear();
        EXPECT_EQ(psx_resident_prepare(&s), nullptr) << c.what;
        EXPECT_EQ(g_counts["resident.invalid_spec"], 1) << c.what;
    }
    EXPECT_EQ(psx_resident_prepare(nullptr), nullptr);
    EXPECT_EQ(resident_records().size(), before);
}

TEST_F(Resident, PreparedThenVerifiedAndADamagedPayloadIsRebuilt)
{
    PSXResidentPack* pack = psx_resident_prepare(&spec);
    ASSERT_NE(pack, nullptr) << record().error;
    EXPECT_EQ(record().state, "prepared");
    const fs::path path = fs::u8path(record().path);
    EXPECT_EQ(path.parent_path(), dir / "cache" / "Game");
    // The name is the format and a dash, 32 characters, and ".pack": 4 + 32 + 5 = 41.
    EXPECT_EQ(path.filename().string().size(), std::string("tex-").size() + 32 + 5);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(g_counts["resident.prepared"], 1);
    EXPECT_EQ(psx_resident_file_count(pack), 2u);

    // Same spec, same disc and same plan: this time the file written by the first call is read
    // back and checked instead of built.
    pack = psx_resident_prepare(&spec);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(record().state, "verified");
    EXPECT_EQ(g_counts["resident.verified"], 1);
    uint32_t size = 0, stored = 0;
    const uint8_t* data = psx_resident_file(pack, 0, &size, &stored);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5000u);
    // 5000 bytes need three sectors of 2048, and the pack keeps them whole, so the comparison
    // below also covers the bytes after the file's end.
    EXPECT_EQ(stored, 6144u);
    EXPECT_EQ(std::memcmp(data, volume.sector(20), 6144), 0);

    {
        // Overwrites the last payload byte in place. The XOR with a non-zero value guarantees a
        // different byte, and the file length stays the same, so only a check of the content can
        // notice. The inner scope closes the stream before the next prepare reads the file.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-1, std::ios::end);
        f.put('\x5a' ^ char(volume.sector(23)[2047]));
    }
    pack = psx_resident_prepare(&spec);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(g_counts["resident.cache_rejected"], 1);
    EXPECT_EQ(record().state, "prepared");
    // the next prepare of the same title and format replaces the record's
    // pack (the earlier pointer is gone) and keeps one record
    const size_t records = resident_records().size();
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    const PSXResidentPack* again = psx_resident_prepare(&spec);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(record().pack.get(), again);
    EXPECT_EQ(resident_records().size(), records) << "one record per title and format";
    EXPECT_EQ(record().state, "verified");

    // the disc moved a file: the pack no longer matches and is rebuilt
    volume.directory(18, {{"DATA", 19, 2048, true}, {"FILE.BIN;1", 24, 5000}});
    // Spec and fingerprint are unchanged, so the old pack is still found. It is rejected because
    // it has FILE.BIN at LBA 20 while the disc now has it at 24.
    volume.save(g_mounted);
    g_counts.clear();
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    EXPECT_EQ(g_counts["resident.cache_rejected"], 1);
    EXPECT_EQ(psx_resident_file_lba(record().pack.get(), 0), 24u);
}

TEST_F(Resident, PruningKeepsThreeOlderPacksOfTheSameFormatOnly)
{
    const fs::path folder = dir / "cache" / "Game";
    fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> old;
    // Five packs with names of the right shape, aged 10 hours down to 6. The times are set
    // explicitly because files written this quickly could not be ordered reliably by age.
    for (int i = 0; i < 5; ++i) {
        old.push_back(folder / ("tex-" + std::string(31, 'a') + char('0' + i) + ".pack"));
        std::ofstream(old.back()) << "old";
        fs::last_write_time(old.back(), now - std::chrono::hours(10 - i)); // 0 oldest
    }
    // These are far older than the packs above, so a looser name match would remove them first.
    const std::vector<fs::path> others = {
        folder / ("tex-x-" + std::string(32, 'b') + ".pack"), // another format sharing the prefix
        folder / ("tex-" + std::string(32, 'c') + ".bin"),
        folder / ("tex2-" + std::string(32, 'd') + ".pack"),
    };
    for (const fs::path& p : others) {
        std::ofstream(p) << "other";
        fs::last_write_time(p, now - std::chrono::hours(100));
    }
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    // The three newest of the five stay, 2 to 4. The pack just written does not use up one of
    // those places, so four tex packs remain.
    EXPECT_FALSE(fs::exists(old[0]));
    EXPECT_FALSE(fs::exists(old[1]));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(fs::exists(old[i])) << i;
    for (const fs::path& p : others)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(fs::u8path(record().path)));
}

TEST_F(Resident, StockChecksSharedBlobsAndModes)
{
    // An upper-case hash is accepted as a valid request but never matches, since the stock check
    // compares against lower-case text.
    std::string upper = file_sha;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        uint32_t size;
        std::string sha;
        uint32_t stock_mode0;
    } cases[] = {{5000, file_sha, 1}, {0, file_sha, 1}, {4999, file_sha, 0}, {5000, upper, 0}};
    // Both entries hold the same sectors, so the two files share one blob and the payload is 6144
    // bytes, not 12288. An expected size of 0 leaves the size unchecked, while 4999 makes the file
    // modified even though its hash is right.
    for (const Case& c : cases) {
        std::vector<PSXResidentSpecFile> f = {{"FILE.BIN", c.size, c.sha.c_str()}, {"SAME.BIN", 0, nullptr}};
        PSXResidentSpec s = spec;
        s.format = "stock";
        s.files = f.data();
        s.count = 2;
        PSXResidentPack* pack = psx_resident_prepare(&s);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(psx_resident_file_stock(pack, 0), c.stock_mode0) << c.size << " " << c.sha;
        EXPECT_EQ(psx_resident_file_stock(pack, 1), 0u) << "no sha256: always modified";
        EXPECT_EQ(psx_resident_modified_files(pack), 2 - c.stock_mode0);
        EXPECT_EQ(pack->blobs.size(), 1u) << "identical content stored once";
        EXPECT_EQ(pack->payload.size(), 6144u);
        // Mode 1 turns a failed stock check into a failed prepare. SAME.BIN counts as modified in
        // every case, yet the matching cases still succeed, so a file given without a hash does
        // not trigger the refusal.
        s.mode = 1;
        pack = psx_resident_prepare(&s);
        EXPECT_EQ(pack != nullptr, c.stock_mode0 == 1) << c.size;
        if (!pack) {
            EXPECT_EQ(resident_records().back().state, "failed");
        }
    }
    // record() would look for the fixture's own format, so the stock record is searched for by
    // hand. Its error comes from the last case, prepared in mode 1.
    const ResidentPackRec* stock = nullptr;
    for (const ResidentPackRec& r : resident_records())
        if (r.format == "stock")
            stock = &r;
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->error, "FILE.BIN: differs from the original disc");
}

TEST_F(Resident, StatesWithoutPlanWithoutFolderAndOnReadFailure)
{
    mod_runtime_state().plan.fingerprint.clear();
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    EXPECT_EQ(record().state, "prepared (uncached: no mod plan)");
    EXPECT_TRUE(record().path.empty());

    mod_runtime_state().plan.fingerprint = std::string(64, 'c');
    // An empty switch together with the unset XDG_CACHE_HOME leaves no folder to write to. The
    // pack is still returned, and the miss shows only in the state and the counter.
    psxtest::set_switch("PSX_RESIDENT_CACHE", "");
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    EXPECT_EQ(record().state, "prepared (memory only: no cache directory)");
    EXPECT_EQ(g_counts["resident.cache_write_failed"], 1);

    // The fallback folder has a different layout: the title, then "seamless", where the switch's
    // folder holds packs directly under the title.
    psxtest::set_switch("XDG_CACHE_HOME", dir.str("xdg").c_str());
    ASSERT_NE(psx_resident_prepare(&spec), nullptr);
    EXPECT_EQ(fs::u8path(record().path).parent_path(), dir / "xdg" / "Game" / "seamless");

    // Edited in place, so spec.files sees the new name. Unlike an invalid request, a file missing
    // from the disc leaves a record with its error.
    files[1].name = "NOPE.BIN";
    EXPECT_EQ(psx_resident_prepare(&spec), nullptr);
    EXPECT_EQ(record().state, "failed");
    EXPECT_EQ(record().error, "NOPE.BIN: not found on the disc");
    EXPECT_EQ(g_counts["resident.prepare_failed"], 1);
}

TEST_F(Resident, CacheKeyCoversEveryInput)
{
    const ResidentDigest base = resident_cache_key("fp", spec);
    PSXResidentSpec s = spec;
    s.max_file_bytes = 737280000;
    EXPECT_NE(resident_cache_key("fp", s), base) << "0 and the limit behave alike but key apart";
    EXPECT_NE(resident_cache_key("fq", spec), base);
    // the key's own text, hashed here independently
    std::string text = std::string("PSXRES01") + '\0' + "fp" + '\0' + "Game" + '\0' + "tex" + '\0' + "0/0" + '\0' +
                       "FILE.BIN" + '\0' + "5000" + '\0' + '\0' + "DATA/INNER.TXT" + '\0' + "0" + '\0' + '\0';
    // Each field ends in a zero byte, so moving a letter from one field to the next changes the
    // key. A null sha256 adds empty text, hence the two zeros in a row. Changing this layout
    // changes the keys, and the reader refuses packs stored under another key.
    EXPECT_EQ(resident_hex(base.data(), 32), sha_text(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

struct DeriveCase {
    int mode; // 0 emits and succeeds, 1 fails silently, 2 names file j+1, 3 sets an error
};
// Runs for one file at a time and returns non-zero on success. The good path emits two records per
// file, four for the spec's two files.
int derive(PSXResidentSink* sink, uint32_t file, const uint8_t* data, uint32_t length, int, void* user)
{
    const int mode = static_cast<DeriveCase*>(user)->mode;
    const uint8_t key[16] = {1, 2, 3};
    // Failing without a message makes the cache supply one that names the file; a text left in
    // sink->error is reported as it is.
    if (mode == 1)
        return 0;
    if (mode == 3) {
        sink->error = "mine: bad";
        return 0;
    }
    // A refused emit returns 0 but does not spoil the run: mode 0 makes both of these calls and
    // still ends with a pack.
    EXPECT_EQ(psx_resident_emit(sink, 2, 0, nullptr, data, 4), 0) << "file index equal to the count";
    EXPECT_EQ(psx_resident_emit(sink, file, 0, nullptr, nullptr, 4), 0);
    // In mode 2 file 0 names file 1, which is a valid index, so the emit succeeds and the mismatch
    // is found by the cache. The length passed in is the stored 6144 bytes, so half of it is 3072.
    EXPECT_EQ(psx_resident_emit(sink, mode == 2 ? file + 1 : file, 7, key, data, length / 2), 1);
    // Null data is allowed when the length is 0, and the emit's own 1 serves as the success
    // result.
    return psx_resident_emit(sink, file, 8, nullptr, nullptr, 0);
}

TEST_F(Resident, DeriveCallbacks)
{
    struct Case {
        int mode;
        const char* error;
    } cases[] = {{0, ""}, {1, "FILE.BIN: derive failed"}, {2, "FILE.BIN: derived blob names another file"},
                 {3, "mine: bad"}};
    for (const Case& c : cases) {
        DeriveCase user{c.mode};
        spec.derive = derive;
        spec.user = &user;
        // the key does not cover the callback: each case its own format
        const std::string format = "derived" + std::to_string(c.mode);
        // The spec keeps only the pointer, and record() reads it too, so the string has to live
        // until the end of the round.
        spec.format = format.c_str();
        PSXResidentPack* pack = psx_resident_prepare(&spec);
        EXPECT_EQ(record().error, c.error) << c.mode;
        if (c.mode != 0) {
            EXPECT_EQ(pack, nullptr);
            continue;
        }
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(psx_resident_derived_count(pack), 4u);
        uint32_t file = 9, kind = 0, size = 0;
        uint8_t key[16] = {};
        const uint8_t* d = psx_resident_derived(pack, 0, &file, &kind, key, &size);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(file, 0u);
        EXPECT_EQ(kind, 7u);
        EXPECT_EQ(key[2], 3);
        EXPECT_EQ(size, 3072u);
        EXPECT_EQ(std::memcmp(d, volume.sector(20), 3072), 0);
        d = psx_resident_derived(pack, 1, &file, &kind, key, &size);
        EXPECT_EQ(size, 0u);
        // The buffer still held 1, 2, 3 from the record before, so a zero here shows that the call
        // wrote the key.
        EXPECT_EQ(key[2], 0) << "no key: zeros";
        EXPECT_EQ(pack->blobs[pack->derived[1].blob].offset % 16, 0u);
        EXPECT_EQ(psx_resident_derived(pack, 4, &file, &kind, key, &size), nullptr);
        // the derived records survive the pack file
        EXPECT_NE(psx_resident_prepare(&spec), nullptr);
        // A verified pack was read from its file, so the four records counted next came from
        // there.
        EXPECT_EQ(record().state, "verified");
        EXPECT_EQ(psx_resident_derived_count(record().pack.get()), 4u);
    }
}

// A pack made by hand: files at LBA 100 (2 sectors) and 102 (1 sector),
// one derived record.
PSXResidentPack small_pack()
{
    PSXResidentSink sink;
    sink.file_count = 2;
    std::vector<uint8_t> a(4096, 0xA1), b(2048, 0xB2);
    sink.pack.files.push_back({100, 4000, 4096, 1, resident_add_blob(sink, a.data(), 4096)});
    sink.pack.files.push_back({102, 2048, 2048, 0, resident_add_blob(sink, b.data(), 2048)});
    const uint8_t extra[5] = {1, 2, 3, 4, 5};
    sink.pack.derived.push_back({1, 3, {}, resident_add_blob(sink, extra, 5)});
    // Lookups by LBA rely on this index, so it is built once the files are in place and must be
    // built again after an LBA changes.
    resident_index_lba(sink.pack);
    return sink.pack;
}

TEST(ResidentPack, ReaderRefusesEveryDamage)
{
    const PSXResidentPack pack = small_pack();
    ResidentDigest key{};
    key[0] = 9;
    const std::vector<uint8_t> good = resident_serialize(pack, key);
    // The pack has two files, one derived record and three blobs. Everything but the payload comes
    // to 64 + 40 + 28 + 144 + 32 = 308 bytes, so a change in the stored layout shows here first.
    ASSERT_EQ(good.size(), 64 + 40 + 28 + 3 * 48 + 32 + pack.payload.size());
    ASSERT_TRUE(resident_parse(good.data(), good.size(), key, 2).has_value());
    EXPECT_FALSE(resident_parse(good.data(), good.size(), key, 3)) << "another file count";
    ResidentDigest other = key;
    other[31] = 1;
    EXPECT_FALSE(resident_parse(good.data(), good.size(), other, 2)) << "another key";
    // One flipped bit at each of five places. The payload holds at least 4096 + 2048 + 5 bytes, so
    // 6000 back from the end is still inside it, in the first file's data.
    for (size_t at : {size_t(8), size_t(64 + 3), size_t(64 + 40 + 28 + 10), good.size() - 1, good.size() - 6000}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 1;
        EXPECT_FALSE(resident_parse(bad.data(), bad.size(), key, 2)) << "byte " << at;
    }
    // The length must match exactly: one byte too many is refused just like one too few.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(resident_parse(longer.data(), longer.size(), key, 2));
    EXPECT_FALSE(resident_parse(good.data(), good.size() - 1, key, 2));
}

TEST(ResidentPack, FindLbaEdges)
{
    const PSXResidentPack pack = small_pack();
    const uint8_t* a = pack.payload.data() + pack.blobs[0].offset;
    const uint8_t* b = pack.payload.data() + pack.blobs[1].offset;
    // A hit points into the pack's own payload: LBA 101 is one sector into the first file, so a +
    // 2048. A request must fit in one file, so 2049 bytes from 101 fail although the next file
    // follows at 102. Zero bytes at 103 give the end of the last file.
    struct Case {
        uint32_t lba, bytes;
        const uint8_t* want;
        uint32_t file;
    } cases[] = {
        {100, 2048, a, 0},       {101, 2048, a + 2048, 0}, {101, 2049, nullptr, 0}, {102, 1, b, 1},
        {102, 2048, b, 1},       {103, 0, b + 2048, 1},    {103, 1, nullptr, 0},    {99, 1, nullptr, 0},
        {0xFFFFFFFFu, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        // 77 is no valid file index, so it shows that a miss leaves the output alone.
        uint32_t file = 77;
        EXPECT_EQ(psx_resident_find_lba(&pack, c.lba, c.bytes, &file), c.want) << c.lba << "+" << c.bytes;
        EXPECT_EQ(file, c.want ? c.file : 77u) << c.lba;
    }
    // 4000 bytes in 2 sectors: past the file's stored sectors with bytes 0 answers the end
    PSXResidentPack gap = small_pack();
    // Moving the second file away leaves LBA 102 just past the first one, whose two stored sectors
    // end at offset 4096, not at its size of 4000.
    gap.files[1].lba = 200;
    resident_index_lba(gap);
    EXPECT_EQ(psx_resident_find_lba(&gap, 102, 1, nullptr), nullptr) << "no file starts there";
    EXPECT_EQ(psx_resident_find_lba(&gap, 102, 0, nullptr), gap.payload.data() + gap.blobs[0].offset + 4096);
    uint32_t untouched = 5;
    EXPECT_EQ(psx_resident_find_lba(nullptr, 100, 1, &untouched), nullptr);
    EXPECT_EQ(untouched, 5u);
}

TEST(ResidentPack, BlobStoreAlignsAndSharesContent)
{
    PSXResidentSink sink;
    const uint8_t three[3] = {1, 2, 3};
    EXPECT_EQ(resident_add_blob(sink, three, 3), 0u);
    // Empty content gets a blob of its own. The three bytes before it end at offset 3, which is
    // rounded up to 16.
    EXPECT_EQ(resident_add_blob(sink, nullptr, 0), 1u);
    EXPECT_EQ(sink.pack.blobs[1].offset, 16u);
    // The same bytes again return the first index instead of adding a third blob.
    EXPECT_EQ(resident_add_blob(sink, three, 3), 0u);
}

} // namespace
