// The neutral row of the host glue's calls into host parts not built yet.
#include "host/host_glue_row.h"

namespace {

int no() { return 0; }
void applied(int32_t* ir, int32_t* ss)
{
    if (ir) *ir = 0;
    if (ss) *ss = 1000;
}
int ref_lines() { return 240; }
int min_lines() { return 720; }

const HostGlueRow kNeutral = {
    applied, no, no, ref_lines, no, no, min_lines,
};

const HostGlueRow* s_row = &kNeutral;

} // namespace

const HostGlueRow* host_glue_row(void) { return s_row; }
void host_glue_row_set(const HostGlueRow* row) { s_row = row ? row : &kNeutral; }
const HostGlueRow* host_glue_row_neutral(void) { return &kNeutral; }
