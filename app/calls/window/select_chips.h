#pragma once

#include "app/service/records/contact_records.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace app {

class ThrottleButton;

// The chip of one chosen person: the avatar, a remove mark at its top right and the display name under it
// (grey 13.33, one line, at most 42.67 wide). The mark is hidden for the signed-in user and answers one tap
// per 300 ms; a tap on the chip itself does nothing.
class SelectChip : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QWidget* removeMark() const;
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    // The mark's picture: the hovered one while the pointer is over it.
    [[nodiscard]] QString markAsset() const;

protected:
    SelectChip(const QString& avatar, qreal avatarSide, qreal radius, const QString& name, bool own,
               QString idleMark, std::function<void()> remove, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMark(bool hovered);

    QString m_idleMark;
    ThrottleButton* m_remove = nullptr;
    QLabel* m_markPicture = nullptr;
    QLabel* m_name = nullptr;
    bool m_hovered = false;
};

// A chosen group member: a circular 48 avatar, the mark "cancel_select" ("br_pc_avatar_selected" hovered).
class MemberSelectWidget final : public SelectChip {
    Q_OBJECT
public:
    MemberSelectWidget(const Members& member, std::function<void(const Members&)> remove, QWidget* parent = nullptr);
};

// A chosen contact: a 42.67 avatar with radius 10.67, the mark "br_pc_avatar_unselected"
// ("br_pc_avatar_selected" hovered).
class FriendSelectWidget final : public SelectChip {
    Q_OBJECT
public:
    FriendSelectWidget(const FriendList& person, std::function<void(const FriendList&)> remove,
                       QWidget* parent = nullptr);
};

} // namespace app
