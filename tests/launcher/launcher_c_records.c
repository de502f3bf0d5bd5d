/* The boundary header compiled as C, as a peer built in C sees it: its
   layout asserts run here too, and the sizes go to the C++ side. */
#include "deduzo_launcher_c.h"

size_t launcher_c_record_size(int which)
{
    switch (which) {
    case 0: return sizeof(DeduzoLauncherCGameInfo);
    case 1: return sizeof(DeduzoLauncherCSettings);
    case 2: return sizeof(DeduzoLauncherCNetplayCallbacks);
    case 3: return offsetof(DeduzoLauncherCSettings, netplay_launch);
    default: return 0;
    }
}
