#pragma once

#include "app/messaging/message_body.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace app {

class ChatNewController;

// What the dropped, picked and pasted files of one conversation controller hold between the drop and the
// send-file dialog's answer. It lives beside the controller (its child) and goes with it.
class ChatDropFiles final : public QObject {
    Q_OBJECT
public:
    explicit ChatDropFiles(ChatNewController& owner);

    // The state of the controller, made on first use.
    static ChatDropFiles& of(ChatNewController& owner);

    // Sends the waiting files without a description; the input bar calls it on Enter while the dialog
    // for dropped or pasted files is open.
    std::function<void()> pendingSendFiles;
    // The open dialog's rebuild after files joined it.
    std::function<void()> dialogAddFiles;
    // A send-file, crop or edit-photo dialog is open over the conversation (Enter does nothing then).
    bool isFileDialogShowing = false;
    // What the dialog's video-size callback stored; the send passes them on.
    int videoHeight = 0;
    int videoWidth = 0;
};

// A file as the checks see it: the name after the last "/", lower-cased; the extension after its last ".".
struct DroppedFile {
    QString path;
    QString name;
    QString extension;
    qint64 size = 0;
    [[nodiscard]] static DroppedFile of(const QString& path);
};

// The drop target of the conversation page: a drag over the chat area shows the drop hint, and a drop
// hands its files to sendMultiFiles.
void onDragEntered(ChatNewController& owner);
void onDragExit(ChatNewController& owner);
void onDragDone(ChatNewController& owner, MessageBodyPtr conversation, const QStringList& files);

// Checks every file (the first refused one shows its toast and refuses the whole batch), then adds them to
// the open send-file dialog or opens one for them.
void sendMultiFiles(ChatNewController& owner, MessageBodyPtr conversation, const QStringList& files);

// Sends each file by its kind after checking its size again; a file over its limit stops the rest. With
// keepTypedText (Enter sent the waiting files) the text in the input box survives the sends, which empty it.
QCoro::Task<> doSendFiles(ChatNewController& owner, MessageBodyPtr conversation, QStringList files,
                          QString description, int height, int width, bool keepTypedText = false);

// The dialog was cancelled: nothing waits any more, and the text a paste put aside is back in the input.
void cancelSendFiles(ChatNewController& owner);

} // namespace app
