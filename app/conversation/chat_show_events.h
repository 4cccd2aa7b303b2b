#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "framework/translations.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace app {

class ChatNewController;

// The events by which the conversation logic asks the chat views to open a dialog; the chat views listen
// while they exist. Fire-and-forget: a view that is not on screen does not react.

// The receive-file dialog for an attachment.
struct ShowReceiveFileDialogEvent : IMEvent {
    QString fileName;
    QString fileUrl;
    qint64 fileSize = 0;
    QString timeToken;
    bool isBurning = false;
    std::function<void()> onClose;
};

// The desktop forward dialog for these messages.
struct ShowPcTranspondViewEvent : IMEvent {
    std::vector<ChatMessagePtr> messages;
    QString fUuid;
};

// A snack bar with the text.
struct ShowSnackBarEvent : IMEvent {
    QString text;
};

// A snack bar with the text of the translation key.
inline void showTranslatedSnackBar(const QString& key) {
    ShowSnackBarEvent event;
    event.text = framework::translate(key);
    IMEventBus::instance().fire(std::move(event));
}

// The send-image dialog; confirming calls onSend with the description.
struct ShowSendImageDialogEvent : IMEvent {
    MessageBodyPtr messageBody;
    QString imagePath;
    QString type;
    QString subType;
    QString sizeText;
    std::function<void(const QString& descriptionText)> onSend;
};

// The send-file dialog.
struct ShowSendFileDialogEvent : IMEvent {
    MessageBodyPtr messageBody;
    QString fileName;
    QString sizeText;
    std::function<void(const QString& descriptionText)> onSend;
    std::function<void()> onCancel;
    QStringList files;
    bool flag = false;
    QString imagePath;
    std::function<void(const QString& path)> onPathChanged;
    ChatNewController* controller = nullptr;
    std::function<void(std::function<void()> refresh)> registerRefresh;
    std::function<void()> further;
};

} // namespace app

namespace app {

// The message menu of a row, placed at the press; one callback per entry, each taking the message.
struct ShowChatMenuDialogEvent : IMEvent {
    QObject* element = nullptr;
    ChatMessagePtr message;
    QPoint globalPosition;
    QPointF localPosition;
    std::function<void(double)> progressCallback;
    std::function<void(ChatMessagePtr)> onDelete;
    std::function<void(ChatMessagePtr)> onForward;
    std::function<void(ChatMessagePtr)> onReply;
    std::function<void(ChatMessagePtr)> onSaveFile;
    std::function<void(ChatMessagePtr)> onSaveFileAs;
    std::function<void(ChatMessagePtr)> onShowInFolder;
    std::function<void(ChatMessagePtr)> onPin;
    std::function<void(ChatMessagePtr)> onUnpin;
    std::function<void(ChatMessagePtr)> onEdit;
    std::function<void(ChatMessagePtr)> onMultiSelect;
};

} // namespace app

namespace app {

// The user info card of a contact record: a sender's avatar or a card person was tapped.
struct ShowGroupMemberInfoDetailEvent : IMEvent {
    FriendList friend_;
    QPoint globalPosition;
};

} // namespace app
