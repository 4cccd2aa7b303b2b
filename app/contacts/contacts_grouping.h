#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"

#include <QList>
#include <QString>

namespace app {

// The friends under one index letter, in name order.
struct ContactLetterGroup {
    QString letter;
    QList<FriendList> friends;
};

// The order of the friend lists. A name or letter that starts with "@" comes before all others and one
// that starts with "#" after all others; within a class texts compare by UTF-16 code units, so upper case
// comes before lower case. Both are strict weak orderings (two "@" names compare by their texts).
[[nodiscard]] bool contactNameBefore(const QString& pinyinA, const QString& pinyinB);
[[nodiscard]] bool indexLetterBefore(const QString& letterA, const QString& letterB);

// The search rule of the friend lists: names and the query compare with their case folded, so "Ann" and
// "ann" both find Anna. foldedQuery is the query's QString::toCaseFolded; an absent name matches nothing.
[[nodiscard]] bool nameContainsFolded(const std::optional<QString>& name, const QString& foldedQuery);

// Sorts friends by the pinyin of their names (FriendList::userNamePinyin).
void sortContactsByName(QList<FriendList>& friends);
// Sorts friends by index letter, keeping their order within a letter, and collects one group per letter in
// that order: A to Z as they occur, "#" last.
[[nodiscard]] QList<ContactLetterGroup> groupContactsByLetter(QList<FriendList>& friends);

// The name sort and letter grouping of the friend lists, shared by the contacts page and the friend picker.
class ContactsGrouping : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    // An empty list is left alone.
    static void sortListBySuspensionTag(QList<FriendList>& friends);
    // Sorts friends into display order (by letter, then by name) and answers their letter groups.
    static QList<ContactLetterGroup> groupingOfContacts(QList<FriendList>& friends);
};

} // namespace app
