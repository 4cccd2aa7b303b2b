#pragma once

#include "app/history/logic/history_common.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/message_kinds.h"
#include "app/ui_kit/message_menus.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace app {

class ChatNewController;

// The entry to one conversation's history: the text search over the stored messages, the actions on a
// found message, and the doors to the histories by date, by pictures, by videos and by files. Both layouts
// draw it; the desktop history panel embeds it and sets allMessages itself.
class SearchHistoryHomeController final : public framework::Controller {
    Q_OBJECT
public:
    // A context action runs this long after the menu closed.
    static constexpr int kMenuActionDelayMs = 1000;

    // The route's argument: the conversation when it is one.
    explicit SearchHistoryHomeController(QVariant routeArgument = {});

    // The open chat, looked up when the controller is made; forwarding, locating and deleting go through it.
    QPointer<ChatNewController> chatController;
    framework::Rx<bool> isSearching{false};
    framework::Rx<QString> searchText{QString()};
    MessageBodyPtr body;
    framework::RxList<ChatMessagePtr> searchResults;
    framework::RxList<ChatMessagePtr> allMessages;
    framework::Rx<int> refreshCount{0};
    framework::Rx<MessageBodyType> currentType{MessageBodyType::text};
    HistoryMenuHandle menuController;

    // Keeps the text and starts its search without waiting for it.
    void searchValueChanged(const QString& text);
    // The results of the text, applied only when no newer search started meanwhile; a failed read keeps
    // the results shown.
    QCoro::Task<> searchTextHistoryMessage(QString text);
    // 0 by date, 1 pictures, 2 videos, 3 files; any other value does nothing.
    void jumpToMessageType(int type);
    // Closes the menu, then runs the action a second later on this message.
    void clickMenu(ChatMenu action, ChatMessagePtr message);

protected:
    void onInit() override;

private:
    void runMenuAction(ChatMenu action, const ChatMessagePtr& message);
    void deleteFound(const ChatMessagePtr& message);

    QVariant m_routeArgument;
    quint64 m_generation = 0;
};

// The binding of "/search-histroy-message": the controller of the conversation the route is opened with.
class SearchHistoryHomeBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// What a history list puts on the clipboard for a message, by its kind: a text, or one file. The file of
// a message is only the one this machine holds for it: its local path in memory, its copy in the file
// folder, or the path of the user's own message; a received message's "path" never names a local file.
struct HistoryClipboard {
    QString text;
    QString file;
    [[nodiscard]] bool isEmpty() const { return text.isEmpty() && file.isEmpty(); }
};
[[nodiscard]] HistoryClipboard historyClipboardOf(const ChatMessage& message);
// Puts it on the clipboard with the toast of "copy"; nothing to copy shows "operation_failure".
void copyHistoryMessage(const ChatMessage& message);

} // namespace app
