// A lower sub-area's header.
#pragma once
int low_value(void);
