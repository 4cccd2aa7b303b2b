#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/contact_records.h"

#include <QWidget>

#include <optional>

namespace app {

// The chat history manager of a conversation as the friend pane opens it in the large dialog: its title,
// the conversation's name and the tabs of the history (all, date, file, picture, video). The tabs' lists
// come with the history pages; until then the manager shows the frame alone.
class PCSearchHistoryView final : public QWidget {
    Q_OBJECT
public:
    PCSearchHistoryView(MessageBodyPtr conversation, std::optional<FriendList> friendRecord,
                        QWidget* parent = nullptr);

    [[nodiscard]] MessageBodyPtr conversation() const { return m_conversation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MessageBodyPtr m_conversation;
    std::optional<FriendList> m_friend;
};

} // namespace app
