// The build identifier of the reports: revision, then compile date and time.
#include "diagnostics/crash_report.h"

#include "psx_build_id.h"

const char *crash_build_id(void) { return PSX_BUILD_REVISION " (" __DATE__ " " __TIME__ ")"; }
