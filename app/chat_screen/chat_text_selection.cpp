#include "app/chat_screen/chat_text_selection.h"

#include <QDebug>

namespace app::newer {

void ChatTextSelectionController::hideToolbar() {
    ++m_hideRequests;
    qInfo().noquote() << QString::fromUtf8(kNothingToHide);
}

ChatTextSelectionController& ChatTextSelectionController::instance() {
    static ChatTextSelectionController chatTextSelectionController;
    return chatTextSelectionController;
}

void ChatTextSelectionController::globalHideTextSelectionToolbar() {
    instance().hideToolbar();
}

} // namespace app::newer
