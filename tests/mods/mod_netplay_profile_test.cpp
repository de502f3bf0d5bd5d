// Title netplay profiles: registration rules, session values, and the
// content identity and session id against values computed independently
// (Python's hashlib and a hand-written FNV-1a over the same bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mods/psx_netplay_profile.h"

using namespace KelvaniteV4;

namespace {

// The registered profile, the active flag and the aspect are process-wide, so they are reset
// before and after a test. The registry keeps the pointer it is given (psx_mod_netplay_profile
// returns the same address), so a profile must live as long as it is in use. That is why several
// tests make theirs static, and why the loops with a local one reset before they register the
// next.
struct Profiles : ::testing::Test {
    void SetUp() override { mod_netplay_profile_reset_for_tests(); }
    void TearDown() override { mod_netplay_profile_reset_for_tests(); }
};

// The optional pairs are all filled in, so a test can spoil one field and know which rule
// answered. aspect_modes is a bit mask: 6 is bits 1 and 2, so modes 1 and 2 are allowed and mode 0
// is not.
VUDIvoNetplayProfile full()
{
    VUDIvoNetplayProfile p{};
    p.simulation_plugin = "acme.sim";
    p.version = "1.2.0";
    p.rollback_supported = 1;
    p.savestates_supported = 0;
    p.boot_skip = 1;
    p.aspect_modes = 6;
    p.renderer_plugin = "acme.wide";
    p.requires_texture_banks = 1;
    p.settings_package = "acme.settings";
    p.settings_feature = "rules";
    p.renderer_option = "view";
    p.renderer_option_value = "wide";
    return p;
}

TEST_F(Profiles, RegistrationRefusals)
{
    const std::string v63(63, 'v'), v64(64, 'v');
    // Starting from full(), a case changes at most one field. The settings pair and the option
    // pair must be whole or absent: clearing settings_feature leaves settings_package alone and is
    // refused. A null renderer_plugin is valid by itself, but not while a renderer option is set.
    // Aspect 8 is bit 3, above modes 0 to 2.
    struct Case {
        const char* what;
        void (*bend)(VUDIvoNetplayProfile&);
        int want;
    } cases[] = {
        {"whole", [](VUDIvoNetplayProfile&) {}, 1},
        {"no simulation", [](VUDIvoNetplayProfile& p) { p.simulation_plugin = ""; }, 0},
        {"no version", [](VUDIvoNetplayProfile& p) { p.version = nullptr; }, 0},
        {"aspect 8", [](VUDIvoNetplayProfile& p) { p.aspect_modes = 8; }, 0},
        {"empty renderer", [](VUDIvoNetplayProfile& p) { p.renderer_plugin = ""; }, 0},
        {"package alone", [](VUDIvoNetplayProfile& p) { p.settings_feature = nullptr; }, 0},
        {"empty feature", [](VUDIvoNetplayProfile& p) { p.settings_feature = ""; }, 0},
        {"option alone", [](VUDIvoNetplayProfile& p) { p.renderer_option_value = nullptr; }, 0},
        {"option without renderer", [](VUDIvoNetplayProfile& p) { p.renderer_plugin = nullptr; }, 0},
        {"empty option value", [](VUDIvoNetplayProfile& p) { p.renderer_option_value = ""; }, 0},
    };
    for (const Case& c : cases) {
        // Without the reset a later case would be refused because an earlier profile is still
        // registered, whatever its own fields say.
        mod_netplay_profile_reset_for_tests();
        VUDIvoNetplayProfile p = full();
        c.bend(p);
        EXPECT_EQ(psx_mod_register_netplay_profile(&p), c.want) << c.what;
        EXPECT_EQ(psx_mod_netplay_profile() != nullptr, c.want == 1) << c.what;
    }
    for (auto [version, want] : {std::pair{v63.c_str(), 1}, std::pair{v64.c_str(), 0}}) {
        mod_netplay_profile_reset_for_tests();
        VUDIvoNetplayProfile p = full();
        p.version = version;
        EXPECT_EQ(psx_mod_register_netplay_profile(&p), want) << std::strlen(version);
    }
    EXPECT_EQ(psx_mod_register_netplay_profile(nullptr), 0);
}

TEST_F(Profiles, OneProfilePerProcessAndItsInitialAspect)
{
    // The two have equal contents but different addresses. Registering first again is accepted
    // while second is refused, so the check goes by pointer and not by content.
    static VUDIvoNetplayProfile first = full(), second = full();
    ASSERT_EQ(psx_mod_register_netplay_profile(&first), 1);
    EXPECT_EQ(psx_mod_register_netplay_profile(&second), 0);
    EXPECT_EQ(psx_mod_register_netplay_profile(&first), 1);
    EXPECT_EQ(psx_mod_netplay_profile(), &first);
    // The initial aspect is the lowest mode in the mask: 6 has bits 1 and 2 and gives 1, 4 gives
    // 2, 5 has bits 0 and 2 and gives 0. An empty mask gives 0 as well.
    for (auto [modes, aspect] : {std::pair{6u, 1}, {4u, 2}, {5u, 0}, {0u, 0}}) {
        mod_netplay_profile_reset_for_tests();
        VUDIvoNetplayProfile p = full();
        p.aspect_modes = modes;
        ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
        EXPECT_EQ(psx_mod_netplay_aspect(), aspect) << modes;
    }
}

TEST_F(Profiles, AnswersWithoutAndWithAProfile)
{
    EXPECT_STREQ(psx_mod_netplay_version("fallback"), "fallback");
    EXPECT_EQ(psx_mod_netplay_rollback_supported(), 1);
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(2), 1);
    EXPECT_EQ(psx_mod_netplay_set_aspect(1), 0);
    psx_mod_netplay_set_active(1);
    EXPECT_EQ(psx_mod_netplay_is_active(), 0) << "active needs a profile";
    EXPECT_EQ(psx_mod_netplay_session_id(77), 77u);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(64, 'a').c_str()), 0);
    // Room for 64 hex digits and the terminator. It starts as "x" so that the empty result below
    // is shown to be written. Without a profile a base of 64 hex digits is handed back in lower
    // case, not hashed.
    char out[65] = "x";
    EXPECT_EQ(psx_mod_netplay_content_identity(nullptr, out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(psx_mod_netplay_content_identity(("DEADBEEF" + std::string(56, 'A')).c_str(), out), 1);
    EXPECT_EQ(std::string(out), "deadbeef" + std::string(56, 'a'));
    EXPECT_EQ(psx_mod_netplay_content_identity("abc", out), 0);
    EXPECT_EQ(psx_mod_netplay_content_identity((std::string(63, 'a') + "g").c_str(), out), 0);

    static uint32_t calls = 0;
    static VUDIvoNetplayProfile p = full();
    // The lambda has to turn into a plain function pointer, so it captures nothing and its counter
    // is static. The first digest read after activation is 1001, which shows that the read before
    // it returned 0 without calling the function.
    p.state_digest = [] { return ++calls + 1000u; };
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    EXPECT_STREQ(psx_mod_netplay_version("fallback"), "1.2.0");
    EXPECT_EQ(psx_mod_netplay_savestates_supported(), 1) << "not active yet";
    EXPECT_EQ(psx_mod_netplay_state_digest(), 0u);
    psx_mod_netplay_set_active(1);
    EXPECT_EQ(psx_mod_netplay_savestates_supported(), 0);
    EXPECT_EQ(psx_mod_netplay_state_digest(), 1001u);
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(2), 0);
    EXPECT_EQ(psx_mod_netplay_renderer_allowed(1), 1);
    EXPECT_EQ(psx_mod_netplay_set_aspect(0), 0) << "mode 0 not allowed by 6";
    EXPECT_EQ(psx_mod_netplay_set_aspect(3), 0);
    EXPECT_EQ(psx_mod_netplay_aspect(), 1);
    EXPECT_EQ(psx_mod_netplay_set_aspect(2), 1);
    EXPECT_EQ(psx_mod_netplay_aspect(), 2);
    mod_netplay_profile_clear_session();
    EXPECT_EQ(psx_mod_netplay_is_active(), 0);
}

