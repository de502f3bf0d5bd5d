// The rows of every device of this area, installed in the core.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void devices_install(void);

#ifdef __cplusplus
}
#endif
