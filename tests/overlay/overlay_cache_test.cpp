// The cache scan: both tiers and every segment folder indexed, the sweep of
// modules of another ABI or without a usable manifest, the ABI marker, the
// lazy manifest index with the exact-entry bitmap, the hash-mismatch note,
// the inventory, BIOS-resident preloads, rescans, and folders that are not
// the user's own.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "overlay_support.h"
#include "psx_memory.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"

namespace fs = std::filesystem;

namespace {

// Each test builds a module cache on disk with cache_.put, runs the scan with cache_.init and then
// reads the loader's global tables (g_overlay_cache, g_overlay_lazy) and its last message. The
// tables and the environment switches outlive a test, so SetUp and TearDown both reset them.
// Inside a test, overlay_test_reset followed by a second cache_.init stands for a new run of the
// program over the same folder: the tables start empty while the files, the ABI marker included,
// stay in place.
class OverlayScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The warm-up thread is kept out of these scans; the one test about it takes the switch
        // back before its init.
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", "0");
        overlay_test_reset();
    }
    void TearDown() override
    {
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", nullptr);
        overlay_test_switch("PSX_OVERLAY_CACHE_INVENTORY", nullptr);
        overlay_test_reset();
    }
    // googletest makes a new fixture object for each test, so each gets its own OverlayCache. As a
    // member it is destroyed after TearDown, so the reset there still runs while it exists.
    OverlayCache cache_;
};

std::string leaf(const std::string& path) { return fs::path(path).filename().string(); }

TEST_F(OverlayScan, IndexesBothTiersAndSegmentFolders)
{
    const std::string gcc = cache_.build_dir("gcc"), kuseg = cache_.build_dir("gcc", "seg-kuseg");
    const std::string tcc = cache_.build_dir("tcc");
    // The file name carries the region base and the identity: 00100000_11111111 is expected back
    // below as region_base 0x00100000 and identity 0x11111111.
    const std::string a = cache_.put("good", "good", gcc, "00100000_11111111.so");
    const std::string b = cache_.put("kuseg", "kuseg", kuseg, "00100000_22222222.so");
    // The third group of digits is accepted but is not part of the identity, which stays
    // 0x33333333.
    const std::string c = cache_.put("good", "good", tcc, "00100000_33333333_00000001.so");
    // Neither this name nor the next may be indexed: this one has no numbers, the next has seven
    // digits where the region base needs eight. Five files are put, three are counted.
    cache_.put("good", "good", gcc, "junk.so");
    cache_.put("good", "good", gcc, "0010000_11111111.so");
    cache_.init();

    ASSERT_EQ(g_overlay_cache_count, 3);
    // Rows stand in the expected scan order: the gcc build folder, its segment folder, then tcc.
    // gcc modules carry tier 2 and tcc modules tier 1; the segment comes from the folder,
    // 0x80000000 for a plain one and 0 for seg-kuseg. The path member is a reference, so the
    // strings above must outlive the table.
    const struct {
        const std::string& path;
        uint32_t identity, segment;
        uint8_t tier;
    } want[] = {{a, 0x11111111u, 0x80000000u, 2}, {b, 0x22222222u, 0x00000000u, 2}, {c, 0x33333333u, 0x80000000u, 1}};
    for (int i = 0; i < 3; ++i) {
        const overlay_cache_entry& e = g_overlay_cache[i];
        EXPECT_EQ(e.path, want[i].path);
        EXPECT_EQ(e.region_base, 0x00100000u);
        EXPECT_EQ(e.identity, want[i].identity);
        EXPECT_EQ(e.segment, want[i].segment);
        EXPECT_EQ(e.tier, want[i].tier);
        EXPECT_EQ(e.manifest_accepted, 1);
        EXPECT_EQ(e.manifest_count, 2);
        EXPECT_EQ(e.indexed_rows, 2);
        EXPECT_NE(e.mtime, 0u);
    }
    // every folder that was swept holds the marker
    for (const std::string& dir : {gcc, kuseg, tcc}) EXPECT_TRUE(fs::exists(dir + "/.abi_00000022.ok")) << dir;

    // lazy rows: one bucket holds an address in every segment form
    EXPECT_EQ(g_overlay_lazy_count, 6);
    // Different addresses may share a bucket, so each row's address is compared as well. Masking
    // with 0x1FFFFFFF drops the segment bits, which lets the kuseg module's row count beside the
    // two kseg0 ones.
    int in_bucket = 0;
    for (int32_t r = overlay_lazy_bucket_head(kFnA); r >= 0; r = g_overlay_lazy[r].next_in_bucket)
        if ((g_overlay_lazy[r].record.address & 0x1FFFFFFFu) == (kFnA & 0x1FFFFFFFu)) ++in_bucket;
    EXPECT_EQ(in_bucket, 3);
    // Pages are counted in 4 KiB units of the physical address: 0x00100000 >> 12 is 0x100. All six
    // rows (three modules with two functions each) lie there, and none in the next page.
    EXPECT_EQ(overlay_lazy_page_rows(0x100, nullptr, 0), 6);
    EXPECT_EQ(overlay_lazy_page_rows(0x101, nullptr, 0), 0);
    int bundle = 0;
    // A second chain, next_in_module, links the rows of one cache entry; entry 1 is the kuseg
    // module.
    for (int32_t r = overlay_lazy_bundle_head(1); r >= 0; r = g_overlay_lazy[r].next_in_module) {
        EXPECT_EQ(g_overlay_lazy[r].entry, 1);
        EXPECT_EQ(g_overlay_lazy[r].state, 255);
        ++bundle;
    }
    EXPECT_EQ(bundle, 2);

    EXPECT_EQ(overlay_loader_is_candidate(kFnA), 1);
    // The lookup has to answer for the address without its segment bits too.
    EXPECT_EQ(overlay_loader_is_candidate(kFnB & 0x1FFFFFFFu), 1);
    // Only the manifest named "three" lists kFnC, and no module here uses it.
    EXPECT_EQ(overlay_loader_is_candidate(kFnC), 0);
    // Two bytes past an entry is in the same function but is not an entry, so the page or bucket
    // matching is not enough.
    EXPECT_EQ(overlay_loader_is_candidate(kFnA + 2), 0);
    // nothing is loaded by the scan itself
    EXPECT_EQ(overlay_candidate_count(), 0);
}

