// The title netplay profile registry, its session values and identities.
#include "mods/psx_netplay_profile.h"

#include <cstring>
#include <string>

#include "core/psx_sha256.h"

namespace {

// Keeps one title netplay profile for the whole process and answers questions about it through C
// functions. Registration comes first, because the active flag, the aspect and a non-empty options
// identity are refused or ignored without a profile. The session values then feed two results: a
// 32-bit session id from the version and aspect, and a 64-digit content identity that also covers
// the plug-ins and the settings. With no profile registered, the queries fall back to permissive
// defaults or hand back the caller's own value.
struct ProfileState {
    const VUDIvoNetplayProfile* profile = nullptr;
    int32_t active = 0;
    int32_t aspect = 0;
    char options_identity[65] = {};
};

ProfileState& state()
{
    // Being local to the function, the object is built on first use, so a registration made during
    // another file's static initialisation still finds it ready.
    static ProfileState s;
    return s;
}

bool given(const char* s) { return s != nullptr; }
bool empty(const char* s) { return !s || !*s; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'F') ? char(c - 'A' + 'a') : c; }

bool acceptable(const VUDIvoNetplayProfile* p)
{
    // The simulation plug-in and the version are the two required texts. A version of 63
    // characters passes and one of 64 is refused.
    if (!p || empty(p->simulation_plugin) || empty(p->version) || std::strlen(p->version) > 63)
        return false;
    // Aspect modes are a bit mask for modes 0 to 2, so 7 allows all three and 0 means the profile
    // declares none.
    if (p->aspect_modes > 7)
        return false;
    if (given(p->renderer_plugin) && !*p->renderer_plugin)
        return false;
    // Package and feature come as a pair, as do the renderer option and its value. Later code
    // tests one pointer of a pair and then uses the other.
    if (given(p->settings_package) != given(p->settings_feature))
        return false;
    if (given(p->settings_package) && (!*p->settings_package || !*p->settings_feature))
        return false;
    if (given(p->renderer_option) != given(p->renderer_option_value))
        return false;
    // A renderer option is a setting that switches a plug-in on, so it needs both a settings
    // package to live in and a renderer plug-in to switch.
    if (given(p->renderer_option) && (!*p->renderer_option || !given(p->settings_package) ||
                                      !given(p->renderer_plugin) || !*p->renderer_option_value))
        return false;
    return true;
}

void feed_text(PsxSha256Ctx* ctx, const char* text)
{
    const char* t = text ? text : "";
    // The terminating zero is hashed too, so "ab" then "c" gives other bytes than "a" then "bc". A
    // null text counts as empty.
    psx_sha256_update(ctx, t, std::strlen(t) + 1);
}

} // namespace

namespace KelvaniteV4 {
void mod_netplay_profile_reset_for_tests() { state() = ProfileState(); }
void mod_netplay_profile_clear_session()
{
    // The profile and the chosen aspect stay; only the active flag and the options identity belong
    // to the session.
    state().active = 0;
    state().options_identity[0] = 0;
}
} // namespace KelvaniteV4

