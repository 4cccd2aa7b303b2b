// The list model of the open conversation against the conversation's list: whatever changed between two
// syncs, its rows end as the list's entries, oldest first, and what it told the views takes a mirror of
// the rows to the same place.
#include "app/chat_screen/chat_list_model.h"
#include "tests/chat_page/chat_rows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace chat_page_test;

// The rows as a view knows them: only from the model's notifications.
struct Mirror {
    std::vector<qint64> rows;

    // Each connection captures this mirror's address, so the mirror must stay where it is and
    // outlive the last notification of the model.
    explicit Mirror(app::ChatListModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this, &model](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row) {
                                 // Going upwards from first puts each token at its final position,
                                 // since everything before it is already in place. The token is
                                 // read during the notification, so the model must already hold
                                 // the new rows by then, at the announced numbers.
                                 rows.insert(rows.begin() + row, tokenAt(model, row));
                             }
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             // Qt's last is inclusive while the end of erase is exclusive, hence
                             // the + 1: a removal of 4 to 4 drops exactly one token.
                             rows.erase(rows.begin() + first, rows.begin() + last + 1);
                         });
        // A reset carries no ranges, so the only way to follow it is to read every row again.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model] {
            rows.clear();
            for (int row = 0; row < model.rowCount(); ++row) {
                rows.push_back(tokenAt(model, row));
            }
        });
    }
    static qint64 tokenAt(const app::ChatListModel& model, int row) {
        return model.data(model.index(row), app::ChatListModel::TimeTokenRole).toLongLong();
    }
};

TEST(ListModelSync, RowsFollowTheListThroughAdditionsAnywhereRemovalsAndReplacements) {
    enum class Op { add, remove, replace };
    struct Change {
        Op op;
        int at; // in steps of 100 from the base token
    };
    struct Step {
        const char* name;
        std::vector<Change> changes; // between two syncs
    };
    // The steps share one conversation and build on each other, so their order matters: removing 5
    // works only because "between kept rows" added it. With the 8 listed before the loop, the
    // tokens after four steps are 1, 2, 3, 5, 7, 8 and 10 to 14.
    const Step steps[] = {
        {"one newest", {{Op::add, 10}}},
        {"a burst of newest", {{Op::add, 11}, {Op::add, 12}, {Op::add, 13}, {Op::add, 14}}},
        {"an older page", {{Op::add, 3}, {Op::add, 2}, {Op::add, 1}}},
        {"between kept rows", {{Op::add, 5}, {Op::add, 7}}},
        {"at both ends and between at once", {{Op::add, 0}, {Op::add, 20}, {Op::add, 6}, {Op::add, 21}}},
        {"a removal", {{Op::remove, 5}}},
        {"a removal and additions", {{Op::remove, 20}, {Op::add, 22}, {Op::add, 4}}},
        {"a replaced message", {{Op::replace, 11}}},
        {"a re-keyed message", {{Op::remove, 12}, {Op::add, 30}}},
        {"newest again after the slow way", {{Op::add, 31}, {Op::add, 32}}},
        {"nothing", {}},
    };
    const app::MessageBodyPtr conversation = app::MessageBody::create(0, QStringLiteral("chpeer0001"));
    list(conversation, textMessage(baseToken() + 8 * 100, "first"));
    app::ChatListModel model;
    model.setConversation(conversation);
    Mirror mirror(model);
    // The mirror connects after setConversation and has missed that first row, so it is seeded by
    // hand. Later inserts would otherwise land at wrong positions.
    mirror.rows = {Mirror::tokenAt(model, 0)};
    for (const Step& step : steps) {
        for (const Change& change : step.changes) {
            const qint64 token = baseToken() + change.at * 100;
            const std::string text = std::string(step.name) + " " + std::to_string(change.at);
            switch (change.op) {
            case Op::add:
                list(conversation, textMessage(token, text));
                break;
            case Op::remove:
                ASSERT_TRUE(conversation->messages.remove(token)) << step.name;
                break;
            case Op::replace:
                // The token stays the same here, so the mirror's comparison cannot notice a row
                // that still holds the old message. The messageAtRow check below can.
                conversation->messages.update(token, textMessage(token, text));
                break;
            }
        }
        model.sync();
        const std::deque<qint64>& keys = conversation->messages.keys();
        // The keys run newest first and the rows oldest first, hence the reversed copy: after the
        // first step the keys are 10, 8 and the rows 8, 10.
        const std::vector<qint64> oldestFirst(keys.rbegin(), keys.rend());
        EXPECT_EQ(mirror.rows, oldestFirst) << step.name;
        // This has to stop the test on a mismatch, because the loop below uses the model's row
        // numbers to index oldestFirst.
        ASSERT_EQ(model.rowCount(), int(oldestFirst.size())) << step.name;
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.messageAtRow(row), conversation->messages.getByKey(oldestFirst[std::size_t(row)]))
                << step.name << " row " << row;
            EXPECT_EQ(model.rowOfTimeToken(oldestFirst[std::size_t(row)]), row) << step.name;
        }
    }
}

} // namespace
