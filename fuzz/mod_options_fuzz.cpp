// Option and feature texts from state.toml, manifests and the launcher: the
// first byte picks the enhancement parser or the feature-list reader, the
// rest is the text. Every parser must answer one of its documented values;
// the feature-list reader either applies valid values or names its error.
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>

#include "mods/mod_options.h"
#include "psx_host_enh.h"

using namespace KelvaniteV4;

namespace {

// Ends the process on a broken promise, which libFuzzer reports as a crash with its input; unlike
// assert, it still works when NDEBUG is defined.
void check(bool ok)
{
    if (!ok)
        abort();
}

ModPackageManager& manager()
{
    // Built on the first call and shared by later inputs, so whatever one input changes stays
    // until it is cleared.
    static ModPackageManager m = [] {
        ModPackageManager out;
        ModPackage p;
        p.id = "pkg";
        p.version = "1.0.0";
        ModFeature f;
        f.id = "b";
        f.name = "B";
        p.features.push_back(f);
        ModOption x;
        x.feature = "b";
        x.id = "x";
        x.type = ModOptionType::integer;
        x.default_value = "0";
        // Keeps valid values to a single digit, which the last check in feature_list relies on.
        x.max = 9;
        p.options.push_back(x);
        out.catalog["pkg"]["1.0.0"] = p;
        return out;
    }();
    return m;
}

void parsers(const char* t)
{
    const int strength = psx_host_enh_parse_strength(t);
    check(strength >= 1 && strength <= 100);
    // count is 1 only for a member of the set, so an answer of 0 aborts here but passes in the
    // tristate check below.
    check(std::set<int>{-1, 1, 2, 3}.count(psx_host_enh_parse_screen_kind(t)) == 1);
    check(std::set<int>{-1, 0, 1}.count(psx_host_enh_parse_tristate(t)) == 1);
    check(std::set<int>{-1, 0, 1}.count(psx_host_enh_parse_smoothing(t)) == 1);
    check(std::set<int>{-1, 0, 1, 3}.count(psx_host_enh_parse_texture_filter(t)) == 1);
    check(std::set<int>{-1, 0, 1, 2, 3}.count(psx_host_enh_parse_fmv_filter(t)) == 1);
    check(std::set<int>{50, 100, 150, 200}.count(psx_host_enh_parse_rewind_depth(t)) == 1);
    check(std::set<int>{1, 4, 8, 12, 15}.count(psx_host_enh_parse_rewind_interval(t)) == 1);
    check(std::set<int>{0, 1, 720, 1080, 1440, 2160, 2880, 4320, -1, -2}.count(
              psx_host_enh_parse_internal_resolution(t)) == 1);
}

void feature_list(const char* t)
{
    // The answer is not checked; the call only has to return.
    feat_csv_wants(t, "b");
    ModPackageManager& m = manager();
    // Drops choices left by an earlier input, so a failure depends on this text alone.
    m.selections.clear();
    std::string error;
    if (feat_csv_apply_options(m, "pkg", "b", t, &error)) {
        check(error.empty());
    } else {
        check(!error.empty());
    }
    // Read after a refusal too: a rejected list must still leave a one-digit value, such as the
    // default "0".
    const std::string x = m.feature_option_value("pkg", "b", "x");
    check(x.size() == 1 && x[0] >= '0' && x[0] <= '9');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The copy adds the terminating NUL that the raw bytes lack; a NUL inside the input ends the
    // text early.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        feature_list(text.c_str());
    else
        parsers(text.c_str());
    return 0;
}
