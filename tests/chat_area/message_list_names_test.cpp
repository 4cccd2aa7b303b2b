// The message list on the accessibility bus: a row whose body shows no text of its own is named by its kind
// and then by what its body shows, so a screen reader (and a scenario) can tell one file or card from
// another.
#include "chat_area_fixture.h"

#include "app/chat_screen/chat_message_list.h"

#include <QAccessible>

namespace {

using namespace chat_area_test;

class MessageListNamesTest : public ChatAreaTest {};

TEST_F(MessageListNamesTest, AFileVoiceOrCardRowNamesWhatItsBodyShows) {
    struct Case {
        const char* name;
        Json map;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"file",
         Json{{"mType", "file"}, {"fileName", "loom-notes.txt"}, {"size", 24}, {"path", "https://f/n"}},
         "loom-notes.txt, 24.00 B"},
        {"voice note", Json{{"mType", "voice"}, {"timeLength", 75}, {"path", "https://f/v"}}, "01:15"},
        {"contact card",
         Json{{"mType", "card"}, {"fName", "Alan Turing"}, {"id", 100003}, {"cardAvatar", ""}},
         "Alan Turing"},
    };
    qint64 token = 17'000'000'000'000'000;
    for (const Case& c : cases) {
        token += 600'000'000;
        addReadPeerMessage(token, c.map);
    }
    page->bind();
    drain();
    app::ChatMessageList* list = page->list();
    list->model()->sync();
    drain();
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(rows, nullptr);
    QStringList names;
    for (int i = 0; i < rows->childCount(); ++i) {
        names << rows->child(i)->text(QAccessible::Name);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString named = QString::fromUtf8(c.named);
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& n) {
            return n.contains(named);
        })) << names.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace
