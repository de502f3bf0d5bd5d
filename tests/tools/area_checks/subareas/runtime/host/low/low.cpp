// Reaches up into a sub-area it does not declare.
#include "host/low/low.h"
#include "host/high/high.h"
int low_value(void) { return high_value() - 1; }
