// A higher sub-area's header.
#pragma once
int high_value(void);
