// The keyed list of a conversation's messages and of the contact store's contacts.
#include "app/messaging/im_list.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using List = app::IMList<qint64, QString>;

// Takes begin and end from two separate keys() calls, so it relies on both calls handing out the
// same sequence and not a fresh copy.
std::vector<qint64> keysOf(const List& list) {
    return {list.keys().begin(), list.keys().end()};
}

TEST(IMList, KeysStayUniqueAndNewestFirstWhileAdditionsKeepTheirOwnOrder) {
    List list;
    EXPECT_TRUE(list.add(20, QStringLiteral("b"), app::Order::desc));
    EXPECT_TRUE(list.add(10, QStringLiteral("a"), app::Order::desc)); // older: appended
    EXPECT_TRUE(list.add(30, QStringLiteral("c"), app::Order::desc)); // newer: in front
    EXPECT_TRUE(list.add(25, QStringLiteral("x"), app::Order::desc)); // in between: sorted in
    // The key is taken, so the second add is refused and "y" is thrown away; the list still has
    // four entries.
    EXPECT_FALSE(list.add(25, QStringLiteral("y"), app::Order::desc));
    EXPECT_EQ(list.getByKey(25), QStringLiteral("x")) << "a present key keeps its value";
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{30, 25, 20, 10}));
    EXPECT_EQ(list.toList(), (std::vector<QString>{"b", "a", "c", "x"})) << "in the order they were added";
    EXPECT_EQ(list.firstAdded(2), (std::vector<QString>{"b", "a"}));

    // Positions follow the sorted keys 30, 25, 20, 10 and not the additions, so position 1 is key
    // 25 with "x". Four entries fill positions 0 to 3; 4 and -1 give an empty result.
    EXPECT_EQ(list.first(), QStringLiteral("c"));
    EXPECT_EQ(list.index(1), QStringLiteral("x"));
    EXPECT_FALSE(list.index(4));
    EXPECT_FALSE(list.index(-1));
    EXPECT_EQ(list.indexOf(20), 2);
    EXPECT_EQ(list.indexOf(99), -1);
    // The results fit a walk along the sorted keys, where the values read c, x, b, a: the first
    // below "c" is b, and the last above "a" is b too. Along the additions (b, a, c, x) the second
    // search would end at "x".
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
    // The additions now read 10, 30, 25, 20. Keys 30 and 25 are dropped midway and 20 must still
    // be tested, so a removal may not make the walk skip an entry. Key 20 stays because the
    // comparison is strict.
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

