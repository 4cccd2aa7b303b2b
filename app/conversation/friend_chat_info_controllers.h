#pragma once

#include "app/service/http/repository_impl.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

// Where a conversation's channel is registered for push notifications; the real-time client's operations
// unless a test installs its own (null restores them).
class PushChannelsLink {
public:
    virtual ~PushChannelsLink() = default;
    virtual QCoro::Task<> addPushChannels(QStringList channels);
    virtual QCoro::Task<> removePushChannels(QStringList channels);
};
[[nodiscard]] PushChannelsLink& pushChannels();
void installPushChannels(PushChannelsLink* link);

// The request that switches a friend's sound ("is_voice"); the repository's unless a test gives its own.
using FriendVoiceRequest = std::function<QCoro::Task<bool>(RepositoryImpl::Json body)>;

// The controller of the desktop friend info pane: the friend's record, the remark field's text, the mute
// switch and the pane's slide. The chat page deletes it before each opening of the pane, so each opening
// loads the friend afresh.
class PCFriendInfoRightController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    explicit PCFriendInfoRightController(QString friendUuid);
    PCFriendInfoRightController(RepositoryImpl& repository, QString friendUuid);
    ~PCFriendInfoRightController() override;

    QString userId;
    // The pane's offset in pane widths: 1 out at the right, 0 in place; run forward to slide in.
    QPointer<QVariantAnimation> aniCtrl;
    framework::Rx<QString> remarkText{QString()};
    // Inverted whenever the record changes.
    framework::Rx<bool> refreshFlag{true};
    QString friendUuid;
    std::optional<FriendList> friendInfo;
    FriendVoiceRequest voiceRequest;

    // Saves the remark field's text as the friend's remark (Enter, and every time the field loses the focus).
    QCoro::Task<> modifyName();
    QCoro::Task<> modifyFriendVoice(bool mute);
    QCoro::Task<> loadFriend();
    // Slides the pane in (forward) or out; completes when the slide ends.
    void slide(bool in);
    [[nodiscard]] double offset() const;

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void setRecord(const FriendList& record);

    double m_offset = 1.0;
};

// The controller of the friend chat settings page ("/friend-chat-manager"): the friend's record, the label
// of its retention period, mute, the history search.
class FriendChatInfoController final : public BaseController {
    Q_OBJECT
public:
    FriendChatInfoController();
    // Tests: the friend's uuid given instead of the route's argument.
    FriendChatInfoController(RepositoryImpl& repository, QString friendUuid = {});

    framework::Rx<FriendList> friendInfo{FriendList{}};
    QString fUuid;
    QString selfUserId;
    framework::Rx<int> refreshCount{0};
    framework::Rx<QString> timeLimitedText{QString()};
    FriendVoiceRequest voiceRequest;

    // The label of a retention period in seconds: "closed" for 0 or less and for every period but the
    // three the settings offer (a day, a week, ninety days).
    [[nodiscard]] static QString timeLimitedTextFor(qint64 seconds);
    void changeTimeLimitedStr(qint64 seconds) { timeLimitedText.setValue(timeLimitedTextFor(seconds)); }
    void setTimeLimited(qint64 seconds) { changeTimeLimitedStr(seconds); }

    QCoro::Task<> getFriend();
    // Opens "/time_limited" for the friend; the page hands nothing back.
    void changeTimeLimitedMessage();
    QCoro::Task<> modifyFriendVoice(bool mute);
    // Opens the history search of the open conversation.
    void searchHistoryMessage();

protected:
    void onInit() override;
    void onReady() override;

private:
    bool m_uuidGiven = false;
};

// The arguments "/time_limited" is opened with for a friend.
[[nodiscard]] QVariantMap friendTimeLimitedArguments(const FriendList& contact);

} // namespace app
