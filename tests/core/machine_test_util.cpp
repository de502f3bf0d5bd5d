/*
 * Lets tests script guest code as host lambdas stored by dispatch key. After add or clear edits
 * the map, build regenerates the row array, in which each entry points at trampoline.
 * psx_dispatch_run picks a row, and trampoline finds the lambda again through
 * g_debug_current_func_addr. Code that edits the map directly must call build before dispatching.
 */
#include "machine_test_util.h"

#include <algorithm>

namespace testbios {

namespace {
std::vector<psx_bios_dispatch_row> s_rows;
psx_bios_dispatch_table s_table = {nullptr, 0, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};

void trampoline(CPUState* ctx)
{
    auto it = rows().find(g_debug_current_func_addr);
    ASSERT_NE(it, rows().end()) << "row without a handler";
    RowFn fn = it->second; // rows may change while it runs
    fn(ctx);
}

void test_dispatch(CPUState* ctx, uint32_t pc) { psx_dispatch_run(&s_table, ctx, pc, 0); }
void test_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop) { psx_dispatch_run(&s_table, ctx, pc, stop); }

const PsxBiosImage k_image = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "TESTBIOS", 1};
} // namespace

} // namespace testbios

// The program's bundled backend, as the generated BIOS would define it; the
// registry tests register it.
extern "C" const PsxBiosBackend OpenBIOS_psx_bios_backend = {
    &testbios::k_image, testbios::test_dispatch, testbios::test_dispatch_call, nullptr, 0, nullptr, 0};

namespace testbios {

const PsxBiosBackend& backend = OpenBIOS_psx_bios_backend;

std::map<uint32_t, RowFn>& rows()
{
    static std::map<uint32_t, RowFn> r;
    return r;
}

void add(uint32_t key, RowFn fn)
{
    rows()[key] = std::move(fn);
    build();
}

void clear()
{
    rows().clear();
    build();
}

// The map iterates in ascending key order, which keeps the table sorted. The data pointer is
// published again because the vector may have reallocated.
void build()
{
    s_rows.clear();
    for (auto& [key, fn] : rows())
        s_rows.push_back({key, trampoline});
    s_table.rows = s_rows.data();
    s_table.row_count = (uint32_t)s_rows.size();
}

const psx_bios_dispatch_table* table() { return &s_table; }

} // namespace testbios
