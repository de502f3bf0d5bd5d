// Lookups over the game dispatch table that the generated game dispatch file
// registers at start-up: game text, exact rows through the word index, the
// code-range verdict of the code-RAM tracker, and running a row.
#include "core/psx_game_table.h"

#include "core/body_carry.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_fast.h"
#include "core/psx_game_table_fast.h"
#include "core/interrupts.h"

#include "core/load_accel.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

#include <memory>

static_assert(sizeof(psx_game_code_range) == sizeof(PsxCodeRange), "code range layout");

namespace {

uint32_t s_table_gen = 1;
// The per-row words of g_psx_game_native_kept, and of g_psx_game_route_kept
// with g_psx_game_both_kept after it. A kept native verdict holds until the
// tracker's epoch moves on, so calls and returns skip the range walk.
std::unique_ptr<uint32_t[]> s_native_epoch, s_route_epoch;

const psx_game_dispatch_row* row_lookup(uint32_t pc, uint32_t* number) { return psx_game_row_at(pc, number); }

const psx_game_dispatch_row* row_lookup(uint32_t pc)
{
    uint32_t number;
    return row_lookup(pc, &number);
}

const PsxCodeRange* row_ranges(const psx_game_dispatch_row* row)
{
    if (row->range_count == 0 || row->first_range >= g_psx_game_table_now->range_count ||
        row->range_count > g_psx_game_table_now->range_count - row->first_range)
        return nullptr;
    return reinterpret_cast<const PsxCodeRange*>(&g_psx_game_table_now->ranges[row->first_range]);
}

// rows' count where each row is the one the lookup finds at its own pc,
// else 0: a row found by number then needs no index read
uint32_t named_count(const psx_game_table* table)
{
    if (!table)
        return 0;
    for (uint32_t i = 0; i < table->row_count; ++i) {
        uint32_t number = 0;
        if (row_lookup(table->rows[i].pc, &number) != &table->rows[i])
            return 0;
    }
    return table->row_count;
}

// The row of pc when its kept verdict holds, else null; changes nothing the
// verdict reads.
inline const psx_game_dispatch_row* kept_row(uint32_t pc) { return psx_game_kept_native_row_inline(pc); }

bool row_native_ok(const psx_game_dispatch_row* row, uint32_t number)
{
    uint32_t& known = g_psx_game_native_kept[number];
    if (known != 0 && known == dirty_ram_native_epoch_now())
        return true;
    // a refused row keeps nothing, so rows that keep failing never ask
    // for the epoch
    known = 0;
    const PsxCodeRange* r = row_ranges(row);
    int compared = 0;
    if (!r || !dirty_ram_text_native_ok_ranges_noted(r, row->range_count, &compared))
        return false;
    if (!compared) { // the check changed nothing it read: its epoch is now's
        known = dirty_ram_native_epoch_now();
        if (g_psx_game_route_kept[number] == known)
            g_psx_game_both_kept[number] = known;
    }
    return true;
}

const psx_game_dispatch_row* native_row(uint32_t pc)
{
    uint32_t number;
    const psx_game_dispatch_row* row = row_lookup(pc, &number);
    return row && row_native_ok(row, number) ? row : nullptr;
}

// Runs a row that may run now.
int run_row(CPUState* ctx, uint32_t pc, const psx_game_dispatch_row* row)
{
    return psx_dispatch_game_row_inline(ctx, pc, row);
}

} // namespace

extern "C" {

uint32_t g_psx_game_text_lo, g_psx_game_text_hi;
const psx_game_table* g_psx_game_table_now;
PsxGameRowIndex g_psx_game_row_index;
uint32_t* g_psx_game_native_kept;
uint32_t* g_psx_game_route_kept;
uint32_t* g_psx_game_both_kept;
uintptr_t g_psx_body_carry;
uintptr_t g_psx_body_entry;
uintptr_t g_psx_body_entry_quiet;
struct PsxBody* g_psx_body_cur;
uint32_t g_psx_call_gen;

void psx_game_table_register(const psx_game_table* table)
{
    g_psx_game_table_now = table;
    g_psx_game_row_index = table ? PsxGameRowIndex{table->rows, table->index, table->row_count, table->index_count,
                                                   table->index_base, 0}
                                 : PsxGameRowIndex{};
    g_psx_game_row_index.named_count = named_count(table);
    // a row at a counted site: only then may a direct call's target be one
    uint32_t watch = 0;
    for (uint32_t i = 0; table && i < table->row_count; ++i) {
        const uint32_t p = table->rows[i].pc & 0x1FFFFFFFu;
        watch |= (uint32_t)(p == PSX_ATTN_SITE_A || p == PSX_ATTN_SITE_B);
    }
    g_psx_attn.site_watch = watch;
    g_psx_game_text_lo = table ? table->text_lo : 0;
    g_psx_game_text_hi = table ? table->text_hi : 0;
    ++s_table_gen;
    const bool rows = table && table->row_count;
    s_native_epoch.reset(rows ? new uint32_t[table->row_count]() : nullptr);
    s_route_epoch.reset(rows ? new uint32_t[2 * (size_t)table->row_count]() : nullptr);
    g_psx_game_native_kept = s_native_epoch.get();
    g_psx_game_route_kept = s_route_epoch.get();
    g_psx_game_both_kept = rows ? s_route_epoch.get() + table->row_count : nullptr;
}

uint32_t psx_game_table_generation(void) { return s_table_gen; }

const psx_game_table* psx_game_table_get(void) { return g_psx_game_table_now; }

int psx_game_address_in_text(uint32_t pc) { return psx_game_in_text(pc); }

int psx_game_is_function_entry(uint32_t pc) { return row_lookup(pc) != nullptr; }

int psx_game_text_native_ok(uint32_t pc) { return native_row(pc) != nullptr; }

const psx_game_dispatch_row* psx_game_native_row(uint32_t pc) { return native_row(pc); }

const psx_game_dispatch_row* psx_game_kept_native_row(uint32_t pc) { return kept_row(pc); }

int psx_game_row_native_ok(const psx_game_dispatch_row* row, uint32_t number)
{
    return row_native_ok(row, number) ? 1 : 0;
}

int psx_game_row_native_clean(const psx_game_dispatch_row* row)
{
    const PsxCodeRange* r = row_ranges(row);
    return r && dirty_ram_text_native_ok_ranges_clean(r, row->range_count) ? 1 : 0;
}

void psx_game_row_native_keep(uint32_t number)
{
    const uint32_t epoch = dirty_ram_native_epoch_now();
    g_psx_game_native_kept[number] = epoch;
    if (g_psx_game_route_kept[number] == epoch)
        g_psx_game_both_kept[number] = epoch;
}

int psx_dispatch_game_compiled(CPUState* ctx, uint32_t pc)
{
    const psx_game_dispatch_row* row = native_row(pc);
    return row ? run_row(ctx, pc, row) : 0;
}

int psx_dispatch_game_row(CPUState* ctx, uint32_t pc, const psx_game_dispatch_row* row)
{
    return run_row(ctx, pc, row);
}

} // extern "C"
