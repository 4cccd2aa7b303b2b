#include "contacts_fixture.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

using namespace contacts_tests;

struct Group {
    QString letter;
    QStringList names;
    bool operator==(const Group&) const = default;
};

std::vector<Group> groupsOf(const QList<app::ContactLetterGroup>& grouped) {
    std::vector<Group> groups;
    for (const app::ContactLetterGroup& each : grouped) {
        QStringList names;
        for (const app::FriendList& member : each.friends) {
            names << member.nickName.value_or(QString()) +
                         (member.friendRemark ? "/" + *member.friendRemark : "");
        }
        groups.push_back({each.letter, names});
    }
    return groups;
}

std::string describe(const std::vector<Group>& groups) {
    QStringList parts;
    for (const Group& each : groups) {
        parts << each.letter + ":" + each.names.join(',');
    }
    return parts.join(" | ").toStdString();
}

// A friend written "nick" or "nick/remark"; "-" in front makes a record without user id.
app::FriendList parse(QString text, qint64 id) {
    const bool noUser = text.startsWith(QLatin1Char('-'));
    if (noUser) {
        text.remove(0, 1);
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    app::FriendList made = slash < 0 ? contact(id, text) : contact(id, text.left(slash), text.mid(slash + 1));
    if (noUser) {
        made.userId.reset();
    }
    return made;
}

class ContactsOrderTest : public ContactsFixture {};

TEST_F(ContactsOrderTest, FriendsAreIndexedAndOrderedByTheirNames) {
    QStringList forty;
    for (int i = 0; i < 40; ++i) {
        forty << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QStringList shuffled = forty;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[3], shuffled[30]);

    const struct {
        const char* name;
        QStringList friends;
        std::vector<Group> groups;
    } cases[] = {
        {"Latin names in both cases: upper case first",
         {"bob", "Anna", "alice"},
         {{"A", {"Anna", "alice"}}, {"B", {"bob"}}}},
        {"a leading digit goes under # at the end, an accented capital under its base letter",
         {"9lives", "Émile", "zed"},
         {{"E", {"Émile"}}, {"Z", {"zed"}}, {"#", {"9lives"}}}},
        {"a blank remark falls back to the nickname, a leading blank goes under #",
         {"carl/   ", "dan/ dora", "Bea"},
         {{"B", {"Bea"}}, {"C", {"carl/   "}}, {"#", {"dan/ dora"}}}},
        {"the remark wins over the nickname", {"zoe/Amy", "Ben"}, {{"A", {"zoe/Amy"}}, {"B", {"Ben"}}}},
        {"a record without user id has no letter", {"-Nobody", "Ann"}, {{"", {"Nobody"}}, {"A", {"Ann"}}}},
        {"a Chinese name and its traditional form read with z",
         {QStringLiteral("张伟"), QStringLiteral("張偉"), QStringLiteral("Yan")},
         {{"Y", {"Yan"}}, {"Z", {QStringLiteral("张伟"), QStringLiteral("張偉")}}}},
        {"within # an @ name comes first and a # name last",
         {"#hash", "1one", "@at"},
         {{"#", {"@at", "1one", "#hash"}}}},
        {"forty friends of one letter stay in name order", shuffled, {{"K", forty}}},
        {"no friends", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<app::FriendList> friends;
        qint64 id = 1;
        for (const QString& each : c.friends) {
            friends << parse(each, id++);
        }
        app::ContactsGrouping::sortListBySuspensionTag(friends);
        const QList<app::ContactLetterGroup> grouped = app::ContactsGrouping::groupingOfContacts(friends);
        const std::vector<Group> groups = groupsOf(grouped);
        EXPECT_EQ(groups, c.groups) << describe(groups);
        // The list itself ends in display order.
        QStringList flat;
        for (const Group& each : c.groups) {
            flat << each.names;
        }
        QStringList listed;
        for (const app::FriendList& member : friends) {
            listed << member.nickName.value_or(QString()) +
                          (member.friendRemark ? "/" + *member.friendRemark : "");
        }
        EXPECT_EQ(listed, flat);
    }
}

TEST_F(ContactsOrderTest, TheComparatorsAreStrictWeakOrderings) {
    QRandomGenerator random(20261216);
    const QStringList pieces{"@", "#", "a", "A", "b", "1", " ", QStringLiteral("é"), "@", "#"};
    auto randomText = [&] {
        QString text;
        const int length = 1 + int(random.bounded(3));
        for (int i = 0; i < length; ++i) {
            text += pieces.at(int(random.bounded(int(pieces.size()))));
        }
        return text;
    };
    std::vector<QString> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back(randomText());
    }
    const std::vector<QString> letters{"@", "#", "A", "B", "Z", "", "#", "@"};
    const struct {
        const char* name;
        bool (*before)(const QString&, const QString&);
        std::vector<QString> keys;
    } orders[] = {
        {"names", app::contactNameBefore, names},
        {"letters", app::indexLetterBefore, letters},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        const std::vector<QString>& keys = order.keys;
        for (const QString& a : keys) {
            ASSERT_FALSE(order.before(a, a)) << a.toStdString();
        }
        for (int i = 0; i < 20000; ++i) {
            const QString& a = keys[random.bounded(int(keys.size()))];
            const QString& b = keys[random.bounded(int(keys.size()))];
            const QString& c = keys[random.bounded(int(keys.size()))];
            ASSERT_FALSE(order.before(a, b) && order.before(b, a))
                << a.toStdString() << " " << b.toStdString();
            if (order.before(a, b) && order.before(b, c)) {
                ASSERT_TRUE(order.before(a, c))
                    << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
            }
            // Incomparability is transitive too.
            const bool abEqual = !order.before(a, b) && !order.before(b, a);
            const bool bcEqual = !order.before(b, c) && !order.before(c, b);
            if (abEqual && bcEqual) {
                ASSERT_TRUE(!order.before(a, c) && !order.before(c, a));
            }
        }
    }
    // A large list with many "@" and "#" names sorts without trouble and in class order.
    QList<app::FriendList> friends;
    for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
        friends << contact(i + 1, names[std::size_t(i)]);
    }
    app::ContactsGrouping::sortListBySuspensionTag(friends);
    ASSERT_EQ(friends.size(), 1000);
    for (qsizetype i = 1; i < friends.size(); ++i) {
        ASSERT_FALSE(app::contactNameBefore(friends[i].userNamePinyin(), friends[i - 1].userNamePinyin()));
    }
}

} // namespace
