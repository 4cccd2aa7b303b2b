/*
 * Feeds phrase lists through the fake server and checks what the phrases panel shows and sends. A
 * list travels from the fake answer through the conversation's phrase controller to the panel's
 * rows, and a tap on a row travels back out as a message on the peer's channel. Tests load the
 * phrases first, then build the panel, and may load again to see it rebuild. Throttling runs on
 * the manual clock, so a repeated tap counts only after the timers are advanced.
 */
#include "bottom_panels_fixture.h"

#include "app/message_views/zavezozor_useful_expressions_view.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/throttle_button.h"

#include <QLabel>
#include <QScrollArea>

namespace {

using namespace bottom_panels_test;
using app::ZavezozorUsefulExpressionsView;

// Without a text the key is left out altogether, which models a record that lacks the field.
// sort_time falls as id rises: id 1 gets 9 and id 4 gets 6.
Json phraseJson(qint64 id, std::optional<QString> text) {
    Json phrase{{"id", id}, {"msg_keyboard", ""}, {"sort_time", 10 - id}};
    if (text) {
        phrase["often_messsage"] = text->toStdString();
    }
    return phrase;
}

class PhrasesPanelTest : public BottomPanelsTest {
protected:
    // The server's phrase list, read by the conversation's phrase controller.
    void servePhrases(std::vector<Json> phrases) {
        Json list = Json::array();
        for (Json& phrase : phrases) {
            list.push_back(std::move(phrase));
        }
        const auto total = static_cast<qint64>(list.size());
        server.on(kPhraseListPath, ApiAnswer::success(Json{
                                       {"list", list}, {"pageNum", 0}, {"pageSize", 50}, {"total", total}}));
        // The count is taken before asking, so a later call waits for its own request and is not
        // satisfied by an earlier one.
        const qsizetype before = server.requestsTo(kPhraseListPath).size();
        chat->usefulExpressionsController->requestList(true);
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kPhraseListPath).size() > before; }));
        // The wait above ends when the request arrives; draining lets the answer reach the
        // controller and the panel.
        drain();
    }

    ZavezozorUsefulExpressionsView* phrasesPanel() {
        QWidget* made = app::makePhrasesPanel(*chat, window.get());
        auto* view = qobject_cast<ZavezozorUsefulExpressionsView*>(made);
        EXPECT_NE(view, nullptr);
        // Checked before place(), which sets this same height itself and would hide a wrong one.
        EXPECT_EQ(made->height(), app::kBottomPanelHeight);
        return place(view);
    }

    static QStringList textsOf(const ZavezozorUsefulExpressionsView& view) {
        QStringList texts;
        for (const QLabel* label : view.phraseLabels()) {
            texts << label->text();
        }
        return texts;
    }

    // The texts published into the open conversation since the last look.
    QStringList newTexts() {
        QStringList texts;
        const std::vector<Json> sent = publishedOn(kPeerChannel);
        for (std::size_t i = looked; i < sent.size(); ++i) {
            texts << QString::fromStdString(sent[i].value("text", std::string("<none>")));
        }
        looked = sent.size();
        return texts;
    }

    std::size_t looked = 0;
};

TEST_F(PhrasesPanelTest, TheEmptyStateLiesBetweenHeaderAndFooter) {
    servePhrases({});
    std::unique_ptr<ZavezozorUsefulExpressionsView> view(phrasesPanel());
    ASSERT_NE(view->emptyTip(), nullptr);
    EXPECT_EQ(view->emptyTip()->text(), framework::translate(QStringLiteral("useful_expressions_empty_tip")));
    EXPECT_TRUE(view->sendButtons().isEmpty());
    QWidget* header = view->findChild<QWidget*>(QStringLiteral("phrasesHeader"));
    QWidget* footer = view->findChild<QWidget*>(QStringLiteral("phrasesFooter"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(footer, nullptr);
    // The tip's corner is mapped into the panel's coordinates, since its own position is relative
    // to its direct parent.
    const QPoint tip = view->emptyTip()->mapTo(view.get(), QPoint(0, 0));
    EXPECT_GT(tip.y(), header->geometry().bottom());
    EXPECT_LT(tip.y() + view->emptyTip()->height(), footer->geometry().top());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("phrasesTitle"))->text(),
              framework::translate(QStringLiteral("useful_expressions")));
}

