/*
 * Checks where a tapped emoji goes and how the panel's pages, dots and stored page index keep in
 * step. The fixture puts a ChatInputController in the registry before a test builds a panel; taps
 * change its text and dots change its page index. In forward mode the text goes to a
 * TranspondController instead, which the test has to register itself. The index lives in the
 * controller, so it outlasts the panel.
 */
#include "views_fixture.h"

#include "app/chat_screen/emoji_widget.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/transpond_controller.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/small_views.h"

#include <QLabel>
#include <QStackedWidget>

namespace views_test {
namespace {

class EmojiPanelTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The registry owns the controller; this pointer only borrows it and is cleared in
        // TearDown() once the controller has been removed.
        input = &framework::Registry::instance().put(std::make_unique<app::ChatInputController>());
    }
    void TearDown() override {
        // Runs after every test here, including those that did not register a forward controller.
        // Both removals come before the base class takes its own part down.
        framework::Registry::instance().remove<app::TranspondController>({}, true);
        framework::Registry::instance().remove<app::ChatInputController>({}, true);
        input = nullptr;
        ViewsTest::TearDown();
    }

    app::EmojiWidget* panel(bool transmit = false) {
        auto* made = show(new app::EmojiWidget(peer, transmit));
        // An EXPECT and not an ASSERT, because GoogleTest's fatal checks can only be used in
        // functions that return void.
        EXPECT_NE(made->pages(), nullptr) << "the built-in list is ready at once";
        return made;
    }

    // Taps the first cell of the page shown.
    static QString tapFirstCell(app::EmojiWidget& emojis) {
        auto* page = emojis.pages()->currentWidget();
        const QList<app::EmojiCell*> cells = page->findChildren<app::EmojiCell*>();
        EXPECT_FALSE(cells.isEmpty());
        // The failed check above does not stop the function, so this return keeps first() from
        // being called on an empty list.
        if (cells.isEmpty()) {
            return {};
        }
        QTest::mouseClick(cells.first(), Qt::LeftButton, {}, cells.first()->rect().center());
        return cells.first()->emoji().emoji;
    }

    app::ChatInputController* input = nullptr;
};

// A choice goes to the chat input, closes the top-most overlay and records nothing as recently used.
TEST_F(EmojiPanelTest, AChoiceGoesToTheInputAndClosesTheTopOverlay) {
    app::EmojiWidget* emojis = panel();
    int closedByHost = 0;
    emojis->afterSelection = [&closedByHost] { ++closedByHost; };
    auto* dialog = new QLabel(QStringLiteral("on top"));
    const app::OverlayHost::Id shown = app::OverlayHost::current()->showDialog(dialog, true);
    ASSERT_TRUE(app::OverlayHost::current()->isOpen(shown));

    const QString chosen = tapFirstCell(*emojis);
    EXPECT_EQ(input->contentController.text.value(), chosen);
    EXPECT_FALSE(app::OverlayHost::current()->isOpen(shown));
    EXPECT_EQ(closedByHost, 1);
    // Follows the first tap without any time passing, yet the emoji is added again: cells have no
    // pause between taps, unlike the dots. It also shows that a tap works with no dialog left to
    // close.
    tapFirstCell(*emojis);
    EXPECT_EQ(input->contentController.text.value(), chosen + chosen);
    EXPECT_FALSE(app::PreferencesStore::instance().contains(QString::fromLatin1(app::prefs::kRecent)));
    EXPECT_FALSE(emojis->picker()->config().showRecents);
}

// In forward mode only the forward page's box takes the emoji.
TEST_F(EmojiPanelTest, ForwardModeChangesOnlyTheForwardBox) {
    auto& forward = framework::Registry::instance().put(std::make_unique<app::TranspondController>());
    app::EmojiWidget* emojis = panel(true);
    // Text is put in beforehand so that an emoji landing in the wrong box would alter it.
    input->contentController.setValue(QStringLiteral("typed"), 5);
    const QString chosen = tapFirstCell(*emojis);
    EXPECT_EQ(forward.leaveMessageController.text.value(), chosen);
    EXPECT_EQ(input->contentController.text.value(), QStringLiteral("typed"));
}

// With the one built-in category both pages show the same grid; a dot moves page and index together, and
// a panel made again starts on the stored page.
TEST_F(EmojiPanelTest, PagesDotsAndTheStoredPage) {
    app::EmojiWidget* emojis = panel();
    ASSERT_EQ(emojis->pages()->count(), 2);
    EXPECT_FALSE(emojis->pageEmojis(0).isEmpty());
    EXPECT_EQ(emojis->pageEmojis(0), emojis->pageEmojis(1));
    EXPECT_EQ(emojis->currentPage(), 0);
    EXPECT_TRUE(emojis->isDotSolid(0));
    EXPECT_FALSE(emojis->isDotSolid(1));

    ASSERT_EQ(emojis->dots().size(), 2);
    QTest::mouseClick(emojis->dots().at(1), Qt::LeftButton);
    EXPECT_EQ(emojis->currentPage(), 1);
    EXPECT_EQ(input->emojiPageIndex.value(), 1);
    EXPECT_TRUE(emojis->isDotSolid(1));
    EXPECT_FALSE(emojis->isDotSolid(0));
    // A second tap of the dot within 300 ms is dropped.
    EXPECT_FALSE(emojis->tapDot(1));
    EXPECT_EQ(emojis->currentPage(), 1);
    // Advances by exactly 300 ms, so the pause must already be over at that point and not one step
    // later.
    timers.advance(300);
    EXPECT_TRUE(emojis->tapDot(0));
    EXPECT_EQ(input->emojiPageIndex.value(), 0);
    timers.advance(300);
    // Leaves the stored index at 1. A new panel that ignored it would start on page 0, so the
    // check after the rebuild can tell the difference.
    emojis->tapDot(1);

    delete emojis;
    app::EmojiWidget* again = panel();
    EXPECT_EQ(again->currentPage(), 1) << "the page the input holds";
    EXPECT_TRUE(again->isDotSolid(1));
}

} // namespace
} // namespace views_test
