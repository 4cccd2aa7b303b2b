#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/overlay_host.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class GroupPCManagerController;
class UiSwitch;

// The desktop card of one user (a group member or a friend): avatar, names and user number, the remark
// with its field, and the actions that fit the relation: complaint, blacklist, sharing the user's card and
// opening a chat for a friend; a friend request for anyone else. The actions go through the registered
// GroupPCManagerController, looked up (or made) at every build. The card changes its own copies of the
// records; user() and member() hand them back.
class PCUserInfoWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 448;

    PCUserInfoWidget(FriendList user, Members member, QWidget* parent = nullptr);

    // Shows the card centred over the window on a transparent mask that closes it.
    static OverlayHost::Id show(FriendList user);
    // The member card of the group panel's grid: the member's contact record and member record.
    static OverlayHost::Id show(FriendList user, Members member);
    // The group member record a card shows beside a contact record.
    [[nodiscard]] static Members memberOf(const FriendList& user);

    [[nodiscard]] const FriendList& user() const { return m_user; }
    [[nodiscard]] const Members& member() const { return m_member; }
    [[nodiscard]] GroupPCManagerController* controller() const;
    [[nodiscard]] bool isFriend() const { return m_user.isFriend != 0; }

    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* nicknameLine() const { return m_nickname; }
    [[nodiscard]] QLabel* numberLine() const { return m_number; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QWidget* complaintRow() const { return m_complaint; }
    [[nodiscard]] UiSwitch* blacklistSwitch() const { return m_blacklist; }
    [[nodiscard]] QList<QWidget*> actionIcons() const { return m_actions; }
    // The blacklist confirmation while it is open; 0 otherwise.
    [[nodiscard]] OverlayHost::Id pullBlackDialog() const { return m_pullBlackDialog; }

    void showAddFriendAlert();
    void complaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void submitRemark(const QString& text);
    void switchBlacklist(bool on);
    void showPullBlackDialog();
    // Closes the card (the actions close it first).
    void closeCard();

    FriendList m_user;
    Members m_member;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_nickname = nullptr;
    QLabel* m_number = nullptr;
    QLineEdit* m_remark = nullptr;
    QWidget* m_complaint = nullptr;
    UiSwitch* m_blacklist = nullptr;
    QList<QWidget*> m_actions;
    OverlayHost::Id m_pullBlackDialog = 0;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace app
