// The plug-in registry: callback slots that keep their first callback,
// the address rules of each hook kind, what counts as registered, and the
// audit of registered ids against manifests under fixture folders.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_tree.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolver_registry.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

namespace {

// The counters are process-wide and the callbacks take no argument, so a count is the only trace
// of which callback ran. SetUp zeroes them before each fixture test. Keeping cb_a and cb_b apart
// lets a test see that a refused second registration did not replace the first.
int g_calls_a = 0, g_calls_b = 0, g_resets = 0;
void cb_a() { g_calls_a++; }
void cb_b() { g_calls_b++; }
void cb_reset() { g_resets++; }
// The hook stubs below are never run by these tests. Each has the signature its registration
// function takes, and filter_cb, insn_cb and mem_cb are also compared by address to see which slot
// a hook landed in.
void entry_cb(CPUState*, uint32_t) {}
int32_t filter_cb(CPUState*, uint32_t) { return 1; }
void insn_cb(CPUState*, uint32_t) {}
uint32_t mem_cb(const CPUState*, uint32_t, uint32_t, uint32_t a) { return a; }

struct ModPluginRegistry : ::testing::Test {
    // The registry outlives a test, so it is emptied on both sides: before, so sizes and counts
    // start from nothing, and after, so these ids do not reach other suites.
    void SetUp() override
    {
        mod_clear_plugins_for_tests();
        g_calls_a = g_calls_b = g_resets = 0;
    }
    void TearDown() override { mod_clear_plugins_for_tests(); }
};

TEST_F(ModPluginRegistry, ACallbackSlotKeepsItsFirstCallbackAndRefusalsCreateNothing)
{
    EXPECT_EQ(psx_mod_register_activation_plugin("p.one", cb_a), 1);
    // A refused registration returns 0, and the invocation that follows shows that the slot still
    // runs cb_a and not the later cb_b.
    EXPECT_EQ(psx_mod_register_activation_plugin("p.one", cb_b), 0);
    mod_invoke_activation_plugin("p.one");
    EXPECT_EQ(g_calls_a, 1);
    EXPECT_EQ(g_calls_b, 0);
    // another kind for the same id joins it
    EXPECT_EQ(psx_mod_register_session_reset_plugin("p.one", cb_reset), 1);
    // Adding a second kind has to extend the existing entry. If it built a fresh one, the
    // activation pointer would be lost here.
    EXPECT_EQ(registered_plugins().at("p.one").activation, cb_a);

    // Null id, malformed id and null callback are refused in turn, then an unknown id is invoked
    // and looked up. None of them may leave a row behind, which the size of 1 below confirms:
    // p.one is the sole entry.
    EXPECT_EQ(psx_mod_register_activation_plugin(nullptr, cb_a), 0);
    EXPECT_EQ(psx_mod_register_vblank_plugin("Bad Id", cb_a), 0);
    EXPECT_EQ(psx_mod_register_savestate_plugin("p.two", nullptr), 0);
    mod_invoke_vblank_plugin("p.none");
    EXPECT_EQ(mod_pcm_callback("p.none"), nullptr);
    EXPECT_EQ(registered_plugins().size(), 1u);

    // A second plug-in with a reset callback makes the session reset run cb_reset once for a.first
    // and once for p.one, giving 2.
    EXPECT_EQ(psx_mod_register_session_reset_plugin("a.first", cb_reset), 1);
    mod_reset_plugin_sessions();
    EXPECT_EQ(g_resets, 2);
}

// Each row depends on the rows accepted before it, so moving one can change the expected result of
// another. The callbacks are the same throughout, which leaves kind, id, address and word to
// decide.
TEST_F(ModPluginRegistry, HookRules)
{
    enum Kind { guest, entry, filter, insn, mem };
    struct Case {
        Kind kind;
        const char* id;
        uint32_t address;
        uint32_t word;
        bool accepted;
    };
    // Both are real MIPS words: lw v0,0(a0) reads memory, while addiu v0,v0,1 does not and is
    // refused for a memory hook. Segment bits do not separate addresses: 0x8F000000 and 0xAF000000
    // both give 0x0F000000 under the mask 0x1FFFFFFF. For instruction hooks 0x007FFFFC is the last
    // word accepted, and 0x00800000 is already out of range.
    const uint32_t lw = 0x8C820000u, addiu = 0x24420001u;
    // applied in order against one registry
    const Case cases[] = {
        {guest, "p.g", 0x8F000000u, 0, true},
        {guest, "p.other", 0xAF000000u, 0, false}, // same physical address, any plug-in
        {guest, "p.g", 0x0F000002u, 0, false},
        {guest, "p.g", 0x00100000u, 0, false},
        {guest, "p.g", 0xC0000000u, 0, false},
        {guest, "p.g", 0x8FFFFFFCu, 0, true},
        {entry, "p.e", 0x80010000u, 0, true},
        {filter, "p.e", 0xA0010000u, 0, false}, // same physical address, same plug-in
        {filter, "p.f", 0xA0010000u, 0, true},
        {entry, "p.e", 0, 0, false},
        {entry, "p.e", 0x80010002u, 0, true}, // no alignment rule
        {insn, "p.i", 0x007FFFFCu, lw, true},
        {insn, "p.i", 0x00800000u, lw, false},
        {insn, "p.i", 0x00001002u, lw, false},
        {insn, "p.i", 0xC0001000u, lw, false},
        {mem, "p.m", 0x80002000u, addiu, false},
        {mem, "Bad Id", 0x80002000u, addiu, false},
        {mem, "p.m", 0x80002000u, lw, true},
        {mem, "p.m", 0x00002000u, lw, false},         // same word again
        {mem, "p.m", 0x80002000u, lw | 1u, true},     // another word
        {mem, "p.m", 0x80002000u, 0xE8000000u, true}, // SWC2
        {insn, "p.m", 0x00002000u, lw, false},
        {insn, "p.m", 0x00003000u, lw, true},
        {mem, "p.m", 0x80003000u, lw, true},
    };
    // Order matters between the two instruction-level kinds. An insn hook is refused where a mem
    // hook already holds the same address and word (0x2000), but a mem hook is accepted after an
    // insn hook (0x3000).
    for (const Case& c : cases) {
        bool got = false;
        switch (c.kind) {
        case guest: got = mod_register_guest_function_plugin(c.id, c.address, entry_cb); break;
        case entry: got = mod_register_function_entry_plugin(c.id, c.address, entry_cb); break;
        case filter: got = mod_register_function_filter_plugin(c.id, c.address, filter_cb); break;
        case insn: got = mod_register_instruction_plugin(c.id, c.address, c.word, insn_cb); break;
        case mem: got = mod_register_memory_address_plugin(c.id, c.address, c.word, mem_cb); break;
        }
        // The kind prints as its enum number, and std::hex then applies to the address and the
        // word, so a failing row can be found in the table.
        EXPECT_EQ(got, c.accepted) << c.kind << " " << c.id << " " << std::hex << c.address << " " << c.word;
    }
    // The two accepted p.g rows are the two ends, 0x8F000000 and 0x8FFFFFFC. Guest functions are
    // stored by physical address, so the first reads back as 0x0F000000.
    const auto guests = mod_guest_functions("p.g");
    ASSERT_EQ(guests.size(), 2u);
    EXPECT_EQ(guests[0].address, 0x0F000000u);
    const auto entries = mod_function_entry_hooks("p.e");
    // The entries are 0x80010000 and 0x80010002. The filter refused for p.e must not show up among
    // them.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].address, 0x80010000u); // kept as registered
    // Filters come back through the same list as entry hooks and are told apart by the member that
    // is set.
    EXPECT_EQ(mod_function_entry_hooks("p.f")[0].filter, filter_cb);
    const auto hooks = mod_instruction_hooks("p.m");
    // Five rows were accepted for p.m: three mem hooks at 0x2000 with different words, then insn
    // and mem at 0x3000. They keep registration order, so index 3 is the insn hook and index 4 the
    // mem hook.
    ASSERT_EQ(hooks.size(), 5u);
    EXPECT_EQ(hooks[0].address, 0x00002000u);
    EXPECT_EQ(hooks[3].instruction, insn_cb);
    EXPECT_EQ(hooks[4].memory_address, mem_cb);
    EXPECT_FALSE(registered_plugins().count("Bad Id"));
}

// A marker takes the id, so a second one is refused and the id counts as registered, yet the id
// list stays empty. The audit test relies on this when it expects no complaint about p.marker.
TEST_F(ModPluginRegistry, AnOverrideMarkerRegistersButIsNotListed)
{
    EXPECT_TRUE(mod_register_function_override_marker("p.over"));
    EXPECT_FALSE(mod_register_function_override_marker("p.over"));
    EXPECT_TRUE(mod_plugin_registered("p.over"));
    EXPECT_FALSE(mod_plugin_registered("p.none"));
    EXPECT_TRUE(mod_registered_plugin_ids().empty());
    // Asking about an unknown id must not insert it, as a lookup with operator[] on a map would.
    EXPECT_FALSE(registered_plugins().count("p.none"));
}

// This test runs without the fixture, because resolvers and preparers live in registries of their
// own that mod_clear_plugins_for_tests is not called on here.
TEST(ModResolverRegistry, EntriesAreNeverReplaced)
{
    // The lambda is never called. It has to match the resolver signature so that it can be stored.
    auto ok = [](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                 std::vector<ModResolution::Write>&, std::vector<std::string>&) { return true; };
    mod_clear_builtin_resolvers_for_tests();
    EXPECT_TRUE(mod_register_builtin_resolver("r.one", ok));
    EXPECT_FALSE(mod_register_builtin_resolver("r.one", ok));
    EXPECT_FALSE(mod_register_builtin_resolver("R", ok));
    EXPECT_FALSE(mod_register_builtin_resolver("r.two", nullptr));
    // Resolvers are cleared again so that r.one does not stay behind. The preparers below get no
    // such clearing, hence their long, test-specific ids.
    mod_clear_builtin_resolvers_for_tests();
    auto prep = [](const ModPrepareContext&, std::map<std::string, fs::path>&, std::string&) { return true; };
    EXPECT_TRUE(mod_register_media_preparer("registry.test.prep", prep, nullptr));
    // An existing preparer cannot be completed later either: the second call adds a function in
    // the last place, which was null, and is still refused.
    EXPECT_FALSE(mod_register_media_preparer("registry.test.prep", prep, prep));
    // The first function is required, while the last may be null, as the accepted call above
    // shows.
    EXPECT_FALSE(mod_register_media_preparer("registry.test.none", nullptr, prep));
}

TEST_F(ModPluginRegistry, AuditListsRegisteredIdsNoManifestDeclares)
{
    psxtest::TempDir dir{"modaudit"};
    const std::string plugin = "[[plugin]]\nfeature = \"f\"\nid = \"p.declared\"\n";
    // The one valid manifest declares p.declared. Beside it lie a file whose name merely starts
    // with manifest.toml, a manifest that fails to read, and a plain file that will be passed as a
    // folder.
    modtree::write_text(dir.path() / "one" / "a" / "manifest.toml",
                        modtree::manifest("a", "1.0.0", modtree::feature("f") + plugin));
    modtree::write_text(dir.path() / "one" / "a" / "notes" / "manifest.toml.txt", "ignored");
    modtree::write_text(dir.path() / "two" / "b" / "manifest.toml", "format_version = 1\nid = \"B\"\n");
    modtree::write_text(dir.path() / "file", "x");

    // One id of each sort: declared in a manifest, declared nowhere, and a marker.
    EXPECT_EQ(psx_mod_register_activation_plugin("p.declared", cb_a), 1);
    EXPECT_EQ(psx_mod_register_vblank_plugin("p.loose", cb_a), 1);
    EXPECT_TRUE(mod_register_function_override_marker("p.marker"));

    const ModPluginAudit none = mod_audit_registered_plugins({});
    EXPECT_EQ(none.manifest_count, 0u);
    EXPECT_TRUE(none.manifest_errors.empty());

    const ModPluginAudit audit =
        mod_audit_registered_plugins({dir.path() / "one", dir.path() / "two", dir.path() / "file"});
    // The unreadable manifest adds an error and not a count, and manifest.toml.txt adds neither.
    EXPECT_EQ(audit.manifest_count, 1u);
    EXPECT_EQ(audit.declared_ids, std::vector<std::string>{"p.declared"});
    // p.marker is not reported although no manifest declares it.
    EXPECT_EQ(audit.undeclared_ids, std::vector<std::string>{"p.loose"});
    // This must stop the test on a wrong size, since both elements are indexed below. The errors
    // follow the order of the folders passed in: two, then file.
    ASSERT_EQ(audit.manifest_errors.size(), 2u);
    // The path is expected twice in a row at the very start of the message; rfind with position 0
    // matches at the beginning or not at all.
    const std::string broken = (dir.path() / "two" / "b" / "manifest.toml").string();
    // the reader's text starts with the path too
    EXPECT_EQ(audit.manifest_errors[0].rfind(broken + ": " + broken + ": ", 0), 0u) << audit.manifest_errors[0];
    EXPECT_EQ(audit.manifest_errors[1], (dir.path() / "file").string() + ": not a directory");
}

} // namespace