extern "C" {

int psx_mod_register_netplay_profile(const VUDIvoNetplayProfile* p)
{
    if (!acceptable(p))
        return 0;
    ProfileState& s = state();
    // The first profile wins. Registering the same pointer again succeeds without touching the
    // aspect, while a different pointer is refused even if its contents are equal.
    if (s.profile)
        return s.profile == p ? 1 : 0;
    s.profile = p;
    // The starting aspect is the lowest mode allowed. With aspect_modes 6, bit 0 is clear and bit
    // 1 is set, so the aspect starts at 1.
    if (p->aspect_modes == 0 || (p->aspect_modes & 1))
        s.aspect = 0;
    else if (p->aspect_modes & 2)
        s.aspect = 1;
    else
        s.aspect = 2;
    return 1;
}

const VUDIvoNetplayProfile* psx_mod_netplay_profile(void) { return state().profile; }

const char* psx_mod_netplay_version(const char* fallback)
{
    return state().profile ? state().profile->version : fallback;
}

int psx_mod_netplay_rollback_supported(void)
{
    const VUDIvoNetplayProfile* p = state().profile;
    return !p || p->rollback_supported ? 1 : 0;
}

int psx_mod_netplay_savestates_supported(void)
{
    const ProfileState& s = state();
    // Savestates are refused only while a session is active, unlike the rollback answer above,
    // which depends on the profile alone.
    return (s.active && s.profile && !s.profile->savestates_supported) ? 0 : 1;
}

void psx_mod_netplay_set_active(int active) { state().active = (active && state().profile) ? 1 : 0; }
int psx_mod_netplay_is_active(void) { return state().active; }

uint32_t psx_mod_netplay_session_id(uint32_t base)
{
    const VUDIvoNetplayProfile* p = state().profile;
    if (!p)
        return base;
    // An FNV-1a hash of the version, extended by the aspect when the profile declares modes, is
    // mixed into the base by XOR. Two versions or aspects therefore normally give different
    // session ids for the same base.
    uint32_t h = 0x811C9DC5u;
    for (const char* c = p->version; *c; ++c)
        h = (h ^ uint8_t(*c)) * 0x01000193u;
    if (p->aspect_modes)
        h = (h ^ uint32_t(state().aspect)) * 0x01000193u;
    return base ^ h;
}

int psx_mod_netplay_set_options_identity(const char* text)
{
    if (!text)
        return 0;
    ProfileState& s = state();
    if (!*text) {
        s.options_identity[0] = 0;
        return 1;
    }
    if (std::strlen(text) != 64 || !s.profile || !s.profile->settings_package)
        return 0;
    // The whole text is checked before a digit is stored, so a refused identity leaves the
    // previous one intact.
    for (size_t i = 0; i < 64; ++i)
        if (!is_hex(text[i]))
            return 0;
    for (size_t i = 0; i < 64; ++i)
        s.options_identity[i] = lower(text[i]);
    s.options_identity[64] = 0;
    return 1;
}

int psx_mod_netplay_content_identity(const char* base, char* out)
{
    if (!out)
        return 0;
    const char* b = base ? base : "";
    const size_t n = std::strlen(b);
    // The base is either absent or a full 64-digit hash. Folding it to lower case makes both
    // spellings of one hash give the same identity.
    if (n != 0 && n != 64)
        return 0;
    char folded[65];
    for (size_t i = 0; i < n; ++i) {
        if (!is_hex(b[i]))
            return 0;
        folded[i] = lower(b[i]);
    }
    folded[n] = 0;
    const ProfileState& s = state();
    const VUDIvoNetplayProfile* p = s.profile;
    if (!p) {
        // Without a profile the folded base is the identity itself, which may be an empty string;
        // otherwise out receives 64 digits and a zero, so it needs room for 65 bytes.
        std::memcpy(out, folded, n + 1);
        return 1;
    }
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    // The order and number of these feeds define the identity. Adding, dropping or moving one
    // changes the result for an unchanged profile.
    feed_text(&ctx, "psx-trusted-netplay-profile-v1");
    feed_text(&ctx, folded);
    feed_text(&ctx, p->simulation_plugin);
    feed_text(&ctx, p->version);
    const uint8_t modes = uint8_t(p->aspect_modes & 0xFF);
    const uint8_t flags[6] = {modes,
                              uint8_t(modes ? s.aspect : 0),
                              uint8_t(p->rollback_supported != 0),
                              uint8_t(p->savestates_supported != 0),
                              uint8_t(p->boot_skip != 0),
                              uint8_t(p->requires_texture_banks != 0)};
    psx_sha256_update(&ctx, flags, sizeof flags);
    feed_text(&ctx, s.aspect ? p->renderer_plugin : "");
    if (p->settings_package) {
        feed_text(&ctx, p->settings_package);
        feed_text(&ctx, p->settings_feature);
        // The identity set by psx_mod_netplay_set_options_identity enters here, so it has to be
        // set before this call for the settings to count.
        feed_text(&ctx, s.options_identity);
        feed_text(&ctx, p->renderer_plugin);
        feed_text(&ctx, p->renderer_option);
        feed_text(&ctx, p->renderer_option_value);
    }
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[64] = 0;
    return 1;
}

int psx_mod_netplay_set_aspect(uint32_t mode)
{
    ProfileState& s = state();
    // The range test comes before the shift and keeps it within the three defined bits. A profile
    // with aspect_modes 0 refuses every mode.
    if (mode > 2 || !s.profile || !(s.profile->aspect_modes & (1u << mode)))
        return 0;
    s.aspect = int32_t(mode);
    return 1;
}

int psx_mod_netplay_aspect(void) { return state().aspect; }

int psx_mod_netplay_has_state_digest(void)
{
    const ProfileState& s = state();
    return s.active && s.profile && s.profile->state_digest ? 1 : 0;
}

uint32_t psx_mod_netplay_state_digest(void)
{
    return psx_mod_netplay_has_state_digest() ? state().profile->state_digest() : 0;
}

int psx_mod_netplay_requires_texture_banks(void)
{
    const VUDIvoNetplayProfile* p = state().profile;
    return p && p->requires_texture_banks ? 1 : 0;
}

int psx_mod_netplay_renderer_allowed(int renderer)
{
    const VUDIvoNetplayProfile* p = state().profile;
    // Only a profile that requires texture banks restricts the choice, and then renderer number 1
    // alone passes.
    return !p || !p->requires_texture_banks || renderer == 1 ? 1 : 0;
}

} // extern "C"