TEST_F(OverlayScan, SweepDropsForeignAbiAndBadManifestsOnce)
{
    const std::string gcc = cache_.build_dir("gcc");
    const std::string good = cache_.put("good", "good", gcc, "00100000_11111111.so");
    // The manifest is good here, so the module's ABI alone has to get it rejected.
    const std::string foreign = cache_.put("abi35", "good", gcc, "00100000_22222222.so");
    // With nullptr no manifest is put beside the module; this is the second of the two rejections
    // in the message.
    const std::string bare = cache_.put("good", nullptr, gcc, "00100000_33333333.so");
    cache_.init();
    ASSERT_EQ(g_overlay_cache_count, 1);
    EXPECT_EQ(std::string(g_overlay_cache[0].path), good);
    EXPECT_EQ(std::string(overlay_loader_last_msg()), "abi preflight: rejected 2 stale DLL(s), kept 1 in " + gcc);
    EXPECT_TRUE(fs::exists(gcc + "/.abi_00000022.ok"));
    // nothing is deleted
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(bare));

    // with the marker present the next run indexes them again; loading
    // refuses them later
    overlay_test_reset();
    cache_.init();
    // The same three files are still on disk. The sweep ran only while the folder had no marker,
    // so foreign and bare now take their places beside good.
    EXPECT_EQ(g_overlay_cache_count, 3);
}