TEST_F(Profiles, OptionsIdentityRules)
{
    static VUDIvoNetplayProfile p = full();
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(63, 'A').c_str()), 0);
    EXPECT_EQ(psx_mod_netplay_set_options_identity((std::string(63, 'A') + "G").c_str()), 0);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(nullptr), 0);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(("AB" + std::string(62, 'C')).c_str()), 1);
    char upper[65], lower[65];
    ASSERT_EQ(psx_mod_netplay_content_identity(nullptr, upper), 1);
    ASSERT_EQ(psx_mod_netplay_set_options_identity(("ab" + std::string(62, 'c')).c_str()), 1);
    ASSERT_EQ(psx_mod_netplay_content_identity(nullptr, lower), 1);
    EXPECT_STREQ(upper, lower) << "stored in lower case";
    // An empty string is a valid argument, unlike null. It replaces the stored options identity,
    // so the content identity changes.
    EXPECT_EQ(psx_mod_netplay_set_options_identity(""), 1);
    ASSERT_EQ(psx_mod_netplay_content_identity(nullptr, lower), 1);
    EXPECT_STRNE(upper, lower);

    mod_netplay_profile_reset_for_tests();
    static VUDIvoNetplayProfile bare = full();
    // Both pairs go together, since half a pair would not register. The 64 digits passed below are
    // well formed, so the refusal comes from the absent settings package.
    bare.settings_package = bare.settings_feature = bare.renderer_option = bare.renderer_option_value = nullptr;
    ASSERT_EQ(psx_mod_register_netplay_profile(&bare), 1);
    EXPECT_EQ(psx_mod_netplay_set_options_identity(std::string(64, 'a').c_str()), 0) << "no settings package";
}

