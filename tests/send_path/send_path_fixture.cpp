#include "send_path_fixture.h"

namespace send_path_test {

void SendPathTest::settle() { testing_support::settleDatabase(*messages); }

ChatMessagePtr SendPathTest::listedMessage(const MessageBodyPtr& where, Json map) {
    map["uuid"] = kOwnUuid.toStdString();
    map["device"] = 3;
    ChatMessage::Options options;
    options.position = true;
    options.isRead = true;
    options.pushTitle = QStringLiteral("title");
    options.pushBody = QStringLiteral("body");
    auto made =
        std::make_shared<ChatMessage>(app::newLocalTimeToken() + (++m_made), std::make_shared<Json>(map),
                                      QString(), QString(), static_cast<int>(SendType::planSend), options);
    testing_support::await(app::MessageModelExt::insertMessage(where, made));
    settle();
    return made;
}

app::Rows SendPathTest::rowsOf(const QString& channel, qint64 timetoken) {
    return testing_support::await(messages->selectMessageWithTimeToken(channel, QString::number(timetoken)));
}

app::Rows SendPathTest::allRows(const QString& channel) {
    return testing_support::await(messages->selectAllMessage(channel));
}

} // namespace send_path_test
