// The message list on the desktop's accessibility bus: a list whose items are the rows in view, top to
// bottom, each named by what it shows (sender, forward line, quote, text or the kind's placeholder, time)
// and described by its send mark. The rows are painted, so without this a screen reader (and a test that
// drives the program through the bus) sees an empty box.

#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/media_bodies.h"
#include "app/chat_screen/newer_card_bodies.h"
#include "app/messaging/messaging_parts.h"
#include "framework/translations.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace app {

namespace {

void addAccessiblePart(QStringList& parts, const QString& part) {
    if (!part.trimmed().isEmpty()) {
        parts << part.trimmed();
    }
}

// The texts a file, voice or card body paints: the file's name and size, the note's length, the card's name.
QStringList mediaBodyTexts(const RowLayout& row, const ChatMessage& message) {
    switch (row.media.isEmpty() ? BodyKind::text : row.body) {
    case BodyKind::file:
        return {FileBody::shownName(message), FileBody::shownSize(message)};
    case BodyKind::voice:
        return {VoiceBody::shownLength(message)};
    case BodyKind::card:
        return {newer::ChatCardNewBody::content(message).name};
    default:
        return {};
    }
}

QStringList rowAccessibleParts(const RowLayout& row, const ChatMessage& message) {
    QStringList parts;
    addAccessiblePart(parts, row.forward ? row.forward->text : QString());
    addAccessiblePart(parts, row.name ? row.name->text : QString());
    if (row.reply) {
        addAccessiblePart(parts, row.reply->heading + row.reply->name);
        addAccessiblePart(parts, row.reply->preview);
    }
    addAccessiblePart(parts, row.pillText);
    for (const auto& [box, line] : row.noticeLines) {
        addAccessiblePart(parts, line);
    }
    if (row.text) {
        addAccessiblePart(parts, row.text->text);
    } else if (row.transfer) {
        // A transfer card names itself by what it shows: its caption and amount.
        addAccessiblePart(parts, row.transfer->facts.caption);
        addAccessiblePart(parts, row.transfer->facts.amount);
    } else if (row.pillText.isEmpty() && row.noticeLines.empty()) {
        // A picture, file, voice note or card shows no text of its own: the kind's one-line preview names it,
        // followed by what its body shows.
        const MessageNoticesLink* notices = messagingParts().notices;
        addAccessiblePart(parts, notices ? notices->getMessageToText(message) : QString());
        for (const QString& shown : mediaBodyTexts(row, message)) {
            addAccessiblePart(parts, shown);
        }
    }
    addAccessiblePart(parts, row.caption ? row.caption->text : QString());
    return parts;
}

} // namespace

QString rowAccessibleContent(const RowLayout& row, const ChatMessage& message) {
    return rowAccessibleParts(row, message).join(QStringLiteral(", "));
}

QString rowAccessibleName(const RowLayout& row, const ChatMessage& message) {
    QStringList parts = rowAccessibleParts(row, message);
    addAccessiblePart(parts, row.editText);
    addAccessiblePart(parts, row.timeText);
    return parts.join(QStringLiteral(", "));
}

// Reads the list's rows and their layouts; the interfaces of the rows in view are made on demand.
class ChatMessageListAccessible final : public QAccessibleWidget {
public:
    explicit ChatMessageListAccessible(ChatMessageList* list)
        : QAccessibleWidget(list, QAccessible::List) {}

    ~ChatMessageListAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_rows)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    [[nodiscard]] ChatMessageList* list() const { return static_cast<ChatMessageList*>(widget()); }

    // The messages of the rows in view, top to bottom.
    [[nodiscard]] std::vector<ChatMessagePtr> shownRows() const {
        std::vector<ChatMessagePtr> shown;
        const std::vector<ItemPosition> positions = list()->visiblePositions();
        for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
            if (ChatMessagePtr message = list()->model()->messageAtIndex(position->index)) {
                shown.push_back(std::move(message));
            }
        }
        return shown;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && own.isEmpty() ? framework::translate(QStringLiteral("message"))
                                                          : own;
    }

    [[nodiscard]] int childCount() const override { return static_cast<int>(shownRows().size()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const int index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        const ChatMessagePtr message = index < 0 ? nullptr : list()->model()->messageAtIndex(index);
        const std::vector<ChatMessagePtr> shown = shownRows();
        const auto found = message ? std::find(shown.begin(), shown.end(), message) : shown.end();
        return found == shown.end() ? nullptr : child(static_cast<int>(found - shown.begin()));
    }

    // The row of the message now (its time token changes once it is sent); -1 once it left the list.
    [[nodiscard]] int rowOf(const ChatMessage& message) const {
        const int row = list()->model()->rowOfTimeToken(message.timetoken);
        return row >= 0 && list()->model()->messageAtRow(row).get() == &message ? row : -1;
    }

    // The layout the message's row is painted with; null once it is not in the list.
    [[nodiscard]] std::shared_ptr<const RowLayout> layoutOf(const ChatMessage& message) const {
        const int row = rowOf(message);
        return row < 0 ? nullptr : list()->layoutOfRow(row);
    }

    // Where the row shows on screen: its bubble (or picture, or centred pill), where a person points at it;
    // the whole row for a row without one.
    [[nodiscard]] QRect globalRect(const ChatMessage& message) const {
        const int row = rowOf(message);
        if (row < 0) {
            return {};
        }
        const QRectF inViewport = list()->itemRect(list()->model()->indexOfRow(row));
        QRectF shown = inViewport;
        if (const std::shared_ptr<const RowLayout> layout = list()->layoutOfRow(row)) {
            for (const QRectF& part : {layout->bubble, layout->media, layout->pill}) {
                if (!part.isEmpty()) {
                    shown = part.translated(inViewport.topLeft());
                    break;
                }
            }
        }
        const QRect box = shown.toAlignedRect();
        return QRect(list()->viewport()->mapToGlobal(box.topLeft()), box.size());
    }

private:
    mutable QHash<const ChatMessage*, QAccessible::Id> m_rows;
};

