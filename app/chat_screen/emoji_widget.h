#pragma once

#include "app/messaging/message_body.h"
#include "app/ui_kit/emoji_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace app {

class ChatInputController;
class EmojiPicker;
struct EmojiViewState;

// The emoji panel of the chat input and of the forward page: two pages of emoji grids (the picker's first
// and last category), the page dots, a divider and the category icon. Built on the UI kit's picker with the
// recents and the compatibility check off, so nothing is recorded as recently used. A choice goes to the
// forward page's box in forward mode, else to the chat input, and then closes the top-most dialog of the
// overlay. The
// page lives in the input controller's emoji page index: a new panel starts on that page and a page change
// stores it, so the dots of every panel of that input agree.
class EmojiWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellSize = 32;
    static constexpr int kPageCount = 2;

    explicit EmojiWidget(MessageBodyPtr messageBody = {}, bool isTransmit = false, QWidget* parent = nullptr);
    ~EmojiWidget() override;

    [[nodiscard]] const MessageBodyPtr& messageBody() const { return m_messageBody; }
    [[nodiscard]] bool isTransmit() const { return m_isTransmit; }
    [[nodiscard]] EmojiPicker* picker() const { return m_picker; }
    // The page view, the dots and the grids; null until the picker's list is ready.
    [[nodiscard]] QStackedWidget* pages() const { return m_pages; }
    [[nodiscard]] QList<QWidget*> dots() const { return m_dots; }
    // The page shown; 0 before the list is ready.
    [[nodiscard]] int currentPage() const;
    // Whether the dot of a page is drawn solid.
    [[nodiscard]] bool isDotSolid(int page) const;
    // The emoji of each page's grid, in order.
    [[nodiscard]] QList<QString> pageEmojis(int page) const;

    // Shows a page and stores it in the input controller's index (a swipe or a dot).
    void goToPage(int page);
    // A tap on a dot: one per 300 ms.
    bool tapDot(int page);

    // Run after each choice (the host closes its popup); set by the host.
    std::function<void()> afterSelection;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildView(const EmojiViewState& state, QWidget* parent);
    void choose(const Emoji& chosen);
    void showStoredPage();
    void refreshDots();

    MessageBodyPtr m_messageBody;
    QPointer<ChatInputController> m_input;
    bool m_isTransmit = false;
    EmojiPicker* m_picker = nullptr;
    QPointer<QStackedWidget> m_pages;
    QList<QWidget*> m_dots;
    int m_dragStartX = -1;
};

} // namespace app