TEST_F(OverlayScan, EmptyCacheAndAnotherBuildsModules)
{
    cache_.init();
    EXPECT_EQ(g_overlay_cache_count, 0);
    EXPECT_EQ(overlay_loader_is_candidate(kFnA), 0);
    // An empty cache is not a mismatch: no message may be left.
    EXPECT_STREQ(overlay_loader_last_msg(), "");

    char tier_dir[1024];
    ASSERT_TRUE(overlay_cache_tier_dir(cache_.root().c_str(), "TEST-001", "tcc", tier_dir, sizeof tier_dir));
    char ours[40], other_config[40];
    overlay_cache_build_name(kConfigHash, ours);
    // A different configuration hash must give a different folder name; the ASSERT_NE in the loop
    // checks that before anything is put there.
    overlay_cache_build_name(0, other_config);
    // modules of another configuration, and of an older code generator with
    // this configuration (the key that was fixed before the build took it)
    for (const std::string& other : {std::string(other_config), std::string("cg18_1bf58ed4_gc0badf00d_f0")}) {
        SCOPED_TRACE(other);
        ASSERT_NE(other, ours);
        cache_.put("good", "good", std::string(tier_dir) + "/" + other, "00100000_11111111.so");
        // A build folder without modules must not be the one named in the message, nor raise it by
        // itself.
        cache_.make_dir(std::string(tier_dir) + "/cg17_empty");
        overlay_test_reset();
        cache_.init();
        EXPECT_EQ(g_overlay_cache_count, 0);
        EXPECT_EQ(overlay_loader_is_candidate(kFnA), 0);
        // the buffer keeps the first 255 characters of the message
        const std::string full = "*** OVERLAY CACHE HASH MISMATCH: this build reads tcc/" + std::string(ours) +
                                 " but shards exist under tcc/" + other +
                                 ". The autocompile is writing to a DIFFERENT codegen/config hash than this runtime "
                                 "reads -> ALL overlays run INTERPRETED (slow). Fix overlay_autocompile_cmd's "
                                 "--deduzoiler/--runtime-include to match THIS build's framework.";
        // Both folder names lie inside the part that is kept, so the cut hides neither: 54
        // characters of text, at most 39 for ours, 28 of text and at most 39 for the other end at
        // 160.
        EXPECT_EQ(std::string(overlay_loader_last_msg()), full.substr(0, 255));
        // Removed so that the next round's message can name only that round's folder.
        fs::remove_all(std::string(tier_dir) + "/" + other);
    }
}

TEST_F(OverlayScan, ManifestOfAnotherSegmentStaysOutOfTheLazyIndex)
{
    const std::string gcc = cache_.build_dir("gcc");
    // The plain gcc folder stands for segment 0x80000000, while the kuseg manifest names segment
    // 0.
    const std::string path = cache_.put("good", "kuseg", gcc, "00100000_11111111.so");
    cache_.init();
    // The module keeps its cache entry; only its manifest is turned down, and so no lazy row is
    // made for it.
    ASSERT_EQ(g_overlay_cache_count, 1);
    EXPECT_EQ(g_overlay_cache[0].manifest_accepted, 0);
    EXPECT_EQ(g_overlay_lazy_count, 0);
    EXPECT_EQ(std::string(overlay_loader_last_msg()),
              "manifest " + OverlayCache::companion(path, ".ranges") +
                  " names segment 0x00000000, its directory 0x80000000 -- left to the interpreter");
}

TEST_F(OverlayScan, FoldersOthersMayWriteAreNotIndexed)
{
    const std::string gcc = cache_.build_dir("gcc");
    cache_.put("good", "good", gcc, "00100000_11111111.so");
    // One extra permission bit on one folder. The cases climb from the build folder through its
    // parent to the cache root, since write access to a folder higher up also lets others replace
    // what lies below it.
    struct Case {
        std::string folder;
        fs::perms extra;
    } cases[] = {
        {gcc, fs::perms::others_write},
        {gcc, fs::perms::group_write},
        {fs::path(gcc).parent_path().string(), fs::perms::others_write}, // the tier's architecture folder
        {cache_.root(), fs::perms::others_write},
    };
    for (const Case& c : cases) {
        overlay_test_reset();
        fs::permissions(c.folder, c.extra, fs::perm_options::add);
        cache_.init();
        EXPECT_EQ(g_overlay_cache_count, 0) << c.folder;
        // A refused folder is not marked as swept either. A marker left here would make a later
        // scan skip the sweep.
        EXPECT_FALSE(fs::exists(gcc + "/.abi_00000022.ok")) << c.folder;
        // The checks above are EXPECT, not ASSERT, so this line runs even after a failure and the
        // bit does not leak into the next case.
        fs::permissions(c.folder, c.extra, fs::perm_options::remove);
    }
    overlay_test_reset();
    cache_.init();
    // The same files are indexed once the bits are gone, which shows that the permissions alone
    // kept them out.
    EXPECT_EQ(g_overlay_cache_count, 1);
}

