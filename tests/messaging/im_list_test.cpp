// The keyed list of a conversation's messages and of the contact store's contacts.
#include "app/messaging/im_list.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

using List = app::IMList<qint64, QString>;

std::vector<qint64> keysOf(const List& list) {
    return {list.keys().begin(), list.keys().end()};
}

TEST(IMList, KeysStayUniqueAndNewestFirstWhileAdditionsKeepTheirOwnOrder) {
    List list;
    EXPECT_TRUE(list.add(20, QStringLiteral("b"), app::Order::desc));
    EXPECT_TRUE(list.add(10, QStringLiteral("a"), app::Order::desc)); // older: appended
    EXPECT_TRUE(list.add(30, QStringLiteral("c"), app::Order::desc)); // newer: in front
    EXPECT_TRUE(list.add(25, QStringLiteral("x"), app::Order::desc)); // in between: sorted in
    EXPECT_FALSE(list.add(25, QStringLiteral("y"), app::Order::desc));
    EXPECT_EQ(list.getByKey(25), QStringLiteral("x")) << "a present key keeps its value";
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{30, 25, 20, 10}));
    EXPECT_EQ(list.toList(), (std::vector<QString>{"b", "a", "c", "x"})) << "in the order they were added";
    EXPECT_EQ(list.firstAdded(2), (std::vector<QString>{"b", "a"}));

    EXPECT_EQ(list.first(), QStringLiteral("c"));
    EXPECT_EQ(list.index(1), QStringLiteral("x"));
    EXPECT_FALSE(list.index(4));
    EXPECT_FALSE(list.index(-1));
    EXPECT_EQ(list.indexOf(20), 2);
    EXPECT_EQ(list.indexOf(99), -1);
    EXPECT_EQ(list.firstWhereOrNull([](const QString& v) { return v < QStringLiteral("c"); }),
              QStringLiteral("b"));
    EXPECT_EQ(list.lastWhereOrNull([](const QString& v) { return v > QStringLiteral("a"); }),
              QStringLiteral("b"));
    EXPECT_FALSE(list.firstWhereOrNull([](const QString& v) { return v.isEmpty(); }));

    // An update keeps both places; a removed and re-added key goes to the end of the additions.
    list.update(10, QStringLiteral("A"));
    EXPECT_EQ(list.toList(), (std::vector<QString>{"b", "A", "c", "x"}));
    EXPECT_EQ(list.remove(20), QStringLiteral("b"));
    EXPECT_FALSE(list.remove(20));
    list.add(20, QStringLiteral("B"), app::Order::desc);
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{30, 25, 20, 10}));
    EXPECT_EQ(list.toList(), (std::vector<QString>{"A", "c", "x", "B"}));

    std::vector<qint64> tested;
    list.removeWhere([&](const qint64& key, const QString&) {
        tested.push_back(key);
        return key > 20;
    });
    EXPECT_EQ(tested, (std::vector<qint64>{10, 30, 25, 20})) << "tested in the order of the additions";
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{20, 10}));
    EXPECT_EQ(list.length(), 2);

    list.clear();
    EXPECT_FALSE(list.isNotEmpty());
    EXPECT_FALSE(list.first());
}

TEST(IMList, WithoutAnOrderKeysAscend) {
    List list;
    for (qint64 key : {5, 9, 1, 7}) {
        list.add(key, QString::number(key));
    }
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{1, 5, 7, 9}));
    list.update(3, QStringLiteral("3"));
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{1, 3, 5, 7, 9}));

    // Moving keeps the entries reachable.
    List moved = std::move(list);
    EXPECT_EQ(moved.getByKey(7), QStringLiteral("7"));
    EXPECT_EQ(moved.remove(7), QStringLiteral("7"));
    EXPECT_EQ(keysOf(moved), (std::vector<qint64>{1, 3, 5, 9}));
}

TEST(IMList, ContactsKeyedByText) {
    app::IMList<QString, int> friends;
    EXPECT_TRUE(friends.add(QStringLiteral("u2"), 2));
    EXPECT_TRUE(friends.add(QStringLiteral("u1"), 1));
    EXPECT_FALSE(friends.add(QStringLiteral("u2"), 3));
    EXPECT_EQ(friends.indexOf(QStringLiteral("u1")), 0);
    EXPECT_EQ(friends.toList(), (std::vector<int>{2, 1}));
}

} // namespace
