#pragma once

#include "app/message_views/newer_row_parts.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace app {
class ChatNewController;
}

// What the taps on the newer page's rows do; the row view reads its hit areas and calls these.
namespace app::newer::RowActions {

inline constexpr int kAvatarGuardMs = 500;
inline constexpr int kMemberChecks = 6;
inline constexpr int kMemberCheckMs = 100;

// The sender's profile (the user's own card for own messages). A tap while the controller's guard is set is
// ignored; the guard is cleared 500 ms after each accepted tap. True when the tap was taken.
bool avatarTap(ChatNewController& controller, const ChatMessagePtr& message, QPoint globalPosition);

// The fail mark: resent at once when the partner of the conversation blocked the user (the resend marks it
// failed again and adds the local notice), else after the confirmation; cancelling leaves it failed.
void failMarkTap(const MessageBodyPtr& conversation, const ChatMessagePtr& message);

// The message menu at a position; nothing in multi-select mode.
// progress follows the menu's save of a picture or video.
void openMenu(ChatNewController& controller, QObject* element, const ChatMessagePtr& message,
              QPoint globalPosition, QPointF localPosition, std::function<void(double)> progress = {});

// A primary press on a text, mention or link body: opens another user's unopened burn-after-reading message.
void bodyPrimaryPress(ChatNewController& controller, const ChatMessagePtr& message);

// A tap on a link drawn in a message (http and https only).
void openLink(const QString& target);

// A tap on a mention: the friend's record, else the group member's (the member list is awaited for up to six
// checks 100 ms apart); then the contact details page with the group's parameters. Nothing without a
// registered conversation controller, or when no member is found; each resumption checks that the body and
// the controller still live.
QCoro::Task<> mentionTap(QPointer<QObject> body, std::optional<QString> controllerTag,
                         ZavezozorTextUserBody::Mention mention);

// The time-limited notice's change link and the saved-message notice's button.
void changeTimeLimit(ChatNewController& controller, qint64 period);
void jumpToSaved(ChatNewController& controller, qint64 timeToken);

} // namespace app::newer::RowActions
