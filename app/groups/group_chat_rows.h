#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace app {

class ContactGroupChatListController;

// A row of the newer layout's group list: the members' avatars in a grid and the group's name (its own, or
// the members' names). A tap opens the group's conversation. The record is the list's shown group at index,
// looked up when the row is built.
class ZavezozorBuildContactsGroupItemWidget final : public QWidget {
    Q_OBJECT
public:
    ZavezozorBuildContactsGroupItemWidget(ContactGroupChatListController* controller, int index,
                                          QWidget* parent = nullptr);
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }

private:
    QLabel* m_name = nullptr;
    QWidget* m_tap = nullptr;
};

// A row of the service-number list: avatar and name; a tap opens the service number's conversation.
class ZavezozorBuildContactsServiceItemWidget final : public QWidget {
    Q_OBJECT
public:
    ZavezozorBuildContactsServiceItemWidget(ContactGroupChatListController* controller, int index,
                                            QWidget* parent = nullptr);
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }

private:
    QLabel* m_name = nullptr;
    QWidget* m_tap = nullptr;
};

} // namespace app
