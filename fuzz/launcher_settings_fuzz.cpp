// The settings block the launcher hands back, read back into the settings
// record, with the boot path after it: any bytes, texts without
// terminators included, must be taken without reading past a field.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "host/launcher/launcher_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DeduzoLauncherCSettings block;
    memset(&block, 0, sizeof block);
    memcpy(&block, data, size < sizeof block ? size : sizeof block);
    // what follows the block is the boot path, cut as the bridge's buffer cuts it
    char boot[1024] = {0};
    if (size > sizeof block) {
        const size_t n = size - sizeof block;
        memcpy(boot, data + sizeof block, n < sizeof boot - 1 ? n : sizeof boot - 1);
    }
    LauncherTitle title;
    title.languages = {"en", "fr"};
    title.discs = {{"a.cue", "", ""}, {"b.cue", "", ""}};
    const std::string boot_path = boot;
    for (int result : {DEDUZO_LAUNCHER_PLAY, DEDUZO_LAUNCHER_CLOSED}) {
        LauncherSession session;
        KelvaniteV4::UserSettings snapshot = launcher_settings_snapshot(session);
        launcher_settings_read_back(result, block, boot_path, title, session, snapshot);
    }
    return 0;
}
