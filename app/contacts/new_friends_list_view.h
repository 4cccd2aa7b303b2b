#pragma once

#include "app/service/records/contact_records.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class ContactsNewController;
class NewFriendsListController;
class NewFriendsSearchListController;

// A received friend request on the newer pages: avatar, nickname with the keyword highlighted, the
// verification text and the state badge. A waiting request's tap opens its review; the others ignore taps.
class ZavezozorBuildNewFriendsItemWidget final : public QWidget {
    Q_OBJECT
public:
    ZavezozorBuildNewFriendsItemWidget(ContactsNewController* contacts, const FriendList& request,
                                       const QString& keyword, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* badge() const { return m_badge; }
    // Null unless the request waits for an answer.
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }
    // The colour of the state: purple waiting, green agreed, red refused.
    [[nodiscard]] QColor badgeColor() const { return m_badgeColor; }

private:
    QColor m_badgeColor;
    QLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_tap = nullptr;
};

// The search header of the new-friends page: a field that cannot be typed into; a tap opens the request
// search of the add-friend page.
class ZavezozorSubNewFriendContactSearchHeadView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorSubNewFriendContactSearchHeadView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* field() const { return m_field; }
    [[nodiscard]] NewFriendsSearchListController* searchController() const;
    [[nodiscard]] NewFriendsListController* listController() const;

private:
    QWidget* m_field = nullptr;
    QPointer<NewFriendsSearchListController> m_search;
    QPointer<NewFriendsListController> m_list;
};

// "/new_friends_list": the received requests of the last three days and the older ones under their
// headings, or the no-result text.
class ZavezozorNewFriendsListView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorNewFriendsListView(NewFriendsListController& controller, QWidget* parent = nullptr);

    [[nodiscard]] const QList<ZavezozorBuildNewFriendsItemWidget*>& rows() const { return m_rows; }
    [[nodiscard]] const QStringList& headings() const { return m_headings; }
    // Null while requests are listed.
    [[nodiscard]] QLabel* noResult() const { return m_noResult; }

private:
    void rebuild();

    QPointer<NewFriendsListController> m_controller;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_noResult = nullptr;
    QList<ZavezozorBuildNewFriendsItemWidget*> m_rows;
    QStringList m_headings;
};

} // namespace app
