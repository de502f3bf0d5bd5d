// Loading modules: each refusal of the contract with its message and
// nothing registered, candidates of a good module with their fields, chain
// order by tier, duplicate pairs, validation against live RAM, capacity
// shortfalls, and modules outside the cache or writable by others.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "overlay_support.h"
#include "psx_memory.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "platform/psx_modules.h"

namespace fs = std::filesystem;

namespace {

// Some loader messages join their halves with this UTF-8 dash and others with two ASCII hyphens.
// The expected texts below must keep the form each message uses, because they are compared byte
// for byte.
const char kDash[] = "\xE2\x80\x94";

// The loader keeps its tables, counters and last message in process-wide state, so the exact
// counts in these tests hold only because the state is reset before and after each one.
class OverlayLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", "0");
        overlay_test_reset();
        gcc_ = cache_.build_dir("gcc");
        cache_.init(); // an empty cache: modules below are put in afterwards
    }
    void TearDown() override
    {
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", nullptr);
        overlay_test_reset();
    }
    // Module and manifest are chosen separately, so a test can pair files that do not belong
    // together; a null manifest name leaves the module without one. The result is the path to pass
    // to load_one_dll_impl. Nothing is loaded or indexed here.
    std::string put(const char* module, const char* ranges, const char* name = "00100000_11111111.so")
    {
        return cache_.put(module, ranges, gcc_, name);
    }
    // Holds the latest message only, so it must be read before the next loader call that logs.
    std::string msg() const { return overlay_loader_last_msg(); }
    // The loader keeps only what its buffer holds; long cache paths (a deep
    // TMPDIR) cut the message there.
    static std::string fit(const std::string& text) { return text.substr(0, OVERLAY_LOADER_MSG_SIZE - 1); }
    OverlayCache cache_;
    // Modules put here get tier 2 and are expected to name segment 0x80000000.
    std::string gcc_;
};