// Digests computed with Python's hashlib over the bytes the identity is
// made of; the session ids with FNV-1a done by hand in Python.
TEST_F(Profiles, IdentitiesMatchIndependentValues)
{
    static VUDIvoNetplayProfile a = full();
    ASSERT_EQ(psx_mod_register_netplay_profile(&a), 1);
    std::string ab, base;
    for (int i = 0; i < 32; ++i)
        ab += "AB";
    for (int i = 0; i < 8; ++i)
        base += "DEADBEEF";
    // This has to come before the content identity is asked for, because the options identity is
    // part of what is hashed.
    ASSERT_EQ(psx_mod_netplay_set_options_identity(ab.c_str()), 1);
    char out[65];
    ASSERT_EQ(psx_mod_netplay_content_identity(base.c_str(), out), 1);
    EXPECT_STREQ(out, "30f46061a4da444a9553050da83c0a1111211fd47c5792c3a0720a3d5e824c14");
    EXPECT_EQ(psx_mod_netplay_session_id(0x12345678u), 0xd4721301u);

    mod_netplay_profile_reset_for_tests();
    // Zeroed, so the optional pairs are null and aspect_modes is 0. A simulation plug-in and a
    // version are enough to register.
    static VUDIvoNetplayProfile b{};
    b.simulation_plugin = "b.sim";
    b.version = "v1";
    ASSERT_EQ(psx_mod_register_netplay_profile(&b), 1);
    ASSERT_EQ(psx_mod_netplay_content_identity(nullptr, out), 1);
    EXPECT_STREQ(out, "01a5edb7b1c015a25b847090a81420960c2a9088cafacf4df08a753545e1e445");
    EXPECT_EQ(psx_mod_netplay_session_id(0x12345678u), 0x867e1010u) << "no aspect modes: version only";
}

} // namespace
