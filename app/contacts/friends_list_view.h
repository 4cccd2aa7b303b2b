#pragma once

#include "app/contacts/friends_list_controller.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class ThrottleButton;

// One candidate of the picker: the tick box (locked for those already chosen), the avatar and the name.
class FriendsListRow final : public QWidget {
    Q_OBJECT
public:
    FriendsListRow(const FriendList& candidate, bool ticked, bool locked, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    [[nodiscard]] QString uuid() const { return m_uuid; }
    [[nodiscard]] bool isTicked() const { return m_ticked; }
    [[nodiscard]] bool isLocked() const { return m_locked; }
    [[nodiscard]] QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_uuid;
    QString m_name;
    bool m_ticked;
    bool m_locked;
    std::function<void()> m_onTap;
};

// The picker page of "/friends-list": the title of its mode, the search field, the candidates under their
// letter headers (or the search results) and the confirm button with the number ticked. In card mode a tap
// on a friend asks whether to send his card and closes the picker with him.
class ZavezozorFriendsListView final : public QWidget {
    Q_OBJECT
public:
    // The registered FriendsListController of the route.
    explicit ZavezozorFriendsListView(QWidget* parent = nullptr);
    explicit ZavezozorFriendsListView(FriendsListController& controller, QWidget* parent = nullptr);

    [[nodiscard]] static QString titleKey(JumpType type);
    [[nodiscard]] QLabel* title() const { return m_title; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] ThrottleButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QString confirmText() const;
    // The rows shown: headers as "#" + their letter, candidates by name.
    [[nodiscard]] QStringList rowTexts() const;
    [[nodiscard]] QList<FriendsListRow*> rows() const;
    [[nodiscard]] FriendsListController* controller() const { return m_controller; }

    void confirm();

private:
    void build();
    void rebuildRows();
    void tapRow(const FriendList& candidate, bool fromSearch);

    QPointer<FriendsListController> m_controller;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    ThrottleButton* m_confirm = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_rowsBody = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace app
