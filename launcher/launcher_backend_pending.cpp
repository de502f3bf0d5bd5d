// Until the interface loop is built the launcher has nothing to show: the
// entry closes the window again and start-up boots as without a launcher.
// The loop's own unit takes this one's place.
#include "launcher/launcher_backend.h"

int launcher_backend_run(LauncherPlatform*, LauncherModel*, const LauncherTheme*) { return -1; }
