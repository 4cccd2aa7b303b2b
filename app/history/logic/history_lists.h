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
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace app {

class ChatNewController;

// ---- Group labels ----

// "3/2024": the month of a time token in local time, without a leading zero.
[[nodiscard]] QString historyMonthLabel(qint64 timeToken);
// The week of the year of a local time: week 1 starts at the first Monday of its year; whole days from that
// Monday are counted truncated toward zero, so part of the day before it still counts as week 1 and the
// earlier days of January give week 0.
[[nodiscard]] int getWeekOfYear(const QDateTime& date);
// The day label of the pictures-and-videos list: "this_week" (translated) for a message of the current week
// of the current year, else day/month/year. now is the present moment.
[[nodiscard]] QString historyDayLabel(qint64 timeToken, const QDateTime& now);

// One group of a list as the view shows it.
struct HistoryGroup {
    QString label;
    QList<ChatMessagePtr> messages;
};
using HistoryGroups = QList<HistoryGroup>;
// Groups in the order their first message is met; the messages keep their order.
[[nodiscard]] HistoryGroups groupHistory(const QList<ChatMessagePtr>& messages,
                                         const std::function<QString(const ChatMessage&)>& labelOf);

// The message of a time token: the conversation's in-memory one, else its stored row (fromMemory false:
// the row only); null when there is neither.
QCoro::Task<ChatMessagePtr> findHistoryMessage(MessageBodyPtr body, qint64 timeToken, bool fromMemory = true);

// ---- The lists ----

// What every list by kind shares: the conversation, the loaded messages and their groups. Loads are
// numbered: only the newest load may change what the list shows, and a failed one changes nothing.
class HistoryListController : public framework::Controller {
    Q_OBJECT
public:
    explicit HistoryListController(MessageBodyPtr body);

    MessageBodyPtr body;
    QList<ChatMessagePtr> searchList;
    framework::Rx<HistoryGroups> searchTimeList;
    // The open chat, looked up when the controller is made.
    QPointer<ChatNewController> chatController;

    // The conversation of a route: its argument when that is a conversation.
    [[nodiscard]] static MessageBodyPtr routeBody();

protected:
    // The label of a message's group.
    [[nodiscard]] virtual QString labelOf(const ChatMessage& message) const;
    // Loads through read, then hands the messages to applied when this load is still the newest.
    QCoro::Task<bool> load(std::function<QCoro::Task<std::vector<ChatMessagePtr>>()> read);
    // After a load: the messages and their groups; a list with a selection adds its entries.
    virtual void loaded(std::vector<ChatMessagePtr> messages);
    void regroup();
    // Drops the messages of these time tokens from searchList and regroups.
    void removeTokens(const QList<qint64>& tokens);

    quint64 m_generation = 0;
};

// Pictures or videos by month, with the row menu and a selection with its delete bar.
class MediaListHistoryController : public HistoryListController {
    Q_OBJECT
public:
    MediaListHistoryController(MessageBodyPtr body, MessageBodyType kind);

    framework::RxMap<qint64, bool> selectedMap;
    framework::Rx<bool> isMultiSelect{false};
    HistoryMenuHandle menuController;

    QCoro::Task<> getSearchData();
    void clickMenu(ChatMenu action, ChatMessagePtr message, HistoryAlert alert);
    [[nodiscard]] bool hasSelected() const;
    void clickBottomItem(ChatHistoryBottomClickType type, HistoryAlert alert);
    // Asks, then deletes the selected messages (those without a row are skipped).
    QCoro::Task<> deleteSelection(HistoryAlert alert);
    // Deletes one message (in memory, else its row; nothing without either); true when deleted.
    QCoro::Task<bool> deleteOne(qint64 timeToken);

protected:
    void loaded(std::vector<ChatMessagePtr> messages) override;
    QCoro::Task<bool> deleteFound(std::vector<ChatMessagePtr> found);

    MessageBodyType m_kind;
};

class PictureListHistoryController final : public MediaListHistoryController {
    Q_OBJECT
public:
    static constexpr int kLoadDelayMs = 350;
    explicit PictureListHistoryController(MessageBodyPtr body);

    framework::Rx<bool> isLoaded{false};
    void deleteImages(HistoryAlert alert);
    void cellClick(ChatMessagePtr message);

protected:
    void onReady() override;
    void loaded(std::vector<ChatMessagePtr> messages) override;
};

class VideoListHistoryController final : public MediaListHistoryController {
    Q_OBJECT
public:
    explicit VideoListHistoryController(MessageBodyPtr body);
    void deleteVideos(HistoryAlert alert);

protected:
    void onReady() override;
};

// Files by month: open, save, forward, locate and delete.
class FileListHistoryController final : public HistoryListController {
    Q_OBJECT
public:
    explicit FileListHistoryController(MessageBodyPtr body);

    framework::Rx<int> refreshCount{0};
    HistoryMenuHandle menuController;

    QCoro::Task<> getSearchData();
    void clickMenu(ChatMenu action, ChatMessagePtr message);
    // Through the open chat; without one the local copy, else the download page on the next loop turn.
    void openFile(ChatMessagePtr message);
    // Asks "confirm_deletion", then deletes.
    void deleteFileMessage(ChatMessagePtr message);
    QCoro::Task<bool> deleteFileMessageWithTimeToken(qint64 timeToken);
    // The forward page with the one message; the topmost overlay closes when it returns.
    QCoro::Task<> reSendFileMessage(ChatMessagePtr message);

protected:
    void onReady() override;
};

// Pictures and videos by day ("this_week" for the current week), one kind or both, with the selection's
// save, delete and forward.
class ImageVideoHistoryController final : public HistoryListController {
    Q_OBJECT
public:
    // The conversation and the kind of the route ("type": "1" pictures, "2" videos, else both).
    ImageVideoHistoryController();
    ImageVideoHistoryController(MessageBodyPtr body, int mediaType);

    framework::RxMap<qint64, bool> selectedMap;
    framework::Rx<bool> isMultiSelect{false};
    framework::Rx<int> mediaType{0};
    // The present moment of the day labels; the clock's unless a test sets one.
    std::function<QDateTime()> now;

    QCoro::Task<> getHistoryData();
    [[nodiscard]] bool hasSelected() const;
    void selectedVideo(qint64 timeToken);
    void cellClick(ChatMessagePtr message);
    // Saves every selected message in turn under the "saving" box; "save_success" only when all saved.
    QCoro::Task<> downloadSelectedImageVideos();
    void deleteSelectedImageVideos(HistoryAlert alert);
    QCoro::Task<> forwardSelectedImageVideos();

    [[nodiscard]] static int mediaTypeOf(const QString& typeParameter);

protected:
    void onReady() override;
    [[nodiscard]] QString labelOf(const ChatMessage& message) const override;
    void loaded(std::vector<ChatMessagePtr> messages) override;

private:
    // The selected messages as table rows; tokens without a row are skipped.
    QCoro::Task<std::vector<ChatMessagePtr>> selectedRows();
};

// The bindings of "/search-file", "/search-picture", "/search-video" and "/image-video-history": each
// registers its controller for the conversation of the route.
class FileListHistoryBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class PictureListHistoryBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class VideoListHistoryBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class ImageVideoHistoryBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