TEST_F(OverlayScan, InventoryOnStandardError)
{
    const std::string gcc = cache_.build_dir("gcc");
    const std::string resident = cache_.put("good", "good", gcc, "00010000_11111111.so");
    cache_.put("good", "good", gcc, "00100000_22222222.so");
    // The companion file beside the module is what marks it BIOS-resident in the listing; the
    // second module has none.
    OverlayCache::write(OverlayCache::companion(resident, ".resident"), "kelvanite bios resident shard v1\n");
    overlay_test_switch("PSX_OVERLAY_CACHE_INVENTORY", "1");
    testing::internal::CaptureStderr();
    cache_.init();
    const std::string printed = testing::internal::GetCapturedStderr();
    // The whole text is compared, so order, numbering and line ends count. The number in brackets
    // is the index of the cache entry.
    EXPECT_EQ(printed, "overlay cache scan: 2 shared library file(s) indexed [arch=linux-x64]\n"
                       "  [0] 00010000_11111111.so (region=0x00010000, functions=2, BIOS-resident)\n"
                       "  [1] 00100000_22222222.so (region=0x00100000, functions=2)\n");
}

TEST_F(OverlayScan, BiosResidentModulesArePreloaded)
{
    const std::string gcc = cache_.build_dir("gcc");
    const std::string path = cache_.put("good", "good", gcc, "00100000_11111111.so");
    cache_.put("good", "good", gcc, "00200000_22222222.so");
    // The marker line is recognised although another line stands before it.
    OverlayCache::write(OverlayCache::companion(path, ".resident"), "# tag\nkelvanite bios resident shard v1\n");
    cache_.init();
    EXPECT_STREQ(overlay_loader_last_msg(), "preloaded 1 exact-guarded BIOS resident shard(s), 2 candidates");
    // Both candidates come from the one resident module, whose manifest lists two functions. The
    // module at 0x00200000 has no companion and stays unloaded.
    EXPECT_EQ(overlay_candidate_count(), 2);
    EXPECT_EQ(overlay_loaded_count(), 1);
    EXPECT_STREQ(overlay_loaded_path(0), path.c_str());
    // a rescan does not load it twice
    loader_log("%s", "");
    overlay_loader_rescan();
    EXPECT_EQ(overlay_candidate_count(), 2);
    EXPECT_STREQ(overlay_loader_last_msg(), "");
}

TEST_F(OverlayScan, RescanAppendsNewModulesAndKeepsNumbers)
{
    const std::string gcc = cache_.build_dir("gcc");
    // The first module has the higher region base. The one added later would sort before it by
    // name, so the checks below tell appending from sorting: the old entry must keep index 0.
    const std::string first = cache_.put("good", "good", gcc, "00200000_11111111.so");
    overlay_loader_rescan(); // inactive: nothing
    EXPECT_EQ(g_overlay_cache_count, 0);
    cache_.init();
    ASSERT_EQ(g_overlay_cache_count, 1);
    const uint32_t generation = overlay_loader_generation();
    const std::string second = cache_.put("good", "three", gcc, "00100000_22222222.so");

    // While loading is frozen a rescan adds nothing, though the new file is already on disk.
    overlay_loader_set_load_freeze(1);
    overlay_loader_rescan();
    EXPECT_EQ(g_overlay_cache_count, 1);
    overlay_loader_set_load_freeze(0);

    overlay_loader_rescan();
    ASSERT_EQ(g_overlay_cache_count, 2);
    EXPECT_EQ(std::string(g_overlay_cache[0].path), first);
    EXPECT_EQ(std::string(g_overlay_cache[1].path), second);
    EXPECT_EQ(g_overlay_cache[1].manifest_count, 3);
    // Two rows of the first module and three of the second.
    EXPECT_EQ(g_overlay_lazy_count, 5);
    EXPECT_EQ(overlay_loader_is_candidate(kFnC), 1);
    EXPECT_NE(overlay_loader_generation(), generation);

    // a manifest rewritten on disk is read again by the next scan
    OverlayCache::write(OverlayCache::companion(second, ".ranges"), fixture_text("good.ranges"));
    overlay_loader_rescan();
    EXPECT_EQ(g_overlay_cache[1].manifest_count, 2);
    EXPECT_EQ(overlay_loader_is_candidate(kFnC), 0);
}

