#include "app/contacts/contacts_grouping.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace app {

namespace {

// "@" first, "#" last, everything else between.
int sortClass(const QString& text) {
    if (text.startsWith(QLatin1Char('@'))) {
        return 0;
    }
    if (text.startsWith(QLatin1Char('#'))) {
        return 2;
    }
    return 1;
}

bool classThenText(const QString& a, const QString& b) {
    const int classA = sortClass(a);
    const int classB = sortClass(b);
    if (classA != classB) {
        return classA < classB;
    }
    // QString compares UTF-16 code units.
    return a < b;
}

// Sorts friends by a key computed once per friend (the pinyin conversion is not free).
template <typename KeyOf, typename Before>
void sortByKey(QList<FriendList>& friends, KeyOf keyOf, Before before) {
    std::vector<QString> keys;
    keys.reserve(std::size_t(friends.size()));
    for (const FriendList& contact : friends) {
        keys.push_back(keyOf(contact));
    }
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return before(keys[std::size_t(a)], keys[std::size_t(b)]);
    });
    QList<FriendList> sorted;
    sorted.reserve(friends.size());
    for (qsizetype index : order) {
        sorted.append(std::move(friends[index]));
    }
    friends = std::move(sorted);
}

} // namespace

bool nameContainsFolded(const std::optional<QString>& name, const QString& foldedQuery) {
    return name && name->toCaseFolded().contains(foldedQuery);
}

bool contactNameBefore(const QString& pinyinA, const QString& pinyinB) {
    return classThenText(pinyinA, pinyinB);
}

bool indexLetterBefore(const QString& letterA, const QString& letterB) {
    return classThenText(letterA, letterB);
}

void sortContactsByName(QList<FriendList>& friends) {
    sortByKey(
        friends, [](const FriendList& contact) { return contact.userNamePinyin(); }, contactNameBefore);
}

QList<ContactLetterGroup> groupContactsByLetter(QList<FriendList>& friends) {
    sortByKey(
        friends, [](const FriendList& contact) { return contact.getSuspensionTag(); }, indexLetterBefore);
    QList<ContactLetterGroup> groups;
    for (const FriendList& contact : friends) {
        const QString letter = contact.getSuspensionTag();
        if (groups.isEmpty() || groups.last().letter != letter) {
            groups.append(ContactLetterGroup{letter, {}});
        }
        groups.last().friends.append(contact);
    }
    return groups;
}

void ContactsGrouping::sortListBySuspensionTag(QList<FriendList>& friends) {
    if (!friends.isEmpty()) {
        sortContactsByName(friends);
    }
}

QList<ContactLetterGroup> ContactsGrouping::groupingOfContacts(QList<FriendList>& friends) {
    return groupContactsByLetter(friends);
}

} // namespace app
