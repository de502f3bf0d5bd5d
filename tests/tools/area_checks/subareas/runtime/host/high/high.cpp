// Includes the sub-area it declares.
#include "host/high/high.h"
#include "host/low/low.h"
int high_value(void) { return 2; }
