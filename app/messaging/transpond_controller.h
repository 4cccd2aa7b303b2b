#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The state of the full-page forward screen: the conversations on offer, the ticked ones (at most nine, in
// tick order), the messages to forward and the optional leave-a-message text.
class TranspondController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kMaxTargets = 9;

    TranspondController();

    QString userId;
    framework::RxList<MessageBodyPtr> conversations;
    framework::RxMap<QString, bool> checkMap;
    framework::RxList<MessageBodyPtr> selectedBodies;
    framework::RxList<ChatMessagePtr> transmitList;
    QObject* contactsController = nullptr;
    framework::Rx<QString> leaveMessageController{QString()};
    framework::Rx<bool> leaveMessageFocus{false};
    framework::Rx<bool> showEmoji{false};
    framework::Rx<bool> singleSelect{true};

    // Ticks or unticks the conversation of a channel among those on offer; a tenth tick is refused with
    // the centred toast "max_trans_count". False when nothing changed.
    bool addCheckValue(const QString& channel, bool ticked);
};

} // namespace app
