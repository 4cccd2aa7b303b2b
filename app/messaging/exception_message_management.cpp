#include "app/messaging/exception_message_management.h"

#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QTimer>

namespace app {

ExceptionMessageManagement::ExceptionMessageManagement(Options options)
    : m_options(std::move(options)) {}

ExceptionMessageManagement::~ExceptionMessageManagement() {
    *m_alive = false;
}

void ExceptionMessageManagement::sendErrorNotification(const QString& pushBody, const QString& channel,
                                                       const ChatMessagePtr& message,
                                                       const QString& pushTitle) {
    if (message && m_options.showSendErrorNotification) {
        m_options.showSendErrorNotification(pushTitle, pushBody, channel,
                                            QString::number(message->timetoken));
    }
}

void ExceptionMessageManagement::onNotification(NotificationAction action,
                                                const std::map<QString, QString>& arguments) {
    const auto channel = arguments.find(QStringLiteral("sendChannel"));
    if (channel == arguments.end()) {
        return;
    }
    if (action == NotificationAction::toChat) {
        handleToChatMessage(channel->second);
        return;
    }
    const auto timeToken = arguments.find(QStringLiteral("timeToken"));
    if (timeToken != arguments.end()) {
        handleResentMessage(channel->second, timeToken->second);
    }
}

bool ExceptionMessageManagement::locked() const {
    QString route;
    if (m_options.currentRoute) {
        route = m_options.currentRoute();
    } else if (const framework::Navigator* navigator = framework::Navigator::instance()) {
        route = navigator->currentName();
    }
    return route.startsWith(QLatin1String("/screen_lock"));
}

bool ExceptionMessageManagement::signedIn() const {
    return !(m_options.storedToken ? m_options.storedToken() : UserData::instance().token()).isEmpty();
}

void ExceptionMessageManagement::handleResentMessage(const QString& channel, const QString& timeToken) {
    // Opening the conversation would take the lock screen away with the routes above the first one.
    if (locked() || !signedIn() || !m_options.conversationOf || !m_options.resendByTimeToken) {
        return;
    }
    const MessageBodyPtr conversation = m_options.conversationOf(channel);
    if (!conversation) {
        return;
    }
    if (m_options.isInTheRoom && m_options.isInTheRoom(channel)) {
        framework::startTask(m_options.resendByTimeToken(conversation, timeToken), QStringLiteral("resend"));
        return;
    }
    if (m_options.openChat) {
        m_options.openChat(conversation);
    }
    const std::weak_ptr<bool> alive = m_alive;
    const auto resend = m_options.resendByTimeToken;
    QTimer::singleShot(200, QCoreApplication::instance(), [alive, resend, conversation, timeToken] {
        if (alive.lock() && *alive.lock()) {
            framework::startTask(resend(conversation, timeToken), QStringLiteral("resend"));
        }
    });
}

void ExceptionMessageManagement::handleToChatMessage(const QString& channel) {
    if (locked() || !signedIn() || !m_options.conversationOf) {
        return;
    }
    const MessageBodyPtr conversation = m_options.conversationOf(channel);
    if (!conversation || (m_options.isInTheRoom && m_options.isInTheRoom(channel))) {
        return;
    }
    if (m_options.openChat) {
        m_options.openChat(conversation);
    }
}

} // namespace app
