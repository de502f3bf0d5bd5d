// Every device of this area idle, with its rows installed in the core.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void devices_init(void);

#ifdef __cplusplus
}
#endif
