#include "app/ui_kit/chat_area_panes.h"

#include <QHash>

namespace app {

namespace {

QHash<int, ChatAreaPaneSource>& chatAreaPaneSources() {
    static QHash<int, ChatAreaPaneSource> map;
    return map;
}

ChatAreaPanes::ModeAccess& chatAreaModeAccess() {
    static ChatAreaPanes::ModeAccess access;
    return access;
}

} // namespace

bool ChatAreaPanes::registerPane(int mode, ChatAreaPaneSource source) {
    chatAreaPaneSources().insert(mode, std::move(source));
    return true;
}

ChatAreaPaneSource ChatAreaPanes::find(int mode) { return chatAreaPaneSources().value(mode); }

void ChatAreaPanes::setMode(int mode) {
    if (chatAreaModeAccess().set) {
        chatAreaModeAccess().set(mode);
    }
}

int ChatAreaPanes::mode() { return chatAreaModeAccess().get ? chatAreaModeAccess().get() : 0; }

void ChatAreaPanes::installModeAccess(ModeAccess access) { chatAreaModeAccess() = std::move(access); }

} // namespace app
