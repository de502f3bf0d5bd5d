// A PlayStation launcher model as start-up builds it from the host's own
// description and settings block, for the interface's tests and the
// frame benchmark. The records the model points into live with it.
#pragma once
#include <memory>

#include "host/launcher/launcher_bridge.h"
#include "launcher/launcher_model.h"

namespace lntest {

struct UiModel {
    LauncherTitle title;
    DeduzoLauncherCGameInfo info{};
    DeduzoLauncherCSettings block{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();

    explicit UiModel(int players = 2, const char* media = nullptr)
    {
        title.name = "Iron Lantern";
        title.players = players;
        ae_fill_psx_launcher_game_info(&info, title);
        LauncherSession session;
        launcher_settings_prefill(launcher_settings_snapshot(session), session, title, &block);
        launcher_model_init(model.get(), &block, &info, media);
    }
    LauncherModel* operator->() { return model.get(); }
    LauncherModel* get() { return model.get(); }
};

} // namespace lntest