TEST_F(PhrasesPanelTest, RowsFollowTheListInOrderAndSendByTheirIndex) {
    servePhrases({phraseJson(1, QStringLiteral("On my way!")),
                  phraseJson(2, QStringLiteral("Call me later.")), phraseJson(3, std::nullopt),
                  phraseJson(4, QStringLiteral("Thanks"))});
    std::unique_ptr<ZavezozorUsefulExpressionsView> view(phrasesPanel());
    EXPECT_EQ(view->emptyTip(), nullptr);
    EXPECT_EQ(textsOf(*view), (QStringList{"On my way!", "Call me later.", "", "Thanks"}));
    ASSERT_EQ(view->sendButtons().size(), 4);
    EXPECT_EQ(view->sendButtons().front()->text(), framework::translate(QStringLiteral("send")));

    // The second phrase.
    click(view->sendButtons().at(1));
    // The numbers given to published() are running totals for the channel: 1, 2 and 3 in this
    // test, as the dropped tap adds none.
    published(kPeerChannel, 1);
    EXPECT_EQ(newTexts(), QStringList{"Call me later."});
    // The manual clock has not moved since the first tap, so this one falls inside the throttle
    // however slowly the test runs.
    click(view->sendButtons().at(1));
    drain();
    EXPECT_EQ(newTexts(), QStringList()) << "a second tap within 300 ms is dropped";
    timers.advance(300);

    // A phrase without text still goes out by its index.
    click(view->sendButtons().at(2));
    published(kPeerChannel, 2);
    EXPECT_EQ(newTexts(), QStringList{""});

    // The list changes: the body follows.
    servePhrases({phraseJson(4, QStringLiteral("Thanks")), phraseJson(1, QStringLiteral("On my way!"))});
    // Delivers pending deferred deletions, so widgets of the old rows are gone before the new ones
    // are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The served order wins over sort_time: phrase 4 with 6 stays ahead of phrase 1 with 9.
    EXPECT_EQ(textsOf(*view), (QStringList{"Thanks", "On my way!"}));
    timers.advance(300);
    // Index 0 now has to send the new first phrase; a button still tied to the old list would send
    // "On my way!".
    click(view->sendButtons().at(0));
    published(kPeerChannel, 3);
    EXPECT_EQ(newTexts(), QStringList{"Thanks"});

    servePhrases({});
    EXPECT_NE(view->emptyTip(), nullptr);
    EXPECT_TRUE(view->sendButtons().isEmpty());
}

TEST_F(PhrasesPanelTest, AddAndAmendReachTheirControllerOperations) {
    servePhrases({phraseJson(1, QStringLiteral("On my way!"))});
    // Both controllers are registered before the taps that have to reach them, and the registry
    // owns them until the fixture's teardown.
    auto& add = framework::Registry::instance().put(
        std::make_unique<app::UsefulExpressionsAddController>(*repository));
    auto& list = framework::Registry::instance().put(
        std::make_unique<app::UsefulExpressionsListController>(*repository));
    drain();
    std::unique_ptr<ZavezozorUsefulExpressionsView> view(phrasesPanel());
    app::ChatUsefulExpressionsController& phrases = *chat->usefulExpressionsController;
    ASSERT_FALSE(phrases.isAddShown.value());
    ASSERT_FALSE(phrases.isEditListShown.value());

    click(view->addButton());
    // Opening shows in two places, the flag of the conversation's phrase controller and the one of
    // the add controller, and both have to change.
    EXPECT_TRUE(phrases.isAddShown.value());
    EXPECT_TRUE(add.isShown.value()) << "the add panel opened";
    EXPECT_FALSE(phrases.isEditListShown.value());

    click(view->editButton());
    EXPECT_TRUE(phrases.isEditListShown.value());
    EXPECT_TRUE(list.isShown.value()) << "the edit list opened";
    EXPECT_TRUE(newTexts().isEmpty()) << "nothing is sent";
}

} // namespace