namespace {

class ChatRowAccessible final : public QAccessibleInterface {
public:
    ChatRowAccessible(ChatMessageList* list, const ChatMessagePtr& message)
        : m_list(list)
        , m_message(message) {}

    [[nodiscard]] bool isValid() const override {
        const ChatMessagePtr message = m_message.lock();
        return message && parentList() && parentList()->rowOf(*message) >= 0;
    }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        const QRect shown = rect();
        state.invisible =
            shown.isEmpty() || !shown.intersects(QRect(m_list->viewport()->mapToGlobal(QPoint(0, 0)),
                                                       m_list->viewport()->size()));
        return state;
    }
    [[nodiscard]] QRect rect() const override {
        const ChatMessagePtr message = m_message.lock();
        return message && parentList() ? parentList()->globalRect(*message) : QRect();
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        const ChatMessagePtr message = m_message.lock();
        const std::shared_ptr<const RowLayout> row =
            message && parentList() ? parentList()->layoutOf(*message) : nullptr;
        if (!row) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return rowAccessibleName(*row, *message);
        }
        if (kind == QAccessible::Description && !row->mark.isEmpty()) {
            // The send mark: two ticks once the other side has read the message.
            return framework::translate(message->isRead ? QStringLiteral("message_read")
                                                        : QStringLiteral("sent"));
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

private:
    [[nodiscard]] ChatMessageListAccessible* parentList() const {
        return m_list ? static_cast<ChatMessageListAccessible*>(QAccessible::queryAccessibleInterface(m_list))
                      : nullptr;
    }

    QPointer<ChatMessageList> m_list;
    std::weak_ptr<ChatMessage> m_message;
};

// Rows that left the view keep their interfaces until the list has this many.
constexpr int kKeptRowInterfaces = 200;

} // namespace

QAccessibleInterface* ChatMessageListAccessible::child(int index) const {
    const std::vector<ChatMessagePtr> shown = shownRows();
    if (index < 0 || index >= static_cast<int>(shown.size())) {
        return nullptr;
    }
    const ChatMessagePtr& message = shown[static_cast<std::size_t>(index)];
    if (const auto found = m_rows.constFind(message.get()); found != m_rows.constEnd()) {
        QAccessibleInterface* row = QAccessible::accessibleInterface(*found);
        if (row && row->isValid()) {
            return row;
        }
        // A message that went and left its address to a new one.
        QAccessible::deleteAccessibleInterface(*found);
        m_rows.remove(message.get());
    }
    if (m_rows.size() >= kKeptRowInterfaces) {
        for (auto row = m_rows.begin(); row != m_rows.end();) {
            const bool inView = std::any_of(shown.begin(), shown.end(), [&row](const ChatMessagePtr& kept) {
                return kept.get() == row.key();
            });
            if (inView) {
                ++row;
            } else {
                QAccessible::deleteAccessibleInterface(row.value());
                row = m_rows.erase(row);
            }
        }
    }
    auto* row = new ChatRowAccessible(list(), message);
    m_rows.insert(message.get(), QAccessible::registerAccessibleInterface(row));
    return row;
}

int ChatMessageListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<ChatMessagePtr> shown = shownRows();
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const auto found = m_rows.constFind(shown[index].get());
        if (found != m_rows.constEnd() && QAccessible::accessibleInterface(*found) == child) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

namespace {

QAccessibleInterface* chatMessageListAccessible(const QString& className, QObject* object) {
    auto* list = qobject_cast<ChatMessageList*>(object);
    return list && className == QLatin1String("app::ChatMessageList") ? new ChatMessageListAccessible(list)
                                                                      : nullptr;
}

void installChatMessageListAccessible() {
    QAccessible::installFactory(chatMessageListAccessible);
}

} // namespace

// Installed as the app code loads: the interface is asked for only once a screen reader listens.
Q_CONSTRUCTOR_FUNCTION(installChatMessageListAccessible)

} // namespace app