TEST_F(OverlayLoad, GoodModuleBecomesCandidates)
{
    const std::string path = put("good", "good");
    // The result is the number of candidates registered; a refusal gives 0 and a duplicate pair
    // -1.
    ASSERT_EQ(load_one_dll_impl(path.c_str(), nullptr), 2);
    // func_80100100 has no record; func_1A000 and func_00000000 are no names
    EXPECT_EQ(msg(), fit("loaded " + path + " -> 2 candidates (1 no-manifest)"));
    ASSERT_EQ(overlay_candidate_count(), 2);
    EXPECT_EQ(overlay_owner_count(), 1);
    EXPECT_EQ(overlay_loaded_count(), 1);
    EXPECT_EQ(overlay_path_loaded(path.c_str()), 1);
    EXPECT_EQ(g_overlay_stats.valid, 2);

    // The index is keyed by physical address, so the mask drops the segment bits: 0x80100000
    // becomes 0x00100000. overlay_loader_is_candidate below takes the unmasked address instead.
    const overlay_candidate* a = overlay_candidate_at(overlay_exact_first(kFnA & 0x1FFFFFFFu));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->physical, 0x00100000u);
    EXPECT_EQ(a->segment, 0x80000000u);
    EXPECT_EQ(a->state, OVERLAY_CAND_VALID);
    EXPECT_EQ(a->count, 1u);
    EXPECT_EQ(a->start[0], 0x00100000u);
    EXPECT_EQ(a->length[0], 16u);
    EXPECT_EQ(a->tier, 2);
    EXPECT_EQ(a->next, -1);
    EXPECT_EQ(overlay_loader_is_candidate(kFnA), 1);
    // Page 0x100 is physical 0x00100000 divided by 0x1000. With no buffer and a capacity of 0 the
    // call just counts, and both candidates lie on that page.
    EXPECT_EQ(overlay_range_page_list(0x100, nullptr, 0), 2);

    // the host function is the module's own, and overlay_init got the table
    CPUState cpu{};
    // Register 31 is the MIPS return address and register 2 the result. The fixture function must
    // leave 2 in the latter and return by setting pc to the former.
    cpu.gpr[31] = 0x80010000u;
    a->fn(&cpu);
    EXPECT_EQ(cpu.gpr[2], 2u);
    EXPECT_EQ(cpu.pc, 0x80010000u);
    // Opening a module that is already mapped yields the same instance, so the table read through
    // this second handle is the one overlay_init received from the loader.
    void* again = psx_module_open(path.c_str(), nullptr, 0);
    ASSERT_NE(again, nullptr);
    using table_fn = const overlay_callback_table* (*)();
    auto table = reinterpret_cast<table_fn>(psx_module_symbol(again, "ovl_fixture_table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table(), overlay_loader_callbacks());
    // Gives back only the handle opened here; the loader's own stays open.
    psx_module_close(again);
    // The candidate refers to its module by owner index, and the flush function is found through
    // that. A module without this export is refused, as the no_flush case below shows.
    EXPECT_NE(overlay_owner_flush(a->owner), nullptr);
}

TEST_F(OverlayLoad, ContractRefusalsRegisterNothing)
{
    struct Case {
        const char* module;
        const char* ranges;
        // The text contains the path, which is known only once the files are in place, so each
        // case builds its message on demand. The lambdas must stay free of captures to convert to
        // this plain function pointer.
        std::string (*message)(const std::string& path);
    } cases[] = {
        {"abi33", "good",
         [](const std::string& p) {
             return "ABI/flavor mismatch in " + p + ": dll=0x21 runtime=0x22 " + kDash + " rejecting without pathname deletion";
         }},
        {"no_abi", "good",
         [](const std::string& p) {
             return "ABI/flavor mismatch in " + p + ": dll=0x0 runtime=0x22 " + kDash + " rejecting without pathname deletion";
         }},
        // only the dependency defines overlay_abi
        {"dep_abi", "good",
         [](const std::string& p) {
             return "ABI/flavor mismatch in " + p + ": dll=0x0 runtime=0x22 " + kDash + " rejecting without pathname deletion";
         }},
        {"paired", "good",
         [](const std::string& p) {
             // good with good and paired with paired both load in other tests, so it is the mix
             // that is refused. This case and the next try it in both directions; the one after
             // has a module and a manifest that are both paired, but not with each other.
             return "DLL/manifest pair mismatch in " + p +
                    " -- rejecting without deleting (publication may be in progress)";
         }},
        {"good", "paired",
         [](const std::string& p) {
             return "DLL/manifest pair mismatch in " + p +
                    " -- rejecting without deleting (publication may be in progress)";
         }},
        {"paired_other", "paired",
         [](const std::string& p) {
             return "DLL/manifest pair mismatch in " + p +
                    " -- rejecting without deleting (publication may be in progress)";
         }},
        {"no_init", "good", [](const std::string& p) { return "no overlay_init in " + p; }},
        {"good", "three",
         [](const std::string& p) {
             // The manifest lists one function more than the module exports. The functions that do
             // match must not be registered either.
             return "manifest/export mismatch in " + p + ": missing func_80100040 -- rejecting whole DLL";
         }},
        {"no_flush", "good", [](const std::string& p) { return "no ABI-v11 cycle flush export in " + p; }},
        {"good", nullptr,
         [](const std::string& p) {
             return "no/empty manifest " + OverlayCache::companion(p, ".ranges") + " " + kDash + " DLL left to interpreter";
         }},
        {"kuseg", "kuseg",
         [](const std::string& p) {
             // The pair itself is sound, but it lies in the gcc folder of another segment.
             // KusegModuleInItsFolder loads the same pair from its own folder.
             return "manifest " + OverlayCache::companion(p, ".ranges") +
                    " names segment 0x00000000, not its directory's 0x80000000 -- DLL left to interpreter";
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        char name[32];
        // Every case gets a path of its own, so no file replaces one from an earlier case: the
        // third, with n at 2, becomes 00102000_11111111.so.
        snprintf(name, sizeof name, "%08X_11111111.so", 0x00100000u + (unsigned)n++ * 0x1000u);
        const std::string path = put(c.module, c.ranges, name);
        EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0) << c.module;
        EXPECT_EQ(msg(), fit(c.message(path))) << c.module;
        EXPECT_TRUE(fs::exists(path)) << c.module; // never deleted
    }
    // Checked after the whole loop, so a leftover from any one of the refusals would show up here.
    EXPECT_EQ(overlay_candidate_count(), 0);
    EXPECT_EQ(overlay_owner_count(), 0);
    EXPECT_EQ(overlay_loaded_count(), 0);
}

TEST_F(OverlayLoad, PairedModulesAndTheirDuplicate)
{
    const std::string first = put("paired", "paired", "00100000_11111111.so");
    const std::string second = put("paired", "paired", "00100000_11111111_00000002.so");
    ASSERT_EQ(load_one_dll_impl(first.c_str(), nullptr), 2);
    // The second file has a different name but the same content, so the match is made on the pair
    // and not on the path. -1 tells this outcome apart from a refusal.
    EXPECT_EQ(load_one_dll_impl(second.c_str(), nullptr), -1);
    EXPECT_EQ(msg(), fit("validated duplicate overlay pair in " + second + " -- reusing canonical candidate bundle"));
    EXPECT_EQ(overlay_candidate_count(), 2);
    EXPECT_EQ(g_overlay_stats.pair_aliases, 1u);
    // the duplicate joins the loaded list but takes no owner
    EXPECT_EQ(overlay_loaded_count(), 2);
    EXPECT_EQ(overlay_owner_count(), 1);

    // in a tcc folder the same pair is another tier, so no duplicate
    const std::string tcc = cache_.put("paired", "paired", cache_.build_dir("tcc"), "00100000_11111111.so");
    EXPECT_EQ(load_one_dll_impl(tcc.c_str(), nullptr), 2);
}

TEST_F(OverlayLoad, HigherTierHeadsTheChainWhateverTheOrder)
{
    for (int order = 0; order < 2; ++order) {
        // a cache of its own each time: a module once mapped stays mapped
        overlay_test_reset();
        OverlayCache cache;
        cache.init();
        const std::string gcc = cache.put("good", "good", cache.build_dir("gcc"), "00100000_11111111.so");
        const std::string tcc = cache.put("good", "good", cache.build_dir("tcc"), "00100000_11111111.so");
        const std::string plain = cache.put("good", "good", cache.root(), "00100000_11111111.so");
        // Order 0 loads gcc last, so it must be put in front of what is already there; order 1
        // loads it first, so later modules must be linked in behind it. Both must give tiers 2, 1,
        // 0.
        const std::string paths[3] = {order ? gcc : tcc, plain, order ? tcc : gcc};
        for (const std::string& p : paths) ASSERT_EQ(load_one_dll_impl(p.c_str(), nullptr), 2) << p;
        int32_t c = overlay_exact_first(0x00100000u);
        const uint8_t want[3] = {2, 1, 0};
        for (uint8_t tier : want) {
            ASSERT_GE(c, 0);
            EXPECT_EQ(overlay_candidate_at(c)->tier, tier) << "order " << order;
            c = overlay_candidate_at(c)->next;
        }
        // The chain ends after three entries; candidates for the same address from different tiers
        // stay side by side and do not replace each other.
        EXPECT_EQ(c, -1);
    }
}

TEST_F(OverlayLoad, KusegModuleInItsFolder)
{
    const std::string path = cache_.put("kuseg", "kuseg", cache_.build_dir("gcc", "seg-kuseg"), "00100000_11111111.so");
    ASSERT_EQ(load_one_dll_impl(path.c_str(), nullptr), 2);
    // The lookup address is the same as for a module of segment 0x80000000, since the index
    // ignores the segment; only the candidate's own field tells them apart.
    const overlay_candidate* c = overlay_candidate_at(overlay_exact_first(0x00100000u));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->segment, 0u);
    EXPECT_EQ(c->state, OVERLAY_CAND_VALID);
}

TEST_F(OverlayLoad, ValidationFollowsLiveRam)
{
    const std::string path = put("good", "good");
    ASSERT_EQ(load_one_dll_impl(path.c_str(), nullptr), 2);
    const int32_t a = overlay_exact_first(0x00100000u);
    // Loading has already validated the candidate and its pages have not changed since, so the
    // answer comes without hashing.
    EXPECT_EQ(overlay_candidate_validate(a, 1), 1);
    EXPECT_EQ(g_overlay_stats.gen_fastpath, 1u);
    EXPECT_EQ(g_overlay_stats.rehashes, 0u);

    const uint32_t word = psx_read_word(kFnA);
    // Flipping one bit is enough to make the hash differ. The other candidate shares the page but
    // is not hashed until it is asked for, so the valid count drops from 2 to 1 and not to 0.
    psx_write_word(kFnA, word ^ 1u);
    EXPECT_EQ(overlay_candidate_validate(a, 1), 0);
    EXPECT_EQ(overlay_candidate_at(a)->state, OVERLAY_CAND_STALE);
    EXPECT_EQ(g_overlay_stats.invalidations, 1u);
    EXPECT_EQ(g_overlay_stats.valid, 1);
    EXPECT_EQ(overlay_candidate_validate(a, 1), 0); // unchanged pages: no re-hash
    EXPECT_EQ(g_overlay_stats.rehashes, 1u);

    psx_write_word(kFnA, word); // changed back: one re-hash, valid again
    EXPECT_EQ(overlay_candidate_validate(a, 1), 1);
    EXPECT_EQ(g_overlay_stats.rehashes, 2u);
    EXPECT_EQ(g_overlay_stats.revalidations, 1u);
    EXPECT_EQ(g_overlay_stats.valid, 2);

    // interior entries: inside a range whose start is the entry
    EXPECT_EQ(range_candidate_matches(a, 0x0010000Cu), 1);
    EXPECT_EQ(range_candidate_matches(a, 0x00100010u), 0);
    EXPECT_EQ(range_candidate_matches(a, 0x000FFFFCu), 0);
    const overlay_manifest_entry split = overlay_record(kFnB, {{kFnA, 16}, {kFnB, 16}});
    // Registered directly, without a module; the empty function is never called.
    const int32_t b = overlay_candidate_register(split, [](CPUState*) {}, 0, 0);
    EXPECT_EQ(range_candidate_matches(b, 0x00100024u), 0); // its lowest range starts below its entry

    // after a state load every candidate is hashed again
    overlay_loader_resync_validation_after_restore();
    // RAM has not changed, yet a hash is made. The count rises by one although three candidates
    // are registered, so the work is done as each is validated and not all at once in the resync.
    EXPECT_EQ(overlay_candidate_validate(a, 0), 1);
    EXPECT_EQ(g_overlay_stats.rehashes, 3u);
}

TEST_F(OverlayLoad, JumpAtTheLastWordOfItsRangeStaysStale)
{
    const std::string path = put("good", "jr_last");
    // The candidate is registered and counted although it is not valid. The module has three named
    // functions, so one record leaves two without a manifest entry, where the good manifest leaves
    // one.
    ASSERT_EQ(load_one_dll_impl(path.c_str(), nullptr), 1);
    EXPECT_EQ(msg(), fit("loaded " + path + " -> 1 candidates (2 no-manifest)"));
    const int32_t a = overlay_exact_first(0x00100000u);
    EXPECT_EQ(overlay_candidate_at(a)->state, OVERLAY_CAND_STALE);
    // Nothing was written to RAM, so asking again must not turn it valid.
    EXPECT_EQ(overlay_candidate_validate(a, 1), 0);
    EXPECT_EQ(g_overlay_stats.valid, 0);
}

TEST_F(OverlayLoad, ShortfallSuppressesAnIndexedModule)
{
    const std::string path = put("good", "good");
    // The file was added after init, so only a rescan puts it in the index. The 0 found below is
    // its position there, not a failure.
    overlay_loader_rescan();
    ASSERT_EQ(overlay_cache_find(path.c_str()), 0);
    const overlay_manifest_entry filler = overlay_record(kFnC, {{kFnC, 16}});
    auto fn = [](CPUState*) {};
    // The same record may be registered repeatedly. 32767 copies leave one slot free, while the
    // module needs two.
    for (int i = 0; i < OVERLAY_CAND_CAP - 1; ++i) ASSERT_GE(overlay_candidate_register(filler, fn, 0, 0), 0);

    EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), fit("*** CANDIDATE TABLE SHORTFALL (32768): suppressing " + path +
                         " (2 manifest candidates, 1 slots remain); native coverage is falling back to the interpreter"));
    EXPECT_EQ(g_overlay_cache[0].suppressed, 1);
    // Counts the candidates turned away, not the modules.
    EXPECT_EQ(g_overlay_stats.overflow, 2u);
    // suppressed for good: refused again without a new message
    loader_log("%s", "");
    EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), "");

    // a module outside the index is refused whole at the second check
    const std::string outside = cache_.put("good", "good", cache_.root(), "00100000_22222222.so");
    // This file was added after the rescan, so it has no index entry that could be marked as
    // suppressed.
    EXPECT_EQ(load_one_dll_impl(outside.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), fit("*** CANDIDATE TABLE SHORTFALL (32768): rejecting complete " + outside +
                         " pair (2 manifest candidates); native coverage is falling back to the interpreter"));
    // The last slot is still free: a module that fits only in part must not register its first
    // candidate.
    EXPECT_EQ(overlay_candidate_count(), OVERLAY_CAND_CAP - 1);
}

