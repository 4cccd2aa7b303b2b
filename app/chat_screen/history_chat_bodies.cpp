// The bodies of the desktop rows in the history panel's list: each one laid out and painted by the rows' own
// delegate, cut to its bubble, so the history never draws a body of its own.
#include "app/chat_screen/chat_row_delegate.h"
#include "app/chat_screen/chat_row_layout.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/messaging/messaging_parts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace app {

namespace {

// Wide enough for a received bubble of the widest body beside its avatar.
constexpr int kHistoryBodyRowWidth = 480;

// One delegate for every history body: its layouts, avatars and pictures are shared.
ChatRowDelegate& historyBodyDelegate() {
    static QPointer<ChatRowDelegate> shared;
    if (!shared) {
        shared = new ChatRowDelegate(QCoreApplication::instance());
    }
    return *shared;
}

class HistoryChatBody final : public QWidget {
public:
    // Null when the row would show the message without a bubble.
    static HistoryChatBody* make(ChatMessagePtr message, const QString& channel, QWidget* parent) {
        if (!message) {
            return nullptr;
        }
        RowContext context;
        // Without the group flag the bubble carries no sender name: the history row shows it above.
        context.channel = channel;
        context.ownUuid = messagingOwnUuid();
        std::shared_ptr<const RowLayout> layout =
            historyBodyDelegate().layout(*message, kHistoryBodyRowWidth, context);
        if (!layout || layout->kind != RowKind::message || layout->bubble.isEmpty()) {
            return nullptr;
        }
        return new HistoryChatBody(std::move(message), std::move(layout), parent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setClipRect(rect());
        painter.translate(-m_layout->bubble.topLeft());
        historyBodyDelegate().paint(painter, *m_message, *m_layout, RowPaintState{});
    }

private:
    HistoryChatBody(ChatMessagePtr message, std::shared_ptr<const RowLayout> layout, QWidget* parent)
        : QWidget(parent)
        , m_message(std::move(message))
        , m_layout(std::move(layout)) {
        setObjectName(QStringLiteral("historyChatBody"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(int(std::ceil(m_layout->bubble.width())), int(std::ceil(m_layout->bubble.height())));
        // The history row names itself by its body's text on the accessibility bus: the painted bubble's.
        setAccessibleName(rowAccessibleContent(*m_layout, *m_message));
        ChatRowDelegate& delegate = historyBodyDelegate();
        connect(&delegate, &ChatRowDelegate::mediaReady, this, [this] { update(); });
        connect(&delegate, &ChatRowDelegate::avatarReady, this, [this] { update(); });
    }

    ChatMessagePtr m_message;
    std::shared_ptr<const RowLayout> m_layout;
};

const bool kHistoryChatBodiesInstalled = [] {
    setHistoryChatBodyFactory([](const ChatMessagePtr& message, const QString& channel, QWidget* parent) {
        return HistoryChatBody::make(message, channel, parent);
    });
    return true;
}();

} // namespace

} // namespace app