// The look-ups by key and position and the walk of what was added since a stamp stay in step with a plain
// model of the list through insertions at either end and in between, removals, re-keying, updates and a
// clear.
TEST(IMList, LookUpsStayInStepWithTheListThroughEveryChange) {
    enum class Op { add, remove, rekey, update, clear };
    struct Step {
        Op op;
        qint64 key;
        qint64 newKey = 0;
    };
    // An add or rekey step must bring in a key that is not in the list at that point, and an
    // update step must name one that is: the model takes it that the add succeeds and that an
    // update adds nothing. Key 1234 is never added, so step 16 tries a removal that finds nothing.
    const Step steps[] = {
        {Op::add, 50}, {Op::add, 40}, {Op::add, 60},  {Op::add, 45},    {Op::add, 55},
        {Op::add, 10}, {Op::add, 99}, {Op::add, 47},  {Op::remove, 45}, {Op::remove, 99},
        {Op::remove, 10}, {Op::rekey, 47, 70}, {Op::rekey, 55, 5}, {Op::update, 50}, {Op::add, 45},
        {Op::remove, 1234}, {Op::clear, 0}, {Op::add, 30}, {Op::add, 31}, {Op::add, 29},
    };
    List list;
    // The model: the keys with their values, and the keys in the order they were added.
    std::map<qint64, QString> values;
    std::vector<qint64> added;
    // Taken from the empty list, so the walk since it covers the first four steps in full. A stamp
    // stays in use across the clear: the one from step 16 must still find key 30, added in step
    // 18.
    std::uint64_t stamp = list.addedCount();
    std::vector<qint64> addedSinceStamp;
    int number = 0;
    for (const Step& step : steps) {
        // The step number serves as the value, so a stale value shows up: the update in step 14
        // turns the value of key 50 from "1" into "14".
        const QString value = QString::number(++number);
        switch (step.op) {
        case Op::add:
            EXPECT_TRUE(list.add(step.key, value, app::Order::desc));
            values[step.key] = value;
            added.push_back(step.key);
            addedSinceStamp.push_back(step.key);
            break;
        case Op::remove:
            EXPECT_EQ(list.remove(step.key).has_value(), values.erase(step.key) == 1);
            std::erase(added, step.key);
            std::erase(addedSinceStamp, step.key);
            break;
        // Re-keying is a removal and an addition, so the entry counts as new. Key 47 was added in
        // step 8, before the stamp taken there, yet as 70 in step 12 it belongs to the walk since
        // that stamp.
        case Op::rekey: {
            const std::optional<QString> moved = list.remove(step.key);
            ASSERT_TRUE(moved);
            EXPECT_TRUE(list.add(step.newKey, *moved, app::Order::desc));
            values[step.newKey] = *moved;
            values.erase(step.key);
            std::erase(added, step.key);
            std::erase(addedSinceStamp, step.key);
            added.push_back(step.newKey);
            addedSinceStamp.push_back(step.newKey);
            break;
        }
        case Op::update:
            list.update(step.key, value);
            values[step.key] = value;
            break;
        case Op::clear:
            list.clear();
            values.clear();
            added.clear();
            addedSinceStamp.clear();
            break;
        }
        const std::string at = "after step " + std::to_string(number);
        std::vector<qint64> newestFirst;
        // std::map keeps its keys ascending, so walking it backwards gives the newest-first order
        // the list must have.
        for (auto entry = values.rbegin(); entry != values.rend(); ++entry) {
            newestFirst.push_back(entry->first);
        }
        ASSERT_EQ(keysOf(list), newestFirst) << at;
        for (int position = 0; position < int(newestFirst.size()); ++position) {
            const qint64 key = newestFirst[std::size_t(position)];
            EXPECT_EQ(list.indexOf(key), position) << at << " key " << key;
            EXPECT_EQ(list.index(position), values[key]) << at << " position " << position;
            EXPECT_EQ(list.getByKey(key), values[key]) << at << " key " << key;
        }
        EXPECT_EQ(list.indexOf(1234), -1) << at;
        std::vector<qint64> walked;
        list.forEachAdded([&](const qint64& key, const QString&) { walked.push_back(key); });
        EXPECT_EQ(walked, added) << at;
        walked.clear();
        list.forEachAddedSince(stamp, [&](const qint64& key, const QString&) { walked.push_back(key); });
        EXPECT_EQ(walked, addedSinceStamp) << at;
        // A new stamp every few steps: the walk since it starts empty.
        if (number % 4 == 0) {
            stamp = list.addedCount();
            addedSinceStamp.clear();
        }
    }
}

TEST(IMList, WithoutAnOrderKeysAscend) {
    List list;
    for (qint64 key : {5, 9, 1, 7}) {
        list.add(key, QString::number(key));
    }
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{1, 5, 7, 9}));
    // An update of an absent key adds it, here at its sorted place between 1 and 5.
    list.update(3, QStringLiteral("3"));
    EXPECT_EQ(keysOf(list), (std::vector<qint64>{1, 3, 5, 7, 9}));

    // Moving keeps the entries reachable.
    List moved = std::move(list);
    // A look-up, a removal and the key order are checked on the new list, since the three depend
    // on its inner records still matching after the move.
    EXPECT_EQ(moved.getByKey(7), QStringLiteral("7"));
    EXPECT_EQ(moved.remove(7), QStringLiteral("7"));
    EXPECT_EQ(keysOf(moved), (std::vector<qint64>{1, 3, 5, 9}));
}

TEST(IMList, ContactsKeyedByText) {
    app::IMList<QString, int> friends;
    EXPECT_TRUE(friends.add(QStringLiteral("u2"), 2));
    EXPECT_TRUE(friends.add(QStringLiteral("u1"), 1));
    EXPECT_FALSE(friends.add(QStringLiteral("u2"), 3));
    // "u1" was added second but sorts before "u2", so it has position 0, while toList() keeps the
    // order of the additions.
    EXPECT_EQ(friends.indexOf(QStringLiteral("u1")), 0);
    EXPECT_EQ(friends.toList(), (std::vector<int>{2, 1}));
}

} // namespace