TEST_F(OverlayLoad, OnlyFilesOfTheUsersOwnCacheAreMapped)
{
    // a sibling folder whose name starts with the root's, and one that
    // differs from it only in case
    const std::string root = cache_.root();
    for (const std::string& other : {root + "2", fs::path(root).parent_path().string() + "/Cache"}) {
        cache_.make_dir(other);
        // Replaces the permissions with owner access alone, so that the refusal can only be due to
        // the location.
        fs::permissions(other, fs::perms::owner_all);
        const std::string path = other + "/00100000_11111111.so";
        fs::copy_file(std::string(PSX_OVL_FIXTURE_DIR) + "/good.so", path);
        OverlayCache::write(OverlayCache::companion(path, ".ranges"), fixture_text("good.ranges"));
        EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0) << path;
        EXPECT_EQ(msg(), fit(path + " lies outside the overlay cache " + root + " -- DLL left to interpreter"));
    }

    // a link inside the cache to a module outside it
    const std::string target = root + "2/00100000_11111111.so";
    const std::string link = gcc_ + "/00100000_11111111.so";
    // The link's own path is inside the cache, so the loader has to judge where it leads. The
    // message still names the link. The target was made in the first pass of the loop above.
    fs::create_symlink(target, link);
    OverlayCache::write(OverlayCache::companion(link, ".ranges"), fixture_text("good.ranges"));
    EXPECT_EQ(load_one_dll_impl(link.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), fit(link + " lies outside the overlay cache " + root + " -- DLL left to interpreter"));
    fs::remove(link);

    // a module file others may write
    const std::string path = put("good", "good", "00200000_11111111.so");
    fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), fit(path + " is not this user's own file or may be written by others -- DLL left to interpreter"));
    // Restored so that the next refusal is caused by the folder alone.
    fs::permissions(path, fs::perms::others_write, fs::perm_options::remove);

    // a folder on the way that others may write
    fs::permissions(gcc_, fs::perms::group_write, fs::perm_options::add);
    // The module file is acceptable again, and the message names the folder in place of the
    // module. Write access for the group is enough to refuse it.
    EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 0);
    EXPECT_EQ(msg(), fit("cache folder " + gcc_ + " is not this user's own or may be written by others -- DLL left to "
                     "interpreter"));
    fs::permissions(gcc_, fs::perms::group_write, fs::perm_options::remove);

    EXPECT_EQ(overlay_candidate_count(), 0);
    // The same path loads once its permissions are restored. Unlike a suppressed module, one
    // refused for its permissions is judged afresh on each attempt.
    EXPECT_EQ(load_one_dll_impl(path.c_str(), nullptr), 2);
}

} // namespace
