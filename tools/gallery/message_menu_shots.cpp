// The message menus, the forward send menu, a mention input, the emoji picker and a card toast.
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/message_menus.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/small_views.h"
#include "app/ui_kit/toasts.h"

#include <QDir>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// Returns a window that has not been shown yet. Scenes with an overlay install the host and show
// it themselves; the others leave it to the capture.
std::unique_ptr<QWidget> backdrop(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF3, 0xF7));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

// The panel on a backdrop with room for its shadow.
std::unique_ptr<QWidget> around(QWidget* panel)
{
    // Takes the size from the panel, so the panel must have its final size by now. With 40 extra
    // pixels and an offset of (20, 16), 20 remain on the left and right, 16 above and 24 below.
    auto window = backdrop(panel->size() + QSize(40, 40));
    // The window becomes the parent and so deletes the panel along with itself.
    panel->setParent(window.get());
    panel->move(20, 16);
    return window;
}

// Serves as the builder that the picker scene hands to EmojiPicker, which supplies the config, the
// state and the parent. The cells get the state's selection callback, so a choice goes back
// through the picker.
QWidget* emojiGrid(const app::emoji::Config& config, const app::EmojiViewState& state, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(13, 8, 13, 8);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(static_cast<int>(config.rowSpacing));
    // One index runs on across the categories, so a new category follows the last emoji directly
    // and does not start a new row. With 7 columns, for example, index 9 lands in row 1, column 2.
    int index = 0;
    for (const app::CategoryEmoji& category : state.categories) {
        for (const app::Emoji& emoji : category.emojis) {
            layout->addWidget(new app::EmojiCell(emoji, config.emojiSize + 8, category, config.buttonMode,
                                                 config.skinTonesEnabled, config.skinToneIndicatorColor,
                                                 state.onEmojiSelected),
                              index / config.columns, index % config.columns);
            ++index;
        }
    }
    return grid;
}

} // namespace

// Each scene is a block of its own, so its window, and any overlay host installed on it, is
// destroyed before the next scene starts. The result turns false if one capture fails, but the
// later blocks still run.
bool captureMessageMenus(const QDir& out, const Capture& capture)
{
    bool ok = true;
    const auto file = [&](const char* name) { return out.filePath(QString::fromLatin1(name)); };
    {
        // The last argument is written as 20.0 / 3 to keep its fraction, about 6.67; with whole
        // numbers the division would give 6.
        auto window = around(app::PCChatMenuView::grid({app::ChatMenu::copy, app::ChatMenu::reply, app::ChatMenu::reSend,
                                                        app::ChatMenu::multiple, app::ChatMenu::top,
                                                        app::ChatMenu::delete_},
                                                       {}, 20.0 / 3));
        ok &= capture(window.get(), file("message_menu_grid.png"), 300);
    }
    {
        auto window = around(
            app::PCChatMenuView::list({app::ChatMenu::copy, app::ChatMenu::locate, app::ChatMenu::saveToOther}, {}));
        ok &= capture(window.get(), file("message_menu_list.png"), 300);
    }
    {
        auto window = backdrop({420, 260});
        app::OverlayHost::install(window.get());
        auto* send = new QPushButton(QStringLiteral("Send"), window.get());
        // Centred across the 420 pixel window, as (420 - 80) / 2 is 170, and low in it, which
        // leaves 200 pixels above the button for the menu.
        send->setGeometry(170, 200, 80, 30);
        window->show();
        app::showTransmitPopDialog(send);
        ok &= capture(window.get(), file("forward_send_menu.png"), 300);
    }
    {
        // Declared before the window, so it is destroyed after it; the text edit inside the window
        // holds a pointer to this controller.
        app::AtTextSpanController controller;
        controller.isAtEnabled = true;
        const QString text = QStringLiteral("Lunch at noon, @Ann and @Bob?");
        // The cached text and the old cursor position are set to the very values that setValue
        // receives below, so the controller has no difference to take for an edit of the mentions.
        controller.cachedText = text;
        controller.oldIndex = static_cast<int>(text.size());
        // Each span starts at the @ and ends just past the name: "@Ann" fills positions 15 to 18
        // and so ends at 19, "@Bob" fills 24 to 27 and ends at 28. Changing the text means
        // recounting these.
        controller.atList = {{15, 19, QStringLiteral("501"), QStringLiteral("Ann")},
                             {24, 28, QStringLiteral("502"), QStringLiteral("Bob")}};
        controller.setValue(text, static_cast<int>(text.size()));
        auto window = backdrop({460, 120});
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new app::AtTextEdit(&controller));
        ok &= capture(window.get(), file("mention_input.png"), 300);
    }
    {
        auto window = backdrop({460, 380});
        auto* layout = new QVBoxLayout(window.get());
        app::emoji::Config config;
        layout->addWidget(new app::EmojiPicker(emojiGrid, {}, {}, config));
        ok &= capture(window.get(), file("emoji_picker.png"), 300);
    }
    {
        auto window = backdrop({600, 640});
        // The toast call takes no window, so the host must be installed first for it to appear
        // here.
        app::OverlayHost::install(window.get());
        window->show();
        app::showCenterToast(QStringLiteral("Card sent"), app::ToastType::success);
        ok &= capture(window.get(), file("success_toast.png"), 500);
    }
    return ok;
}
