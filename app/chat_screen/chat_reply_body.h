#pragma once

#include "app/conversation/chat_text_links.h"
#include "app/service/records/chat_message.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace app {

struct TextBlock;

// The answered message of one reply row, read from the conversation's table once. Until the read is done
// the quote block shows its heading with no name and no preview; a message that is not in the table
// removes the block.
struct ReplyQuote {
    enum class State { loading, shown, absent };
    State state = State::loading;
    ChatMessagePtr quoted;
    // The answered sender's shown name and the one-line preview of the answered message.
    QString name;
    QString preview;
};

// The quotes of the reply rows, by channel and time token of the reply: a bounded cache beside the rows'
// layouts, so that a repaint or a new layout of the same row never reads the table again (a row evicted
// from it may). loaded tells the list to lay the row out again.
class ReplyQuotes final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCacheSize = 400;
    static ReplyQuotes& instance();

    // The quote of a reply row; the first ask starts its read.
    std::shared_ptr<const ReplyQuote> quoteFor(const QString& channel, const ChatMessage& reply);
    // A quote known without reading the table (the gallery's scenes have no database).
    void preset(const QString& channel, qint64 replyRow, ReplyQuote quote);
    // How many reads were started (what the cache saves).
    [[nodiscard]] int readsStarted() const { return m_reads; }
    void clear();

signals:
    void loaded(qint64 replyTimeToken);

private:
    QCache<QString, std::shared_ptr<ReplyQuote>> m_quotes{kCacheSize};
    int m_reads = 0;
};

// The shown name of a message's sender: the friend's remark, else his nickname; the message's nickname
// when he is no friend.
[[nodiscard]] QString senderDisplayName(const ChatMessage& message);
// The one-line preview of a message (the conversation list's); empty for none.
[[nodiscard]] QString messagePreviewText(const ChatMessage* message);
// The mention text of a mention message with shown names: each mention "@" + the friend's remark or
// nickname, else the carried name, a blank after the mentions of a place.
[[nodiscard]] QString mentionTextWithNames(const QString& text, const QString& userList);

// What a small picture beside a quoted message shows, by the quoted message's kind.
struct QuoteThumb {
    enum class Kind { none, image, file, voice, video, card };
    Kind kind = Kind::none;
    QString address;
    double radius = 5;
};
// The quote block's and the reply bar's picture of the answered message.
[[nodiscard]] QuoteThumb quoteThumbOf(const ChatMessage* quoted, bool inBar);
void paintQuoteThumb(QPainter& painter, const QRectF& box, const QuoteThumb& thumb);

// The reply body of a message row: the quote block over the reply's own content.
struct ReplyBodyLayout {
    std::shared_ptr<const ReplyQuote> quote;
    bool own = false;
    // In row coordinates once the row is placed; empty without a quote block.
    QRectF quoteBox;
    QRectF bar;
    QRectF thumbBox;
    QuoteThumb thumb;
    QPointF headingAt;
    QPointF previewAt;
    QString heading;
    QString name;
    QString preview;
    void translate(QPointF by);
};

// The parts layoutRow takes for a reply: the quote block (its height), the own content's text and the
// width the body needs at least.
struct ReplyBodyParts {
    ReplyBodyLayout body;
    double quoteHeight = 0;
    QString contentText;
    std::vector<std::pair<int, int>> mentions;
    std::vector<LinkSpan> links;
    double contentPixel = 15;
    double minWidth = 0;
};
[[nodiscard]] ReplyBodyParts layoutReplyBody(const ChatMessage& reply, const QString& channel, bool own,
                                             double maxWidth);
void paintReplyBody(QPainter& painter, const ReplyBodyLayout& body);

} // namespace app