TEST_F(OverlayScan, CachedCrcMatchesLiveRam)
{
    const std::string gcc = cache_.build_dir("gcc");
    cache_.put("good", "good", gcc, "00100000_11111111.so");
    cache_.init();
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x11111111u), 1);
    // Region base and identity both have to match; this identity is off by one, and the next call
    // has the wrong base.
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x11111112u), 0);
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00200000u, 0x11111111u), 0);
    // The file is untouched, but the code in RAM no longer matches it, so the answer turns to 0.
    psx_write_word(kFnB + 4, 0); // fn_b's JR gone
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x11111111u), 0);
    overlay_guest_load();
    // The word is written back onto itself, which leaves the code as overlay_guest_load put it;
    // only the write itself matters.
    psx_write_word(kFnB, psx_read_word(kFnB)); // the page's generation moves on
    EXPECT_EQ(overlay_loader_has_cached_crc(0x00100000u, 0x11111111u), 1);
}

TEST_F(OverlayScan, WarmUpQueuesSmallBootTextModulesOnly)
{
    const std::string gcc = cache_.build_dir("gcc");
    cache_.put("good", "good", gcc, "00010000_11111111.so");
    // Put without a manifest, because its own one with nine functions is written below.
    const std::string big = cache_.put("good", nullptr, gcc, "00010000_22222222.so");
    cache_.put("good", "good", gcc, "00100000_33333333.so");
    std::string nine;
    for (uint32_t i = 0; i < 9; ++i) {
        char rec[64];
        // Function i starts at 0x80100000 + i * 0x10, so the last of the nine is at 0x80100080.
        // Each pair of lines takes 27 characters, well within rec.
        snprintf(rec, sizeof rec, "F %08X 0\nR %08X 10\n", 0x80100000u + i * 0x10u, 0x80100000u + i * 0x10u);
        nine += rec;
    }
    OverlayCache::write(OverlayCache::companion(big, ".ranges"), nine);
    overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", nullptr);
    // The counter is global and may not be zero here, so the test checks its growth by one.
    const int32_t pending = g_overlay_image_warm_pending.load();
    cache_.init();
    ASSERT_EQ(g_overlay_cache_count, 3);
    EXPECT_EQ(g_overlay_cache[1].manifest_count, 9);
    // the thread waits before it maps anything
    EXPECT_EQ(g_overlay_warm[0].state.load(), OVERLAY_WARM_QUEUED);
    EXPECT_EQ(g_overlay_warm[1].state.load(), OVERLAY_WARM_IDLE);
    EXPECT_EQ(g_overlay_warm[2].state.load(), OVERLAY_WARM_IDLE);
    EXPECT_EQ(g_overlay_image_warm_pending.load(), pending + 1);
    // whoever takes the module first cancels a slot still queued
    overlay_warm_release(0);
    EXPECT_EQ(g_overlay_warm[0].state.load(), OVERLAY_WARM_CANCELLED);
}

TEST_F(OverlayScan, GameIdentifierIsSanitisedInPaths)
{
    char tier_dir[1024];
    ASSERT_TRUE(overlay_cache_tier_dir(cache_.root().c_str(), "../x", "gcc", tier_dir, sizeof tier_dir));
    char build[40];
    overlay_cache_build_name(kConfigHash, build);
    const std::string dir = std::string(tier_dir) + "/" + build;
    cache_.put("good", "good", dir, "00100000_11111111.so");
    // Each of the three characters in "../" becomes an underscore, so the identifier stays one
    // folder name and cannot climb out of the root. That folder sits two levels above tier_dir's
    // last part.
    EXPECT_EQ(leaf(fs::path(tier_dir).parent_path().parent_path().string()), "___x");
    // The scan gets the raw identifier and must arrive at the same folder as
    // overlay_cache_tier_dir did.
    cache_.init("../x");
    ASSERT_EQ(g_overlay_cache_count, 1);
    EXPECT_EQ(std::string(g_overlay_cache[0].path), dir + "/00100000_11111111.so");
}

} // namespace
