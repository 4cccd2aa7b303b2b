#pragma once

#include "app/conversation/chat_show_events.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"

#include <QCoroTask>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

class ChatNewController;

// The sender's profile card of the user's own message.
struct ShowPcPersonInfoDialogueEvent : IMEvent {
    QString avatar;
    QString nickName;
    QString imNumber;
    QPoint globalPosition;
};

// Where the media preview was opened from: the open conversation, the conversation view of a history search,
// or a history list.
enum class ImPreviewFromType { chat, chatHistory, search };

// What the message actions reach outside the conversation: the system's pickers, the contact picker, the
// media preview and the desktop's default handlers. Each part is the app's own unless a test installs
// another; an empty part keeps the app's.
struct MessageActionServices {
    // Several files ("file" with its three groups); empty when cancelled.
    std::function<QStringList()> pickFiles;
    // One image file; none when cancelled.
    std::function<std::optional<QString>()> pickImage;
    // The contact picker ("/friends-list") with its parameters; the picked contact, none when closed.
    std::function<QCoro::Task<std::optional<FriendList>>(QVariantMap parameters)> pickContact;
    // What closing the forward page does to the contacts' search, which it shares (the shell installs the
    // contacts' endForwardSearch); nothing when empty.
    std::function<void()> endForwardSearch;
    // The media preview of a message.
    std::function<void(ChatMessagePtr message, ImPreviewFromType from, MessageBodyPtr conversation)>
        showPreview;
    // A local video with the desktop's rules (an executable kind is only shown in the file manager).
    std::function<bool(const QString& path)> openVideoFile;
    // The collection of a tapped transfer card: the order behind orderId loaded for the conversation the card
    // was tapped in and shown in the chat area's pane. The shell installs the wallet side's
    // (installTransferCollection); while empty the tap does nothing.
    std::function<void(ChatMessagePtr message, QString orderId, MessageBodyPtr conversation)>
        showTransferCollection;
};
[[nodiscard]] const MessageActionServices& messageActionServices();
void setMessageActionServices(MessageActionServices services);

// The one record of the media preview on screen: its conversation and the message it was opened on, and
// how to close exactly that viewer. The burn countdown of a picture reads it to close the viewer when the
// picture burns.
struct PreviewState {
    bool isShowPreview = false;
    QString channel;
    qint64 timeToken = 0;
    MessageBodyPtr body;
    ChatMessagePtr message;
    std::function<void()> close;

    // Whether the viewer shows the message of that time token of that very conversation object.
    [[nodiscard]] bool shows(const MessageBodyPtr& conversation, qint64 token) const {
        return isShowPreview && body && body == conversation && timeToken == token;
    }
};
PreviewState& previewState();

// The actions on the messages of the open conversation: pickers, profiles and cards, links and videos, the
// burn-after-reading countdowns, the jumps inside the list, the transfer and time-limit pages and the
// desktop side pane. All work on the controller's state; none holds state of its own.
class ChatMessageActions final {
public:
    static constexpr int kBurnTextSeconds = 60;
    static constexpr int kBurnImageSeconds = 60;
    static constexpr int kBurnVideoSeconds = 420;
    static constexpr int kBurnVoiceSeconds = 6;
    static constexpr int kHighlightMs = 1000;
    static constexpr int kJumpDelayMs = 120;
    static constexpr int kImageOpenDelayMs = 200;
    static constexpr int kPreviewBurnDelayMs = 2000;
    static constexpr int kUnfocusDelayMs = 200;

    // ---- Pickers ----
    static void file(ChatNewController& controller);
    static void image(ChatNewController& controller);
    static QCoro::Task<> takePhoto(ChatNewController& controller);
    static QCoro::Task<> chooseFriends(ChatNewController& controller);
    // The contact picker's parameters for the open conversation.
    [[nodiscard]] static QVariantMap chooseFriendsParameters(const ChatNewController& controller);
    // The input panel's entries.
    [[nodiscard]] static std::function<void()> onTapPicture(ChatNewController& controller);
    [[nodiscard]] static std::function<void()> onTapVideo(ChatNewController& controller);
    [[nodiscard]] static std::function<void()> onTapFile(ChatNewController& controller);
    [[nodiscard]] static std::function<void()> onTapBusinessCard(ChatNewController& controller);
    [[nodiscard]] static std::function<void()> onTapScreenCapture(ChatNewController& controller);
    [[nodiscard]] static std::function<void()> onTapPhoto(ChatNewController& controller);

    // ---- Profiles, cards, links, videos ----
    static QCoro::Task<> openInfo(ChatNewController& controller, ChatMessagePtr message,
                                  QPoint globalPosition);
    static QCoro::Task<> openCard(ChatNewController& controller, QString id, ChatMessagePtr message);
    static bool openLink(const QString& text);
    // A received video opens only from its downloaded copy in the file folder; the user's own may name
    // its local file. Without a copy the video is downloaded, and a second click opens it.
    static QCoro::Task<> openVideo(ChatNewController& controller, QString path, QString timeToken);
    // The local copy of a video message that may be opened, or none.
    [[nodiscard]] static std::optional<QString> openableVideoPath(const QString& path, bool own);

    // ---- Burn after reading (received "burning" messages only) ----
    static void burningMessageClick(ChatNewController& controller, const ChatMessagePtr& message);
    static ChatMessagePtr burningImageMessageClick(ChatNewController& controller, const QString& timeToken,
                                                   bool start);
    static void burningVideoMessageClick(ChatNewController& controller, const ChatMessagePtr& message);
    static void burningVoiceMessageClick(ChatNewController& controller, const ChatMessagePtr& message,
                                         bool playStarted);

    // ---- Jumps ----
    static void jumpToReplyMessage(ChatNewController& controller, qint64 timeToken);
    static void jumpToNewAtMessage(ChatNewController& controller);
    static void jumpNewClick(ChatNewController& controller);
    // The month key is month and year joined with "/".
    static void jumpToHistoryLocalPC(ChatNewController& controller, const QString& monthKey,
                                     const QString& day);
    // The time token of the local start of that day; the parts that are not numbers count as 0.
    [[nodiscard]] static qint64 dayStartTimeToken(const QString& monthKey, const QString& day);

    // ---- Pages and panes ----
    static void jumpToTransfer(ChatNewController& controller);
    static void jumpToReceive(ChatNewController& controller);
    [[nodiscard]] static QVariantMap timeLimitedArguments(const ChatNewController& controller, qint64 time);
    static void jumpToMsgTimeLimitedConfig(ChatNewController& controller, qint64 time);
    static QCoro::Task<> pcShowGroupChatManagerView(ChatNewController& controller);
    static QCoro::Task<> pcHideGroupChatManagerView(ChatNewController& controller);
    static void keyboardUnfocus(ChatNewController& controller, std::function<void()> callback);
    static void changeAtViewShowStatus(ChatNewController& controller, bool show);

    // What the desktop side pane hands in while it exists: its slide played backwards before it closes, and
    // the deletion of its controllers before it opens again (they are made anew by the pane).
    struct SidePaneHooks {
        std::function<QCoro::Task<>()> slideOut;
        std::function<void(bool isGroup)> dropControllers;
    };
    static void setSidePaneHooks(SidePaneHooks hooks);

    // The row actions of the message list (profile, burn opening) go here from now on.
    static void installRowActions();
};

} // namespace app
