// The body form's runs as the generator works them out: which instructions
// a run holds, the events its timing makes, and the load-delay state and
// cycles they leave from an assumed start class (psx_body.h), exactly as
// the runtime's per-instruction steps would leave them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cg_program.h"

// A load-delay state with what the start class leaves open: entries 0-31
// are always known; the rest may be a symbol.
struct CgLdState {
    static constexpr int kDelta = -1;   // the start's pending delay (clean start)
    static constexpr int kUnknown = -2; // not known (and not changed yet)
    static constexpr int kStartSlot = -3;
    int st[33] = {};
    int slot = kStartSlot, last = 32, pending = 32, delay = kDelta;
    uint32_t charge = 0; // cycles the events charged

    static CgLdState from_class(uint32_t cls);
    void step(uint32_t mask);
    void load(uint32_t dest, uint32_t mask, bool byte);
    void miss();
    // the class of this state (PSX_LD_*), 255 when none fits
    uint32_t cls() const;
    // a cache miss here changes nothing of the state
    bool miss_is_noop() const;
    // the consumed entry holds no free cycle (the next step charges a cycle)
    bool quiet() const;
};

// One instruction's timing event in a run (psx_run_event_of's).
struct CgRunEvent {
    uint32_t kind = 0, mask = 0, dest = 0;
};
CgRunEvent cg_run_event(const CgInsn& in);

// A worked-out run: the instructions [a0, a0 + 4 n), a fetch before the
// first one or not, the class it was worked out from; per instruction the
// cycles charged before its fetch (k), the way a miss at its fetch may be
// taken (kind, 0 when it has none) and the cycles through its event (kt);
// the state it leaves and the stores that take ctx there from its start.
// A run's outcome: the cycles it charges (refills apart), the state it
// leaves, its class and the stores that take ctx there from its start.
struct CgRunOutcome {
    uint32_t charge = 0;
    CgLdState end;
    uint32_t end_cls = 255;
    std::vector<std::string> writes; // C++ statements
};

struct CgRun {
    uint32_t a0 = 0;
    unsigned n = 0;
    bool first_fetch = false;
    uint32_t cls = 0;
    std::vector<uint32_t> k, kt;
    std::vector<unsigned> kind;
    std::vector<bool> fetch;
    CgLdState end;
    uint32_t end_cls = 255;
    std::vector<std::string> writes; // C++ statements
    bool unit = false;               // holds inline multiply/divide timing
    // fetches whose miss inside a load's window has an outcome of its own
    // (kind 3): the run with that miss and hits elsewhere
    std::vector<std::pair<unsigned, CgRunOutcome>> miss_outcomes;
    // a fetch of kind 3 after one whose miss changes the state there, with
    // no unit access after it: for each earlier point of kind 3, the run
    // with both misses (first, second) and hits elsewhere
    struct PairOutcome {
        unsigned first = 0, second = 0;
        CgRunOutcome o;
    };
    std::vector<PairOutcome> pair_outcomes;
    // per instruction, for its fetch: a miss there changes nothing of the
    // state in every run with one earlier miss of kind 3 (and there is
    // one), so such a run keeps its outcome; and the largest charge before
    // the fetch over the run and those runs
    std::vector<bool> noop_after_miss;
    std::vector<uint32_t> k_bound;
    // per instruction: for a read of the multiply/divide unit whose set is
    // earlier in the run with no fetch or other access of the unit
    // between, the cycles from the set's step to the read's (d) and the
    // set's latency when it is known (37 for a divide; 0: a multiply's,
    // from its operand); reach: the cycles from the set's step to the end
    // of the read's wait or to the read where it does not wait, at most.
    // fetched: the set earlier in the run with fetches between (not
    // paired; d, latency and reach hold as where no fetch misses)
    struct UnitPair {
        bool paired = false, fetched = false;
        uint32_t d = 0, latency = 0, reach = 0;
    };
    std::vector<UnitPair> pair;
    // a fetch inside a load's window with the unit accessed after it, whose
    // miss leaves the charge through each of those accesses off the one
    // worked out by the same unit_fix cycles: its outcome is taken with
    // the accesses' charges moved by that much (-1: none)
    int unit_fix_at = -1;
    int32_t unit_fix = 0;

    bool fetch_at(unsigned i) const { return fetch[i]; }
};

// Works the run out from class cls: events, per-instruction charges, the
// end state, the stores of its commit. insns: the run's instructions.
CgRun cg_work_out_run(const std::vector<CgInsn>& insns, bool first_fetch, uint32_t cls);

// The read that starts run after, paired with the unit set at set (of
// operation op) in run before, which after follows: fetched, with the
// cycles between as where before's outcome is as worked out (its commit)
// and no fetch between misses.
CgRun::UnitPair cg_unit_pair_across(const CgRun& before, unsigned set, CgOp op, const CgRun& after);

// A pair whose read waits more than one cycle whatever the multiply's
// latency (7 at least): its wait is the plain add.
bool cg_unit_waits_over(const CgRun::UnitPair& up);
