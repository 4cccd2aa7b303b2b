#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/message_menus.h"
#include "framework/rx.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

namespace app {

class ChatNewController;

// A yes/no question of a history list. The controllers never show a dialog themselves: they hand this
// request to the alert callback their view gave them, and the view shows it and runs the chosen action.
struct ShowCupertinoDialogTwoActionsHMEvent {
    QString title;
    std::function<void()> onCancel;
    std::function<void()> onSure;
};

// The view's function that shows a request as a two-button dialog.
using HistoryAlert = std::function<void(const ShowCupertinoDialogTwoActionsHMEvent& request)>;

// The question every history deletion asks.
inline const QString kHistoryDeleteQuestion = QStringLiteral("确定删除吗?");

// The floating context menu of a history list's rows: the rows open it, every action closes it first.
struct HistoryMenuHandle {
    framework::Rx<bool> isOpen{false};
    // Hides the menu on screen; the view that opened it sets it.
    std::function<void()> hide;

    void close() {
        isOpen.setValue(false);
        if (hide) {
            hide();
        }
    }
};

// Opens a history row's menu of actions at a screen point (towards the bottom left with extendLeft); the
// handle closes it.
void openHistoryMenu(HistoryMenuHandle& handle, const QList<ChatMenu>& actions, QPoint global,
                     std::function<void(ChatMenu)> onChoice, bool extendLeft = false);

// The row actions every history list shares. Locating closes every overlay, toggles the chat's side pane
// and scrolls the open chat to the message; forwarding opens the desktop forward dialog for it.
void locateInChat(QPointer<ChatNewController> chat, const ChatMessagePtr& message);
void forwardInDialog(const ChatMessage& message);

// How long after the history's conversation page opens its controller goes to the located message.
inline constexpr int kLocateInPageDelayMs = 500;
// The file row's "location": on the next loop turn the loading box shows while the open chat loads up to
// the message; then the history's conversation page ("/chat-new-two") opens with the conversation and,
// kLocateInPageDelayMs later, the page's own controller (tagged "_SearchChatPageTag") goes to the message.
// The conversation is the history's own, the open chat's when the history has none; without an open chat
// the loading box only comes and goes.
void locateInChatPage(QPointer<ChatNewController> chat, MessageBodyPtr conversation,
                      const ChatMessagePtr& message);

// The picture of a file kind in a history row: the asset, else a tinted sheet with the name's extension
// (the kinds' pictures are not all shipped).
[[nodiscard]] QWidget* historyFileIcon(const QString& iconName, const QString& fileName, QSize size,
                                       QWidget* parent);

} // namespace app
