// Resolution of a made-up catalog of 100 packages (three features each,
// options, plain, option and sparse patches, plug-ins, dependency chains
// and cross-package requirements), scanned once into a scratch mods root:
// the median time of one resolve call and of one effective_selections
// call, in microseconds.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "mod_tree.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"

using namespace KelvaniteV4;

namespace {

constexpr int kPackages = 100;
// An odd count, so the median is a real sample, the sixteenth of 31.
constexpr int kRuns = 31;

void noop() {}

std::string hex32(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Manifest text of package i after its header. Features f0 and f1 are on by default and f2 is off,
// so f2 needs something else to select it.
std::string package_body(int i)
{
    std::string b;
    for (int f = 0; f < 3; f++) {
        const std::string id = "f" + std::to_string(f);
        b += modtree::feature(id, f < 2 ? "default_enabled = true\n" : "");
        b += modtree::int_option(id, "n", 2);
        // Packages lie 0x100 apart and features 0x40, so no two patches overlap: the three of a
        // feature cover 4, 2 and 8 bytes at offsets 0, 8 and 16. Feature 2 of package 1 starts at
        // 0x80010180.
        const uint32_t base = 0x80010000u + uint32_t(i) * 0x100u + uint32_t(f) * 0x40u;
        b += "[[patch]]\nfeature = \"" + id + "\"\ntarget = \"main_exe\"\naddress = " + hex32(base) +
             "\nexpected = \"00000000\"\nreplace = \"01020304\"\n";
        // The option is written as two bytes, matching the two expected ones.
        b += "[[patch]]\nfeature = \"" + id + "\"\ntarget = \"main_exe\"\naddress = " + hex32(base + 8) +
             "\nexpected = \"0000\"\nreplace_from = { option = \"n\", encoding = \"u16le\" }\n";
        // Eight bytes are expected but only those at offsets 1 and 4 are replaced.
        b += "[[patch]]\nfeature = \"" + id + "\"\ntarget = \"main_exe\"\naddress = " + hex32(base + 16) +
             "\nexpected = \"0000000000000000\"\nfields = [{ offset = 1, replace = \"aa\" }, "
             "{ offset = 4, option = \"n\", encoding = \"u8\" }]\n";
        // This id must match the one main() registers, such as bench.p7.f0.
        b += "[[plugin]]\nfeature = \"" + id + "\"\nid = \"bench.p" + std::to_string(i) + "." + id + "\"\n";
    }
    // Every tenth package depends on nothing, which gives ten chains of ten: p9 leads back through
    // p8 to p0, and p10 starts the next.
    if (i % 10)
        b += "[[dependency]]\nid = \"p" + std::to_string(i - 1) + "\"\nversion = \">=1.0.0\"\n";
    // Packages 1, 6, 11 and so on up to 96 ask for f2 of the package before them, the feature that
    // is off by default. That package is also their dependency, as i % 10 is 1 or 6 here.
    if (i % 5 == 1)
        b += "[[requirement]]\nfeature = \"f1\"\npackage = \"p" + std::to_string(i - 1) +
             "\"\nrequires_feature = \"f2\"\n";
    return b;
}

// Median time of one call; the first failing call ends the measurement with -1.
template <typename Fn>
double median_us(Fn fn)
{
    std::vector<double> t;
    for (int i = 0; i < kRuns; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!fn()) return -1;
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main()
{
    BenchScratch scratch("bench_mod_resolve");
    if (scratch.dir.empty()) return 1;
    for (int i = 0; i < kPackages; i++) {
        const std::string id = "p" + std::to_string(i);
        // The whole tree has to be on disk before the scan below reads it.
        modtree::put(scratch.dir, "installed", id, "1.0.0", modtree::manifest(id, "1.0.0", package_body(i)));
        for (int f = 0; f < 3; f++)
            psx_mod_register_activation_plugin(("bench.p" + std::to_string(i) + ".f" + std::to_string(f)).c_str(),
                                               noop);
    }
    ModPackageManager m(scratch.dir);
    std::string error;
    // A warning counts as a failure too, so the timing never runs on a catalog the scan complained
    // about. The scan itself is not timed.
    if (!m.scan(&error) || !m.warnings.empty()) {
        fprintf(stderr, "%s\n", error.empty() ? m.warnings.front().c_str() : error.c_str());
        return 1;
    }
    size_t writes = 0;
    const double resolve = median_us([&] {
        const ModResolution plan = m.resolve("GAME", "exe", "disc", false);
        if (!plan.valid) fprintf(stderr, "%s\n", plan.errors.front().c_str());
        // Printed beside the time, so that a change in speed can be told from a change in the
        // amount of work.
        writes = plan.writes.size();
        return plan.valid;
    });
    const double effective = median_us([&] {
        std::vector<ModImplicitFeature> implicit;
        std::vector<ModDiagnostic> diagnostics;
        std::vector<std::string> errors;
        // An empty selection is a failure, because the default features should always yield some.
        return !m.effective_selections(&implicit, &diagnostics, &errors).empty() && errors.empty();
    });
    printf("mod_resolve_100_packages %.1f us\n", resolve);
    printf("mod_resolve_100_packages_writes %zu writes\n", writes);
    printf("mod_effective_selections_100_packages %.1f us\n", effective);
    return resolve > 0 && effective > 0 ? 0 : 1;
}
