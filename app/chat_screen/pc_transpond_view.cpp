#include "app/chat_screen/pc_transpond_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/conversation/transpond_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/emoji_text.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_manage_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/file_manager.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/message_menus.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kRightPane = 0xFFF5F5F7;
constexpr int kShortNameLength = 12;

QFont fontOf(qreal pixels, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* paneLabel(const QString& content, qreal size, QRgb color, QWidget* parent,
                  int weight = QFont::Normal) {
    auto* made = new QLabel(content, parent);
    made->setFont(fontOf(size, weight));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    made->setPalette(palette);
    return made;
}

QString forwardedKind(const ChatMessage& message) {
    const MessageMap& map = *message.map;
    QString kind = message_values::textAt(map, "mType").value_or(QString());
    if (kind == QLatin1String("reply")) {
        kind = message_values::textAt(map, "replyType").value_or(QString());
    }
    return kind;
}

// A rounded surface in one colour.
class Panel final : public QWidget {
public:
    Panel(QColor color, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_color(color)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_color;
    qreal m_radius;
};

// A filled or grey rounded button whose label can change.
class LabelButton final : public TapArea {
public:
    LabelButton(QString label, bool primary, std::function<void()> onTap, QWidget* parent = nullptr)
        : TapArea(std::move(onTap), parent)
        , m_label(std::move(label))
        , m_primary(primary) {
        setCursor(Qt::PointingHandCursor);
        // The label is painted: the accessibility bus reads it here.
        setAccessibleName(m_label);
    }
    void setLabel(const QString& label) {
        m_label = label;
        setAccessibleName(m_label);
        update();
    }
    [[nodiscard]] QString labelText() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_primary ? QColor::fromRgba(kMessagingViolet) : QColor(0xFFE9E9EE));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(m_primary ? Qt::white : QColor::fromRgba(kMessagingDarkText));
        painter.setFont(fontOf(13.33, QFont::Medium));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    bool m_primary;
};

// An icon of the app's assets, or a small drawing of its meaning when the asset is missing.
class Icon final : public TapArea {
public:
    enum class Glyph { tick, untick, close, forward, search };
    Icon(QString asset, Glyph glyph, int side, std::function<void()> onTap = {}, QWidget* parent = nullptr)
        : TapArea(std::move(onTap), parent)
        , m_asset(std::move(asset))
        , m_glyph(glyph) {
        setFixedSize(side, side);
        if (hasOnTap()) {
            setCursor(Qt::PointingHandCursor);
        }
    }
    void setHoverAsset(QString asset) { m_hoverAsset = std::move(asset); }
    void setAsset(QString asset, Glyph glyph) {
        m_asset = std::move(asset);
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString asset = isHovered() && !m_hoverAsset.isEmpty() ? m_hoverAsset : m_asset;
        const QPixmap picture = uiAssetPixmap(asset, size());
        if (!picture.isNull()) {
            painter.drawPixmap(rect(), picture);
            return;
        }
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor ink = isHovered() ? QColor::fromRgba(kMessagingViolet) : QColor(0xFF8E8E93);
        switch (m_glyph) {
        case Glyph::tick:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kMessagingViolet));
            painter.drawEllipse(box);
            painter.setPen(QPen(Qt::white, 1.6));
            painter.drawPolyline(
                QPolygonF({QPointF(box.left() + box.width() * 0.27, box.center().y()),
                           QPointF(box.center().x() - 1, box.bottom() - box.height() * 0.3),
                           QPointF(box.right() - box.width() * 0.25, box.top() + box.height() * 0.3)}));
            break;
        case Glyph::untick:
            painter.setPen(QPen(QColor(0xFFC7C7CC), 1.2));
            painter.drawEllipse(box);
            break;
        case Glyph::close:
            painter.setPen(QPen(ink, 1.4));
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
            break;
        case Glyph::forward:
            painter.setPen(QPen(QColor::fromRgba(kMessagingViolet), 1.8));
            painter.drawLine(QPointF(box.left() + 4, box.center().y()),
                             QPointF(box.right() - 4, box.center().y()));
            painter.drawLine(QPointF(box.right() - 10, box.top() + 8),
                             QPointF(box.right() - 4, box.center().y()));
            painter.drawLine(QPointF(box.right() - 10, box.bottom() - 8),
                             QPointF(box.right() - 4, box.center().y()));
            break;
        case Glyph::search:
            painter.setPen(QPen(QColor(0xFF8E8E93), 1.4));
            painter.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.7, box.height() * 0.7));
            painter.drawLine(QPointF(box.width() * 0.62, box.height() * 0.62), box.bottomRight());
            break;
        }
    }

private:
    QString m_asset;
    QString m_hoverAsset;
    Glyph m_glyph;
};

QWidget* avatarOf(const MessageBody& conversation, int side, QWidget* parent) {
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side; // more than half the side: a circle
    options.isGroup = conversation.isGroupConversation();
    const QString address = conversation.isGroupConversation()
                                ? conversation.groupAvatar.value_or(conversation.avatar.value_or(QString()))
                                : conversation.avatar.value_or(QString());
    auto* avatar = new ImageLoad(address, options, parent);
    avatar->setFixedSize(side, side);
    return avatar;
}

// One candidate: the tick box, the avatar and the shortened name; a tap anywhere toggles the tick.
class CandidateRow final : public TapArea {
public:
    CandidateRow(MessageBodyPtr conversation, bool ticked, std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent)
        , m_conversation(std::move(conversation)) {
        setFixedHeight(60);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 6, 12, 6);
        row->setSpacing(10);
        m_box = new Icon(ticked ? QStringLiteral("ic_selected_box") : QStringLiteral("ic_unselected_box"),
                         ticked ? Icon::Glyph::tick : Icon::Glyph::untick, 19, {}, this);
        m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_box);
        row->addWidget(avatarOf(*m_conversation, 48, this));
        m_name = paneLabel(forwardShortName(*m_conversation), 14, kMessagingDarkText, this);
        m_name->setMaximumWidth(150);
        row->addWidget(m_name, 1);
    }
    [[nodiscard]] const MessageBodyPtr& conversation() const { return m_conversation; }
    [[nodiscard]] QString name() const { return m_name->text(); }

private:
    MessageBodyPtr m_conversation;
    Icon* m_box = nullptr;
    QLabel* m_name = nullptr;
};

// One ticked target: avatar, name and the close icon that unticks it.
class TargetRow final : public QWidget {
public:
    TargetRow(MessageBodyPtr conversation, int nameWidth, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent)
        , m_conversation(std::move(conversation)) {
        setFixedHeight(60);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 6, 20, 6);
        row->setSpacing(10);
        row->addWidget(avatarOf(*m_conversation, 48, this));
        m_name = paneLabel(forwardShortName(*m_conversation), 14, kMessagingDarkText, this);
        m_name->setMaximumWidth(qMax(40, nameWidth));
        row->addWidget(m_name, 1);
        m_close = new Icon(QStringLiteral("ic_close"), Icon::Glyph::close, 12, std::move(onRemove), this);
        m_close->setHoverAsset(QStringLiteral("zavezozor_close_active"));
        row->addWidget(m_close);
    }
    [[nodiscard]] const MessageBodyPtr& conversation() const { return m_conversation; }
    [[nodiscard]] QString name() const { return m_name->text(); }
    [[nodiscard]] Icon* closeIcon() const { return m_close; }

private:
    MessageBodyPtr m_conversation;
    QLabel* m_name = nullptr;
    Icon* m_close = nullptr;
};

QCoro::Task<ChatMessagePtr> messageOf(nlohmann::ordered_json row) {
    try {
        auto decoding = ChatMessage::fromDatabaseJson(std::move(row));
        co_return co_await decoding;
    } catch (const std::exception&) {
        co_return ChatMessagePtr();
    }
}

} // namespace

// ---- Texts ----

QString forwardShortName(const MessageBody& conversation) {
    const QString name = conversation.isContainRemarkName() ? *conversation.remarkName
                                                            : conversation.nickName.value_or(QString());
    return name.size() > kShortNameLength ? name.left(kShortNameLength) + QStringLiteral("...") : name;
}

QString forwardSendLabel(int targets) {
    const QString send = text("send");
    return targets <= 0 ? send : send + QStringLiteral("(%1)").arg(targets);
}

std::vector<ForwardResultRow> forwardResultRows(int friends, int groups) {
    std::vector<ForwardResultRow> rows;
    if (friends > 0) {
        rows.push_back({QStringLiteral("my_friends"), -1});
        for (int i = 0; i < friends; ++i) {
            rows.push_back({QString(), i});
        }
    }
    if (groups > 0) {
        rows.push_back({QStringLiteral("group_chat"), -1});
        for (int i = 0; i < groups; ++i) {
            rows.push_back({QString(), friends + i});
        }
    }
    return rows;
}

QString transmitHeadline(int count) {
    // One space between the words, also where a language's counter word is blank.
    QStringList words{text("pop_transpond")};
    if (count > 1) {
        words << (QString::number(count) + text("clause")).trimmed();
    }
    words << text("message");
    return words.join(QLatin1Char(' '));
}

QString transmitSenderName(const ChatMessage& message) {
    if (message.position) {
        return text("you");
    }
    const QString channel = message_values::textAt(*message.map, "channel").value_or(QString());
    for (const FriendList& contact : ContactManageSevice::instance().friends.toList()) {
        if (!channel.isEmpty() && contact.selfChannelName == channel) {
            if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
                return *contact.friendRemark;
            }
            return contact.nickName.value_or(QString());
        }
    }
    return message.nickName;
}

QString transmitSummary(const QList<ChatMessagePtr>& messages) {
    if (messages.size() == 1) {
        const ChatMessage& only = *messages.first();
        const MessageNoticesLink* notices = messagingParts().notices;
        return transmitSenderName(only) + QStringLiteral(": ") +
               (notices ? notices->getMessageToText(only) : QString());
    }
    QString line = text("From:");
    for (const ChatMessagePtr& message : messages) {
        line += transmitSenderName(*message) + QStringLiteral("、");
    }
    return line;
}

// ---- The summary bar ----

TransmitInfoView::TransmitInfoView(QList<ChatMessagePtr> messages, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(66);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* square = new Panel(Qt::white, 8, this);
    square->setFixedSize(42, 42);
    auto* squareRow = new QHBoxLayout(square);
    squareRow->setContentsMargins(7, 7, 7, 7);
    m_icon = new Icon(QStringLiteral("ic_forward"), Icon::Glyph::forward, 28, {}, square);
    m_icon->setOnTap([this] { showTransmitPopDialog(m_icon); });
    squareRow->addWidget(m_icon);
    row->addWidget(square);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_headline = paneLabel(QString(), 13.33, kMessagingViolet, this, QFont::Bold);
    m_summary = paneLabel(QString(), 12, kMessagingGreyText, this);
    m_summary->setMaximumWidth(250);
    lines->addWidget(m_headline);
    lines->addWidget(m_summary);
    row->addLayout(lines, 1);
    framework::Navigator* navigator = framework::Navigator::instance();
    if (navigator && navigator->currentName().startsWith(QLatin1String("/chat-new"))) {
        m_close = new Icon(
            QStringLiteral("ic_close"), Icon::Glyph::close, 10,
            [] {
                if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
                    chat->isTransmit.setValue(false);
                    chat->transmitMessages.clear();
                }
            },
            this);
        row->addWidget(m_close);
    }
    setMessages(std::move(messages));
}

void TransmitInfoView::setMessages(QList<ChatMessagePtr> messages) {
    messages.removeAll(ChatMessagePtr());
    m_headline->setText(transmitHeadline(int(messages.size())));
    const QString line = messages.isEmpty() ? QString() : transmitSummary(messages);
    m_summary->setToolTip(line);
    m_summary->setText(m_summary->fontMetrics().elidedText(line, Qt::ElideRight, 250));
}

// ---- The one-message confirmation ----

int TranspondWidget::heightFor(const QString& kind) {
    if (kind == QLatin1String("image")) {
        return 430;
    }
    if (kind == QLatin1String("file") || kind == QLatin1String("card")) {
        return 380;
    }
    if (kind == QLatin1String("video")) {
        return 500;
    }
    return 300;
}

TranspondWidget::TranspondWidget(QStringList avatars, ChatMessagePtr message,
                                 std::function<void(const QString&)> onSend, std::function<void()> onCancel,
                                 QWidget* parent)
    : QWidget(parent)
    , m_friends(int(avatars.size())) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("app--TranspondWidget{background:white;border-radius:10px;}"));
    const QString kind = message ? forwardedKind(*message) : QString();
    const int windowWidth = parent && parent->window() ? parent->window()->width() : 640;
    setFixedSize(qMax(360, qMin(520, int(windowWidth * 0.7) + 40)), heightFor(kind));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 0);
    column->setSpacing(12);
    column->addWidget(paneLabel(text("send_user"), 16, kMessagingDarkText, this, QFont::DemiBold));
    auto* faces = new QHBoxLayout;
    faces->setSpacing(12);
    for (const QString& address : avatars) {
        ImageLoadOptions options;
        options.width = 38;
        options.height = 38;
        options.radius = 5;
        auto* face = new ImageLoad(address, options, this);
        face->setFixedSize(38, 38);
        faces->addWidget(face);
    }
    faces->addStretch(1);
    column->addLayout(faces);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EEEEEE;"));
    column->addWidget(divider);
    if (message) {
        const MessageMap& map = *message->map;
        if (kind == QLatin1String("image")) {
            ImageLoadOptions options;
            options.width = int(width() * 0.5);
            options.height = int(width() * 0.375);
            options.radius = 5;
            auto* picture =
                new ImageLoad(message_values::textAt(map, "path").value_or(QString()), options, this);
            picture->setFixedSize(int(options.width), int(options.height));
            column->addWidget(picture, 0, Qt::AlignLeft);
        } else {
            QString preview;
            if (kind == QLatin1String("@")) {
                preview = buildMessageAtString(*message);
            } else if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
                preview = message_values::textAt(map, "text").value_or(QString());
            } else if (const MessageNoticesLink* notices = messagingParts().notices) {
                preview = notices->getMessageToText(*message);
            }
            auto* body = paneLabel(preview, isEmojiOnly(preview) ? 25 : 16, 0xDE000000, this);
            body->setWordWrap(true);
            body->setMinimumHeight(38);
            body->setMaximumHeight(body->fontMetrics().lineSpacing() * 3 + 4);
            column->addWidget(body);
        }
    }
    m_input = new QLineEdit(this);
    m_input->setFrame(false);
    m_input->setPlaceholderText(text("Message_friend"));
    m_input->setFont(fontOf(14));
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& typed) { m_typed = typed; });
    column->addWidget(m_input);
    column->addStretch(1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#EEEEEE;"));
    column->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 12);
    auto* cancel = new LabelButton(text("cancel"), false, std::move(onCancel), this);
    cancel->setFixedHeight(36);
    m_send = new LabelButton(
        sendLabel(), true,
        [this, onSend = std::move(onSend)] {
            if (onSend) {
                onSend(m_typed);
            }
        },
        this);
    m_send->setFixedHeight(36);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);
}

QString TranspondWidget::sendLabel() const {
    return m_friends >= 2 ? text("send") + QStringLiteral("(%1)").arg(m_friends) : text("send");
}

// ---- The desktop dialog ----

PcTransPondView::PcTransPondView(std::vector<ChatMessagePtr> messages, QWidget* parent)
    : QWidget(parent)
    , m_messages(std::move(messages)) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PcForwardController>()) {
        registry.put(std::make_unique<PcForwardController>());
    }
    setFixedSize(664, 505);
    setFocusPolicy(Qt::ClickFocus);
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    // The left pane: the search and the candidates.
    auto* left = new Panel(Qt::white, 10, this);
    left->setFixedWidth(288);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 20, 0, 8);
    leftColumn->setSpacing(8);
    auto* searchBox = new Panel(QColor(0xFFF3F3F6), 8, left);
    searchBox->setFixedSize(233, 33);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 0, 8, 0);
    searchRow->setSpacing(6);
    searchRow->addWidget(new Icon(QStringLiteral("ic_search"), Icon::Glyph::search, 14, {}, searchBox));
    m_searchField = new QLineEdit(searchBox);
    m_searchField->setObjectName(QStringLiteral("forwardSearch"));
    m_searchField->setFrame(false);
    m_searchField->setMaxLength(kSearchMaxLength);
    m_searchField->setPlaceholderText(text("search"));
    m_searchField->setStyleSheet(QStringLiteral("background:transparent;"));
    searchRow->addWidget(m_searchField, 1);
    m_clear = new Icon(
        QStringLiteral("ic_close"), Icon::Glyph::close, 10,
        [this] {
            m_searchField->clear();
            runSearchNow();
        },
        searchBox);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    leftColumn->addWidget(searchBox, 0, Qt::AlignHCenter);
    m_listTitle = paneLabel(text("recent_chat"), 12, kMessagingGreyText, left);
    m_listTitle->setContentsMargins(20, 4, 0, 0);
    leftColumn->addWidget(m_listTitle);
    auto* candidateScroll = new QScrollArea(left);
    candidateScroll->setFrameShape(QFrame::NoFrame);
    candidateScroll->setWidgetResizable(true);
    candidateScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* candidateBox = new QWidget(candidateScroll);
    candidateBox->setStyleSheet(QStringLiteral("background:white;"));
    m_candidates = new QVBoxLayout(candidateBox);
    m_candidates->setContentsMargins(0, 0, 0, 0);
    m_candidates->setSpacing(0);
    candidateScroll->setWidget(candidateBox);
    leftColumn->addWidget(candidateScroll, 1);
    split->addWidget(left);

    // The right pane: the targets, the summary, the note and the buttons.
    auto* right = new Panel(QColor::fromRgba(kRightPane), 10, this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 20, 0, 16);
    rightColumn->setSpacing(8);
    QLabel* title = paneLabel(text("send_user"), 14, kMessagingDarkText, right, QFont::DemiBold);
    title->setContentsMargins(20, 0, 0, 0);
    rightColumn->addWidget(title);
    auto* targetScroll = new QScrollArea(right);
    targetScroll->setFrameShape(QFrame::NoFrame);
    targetScroll->setWidgetResizable(true);
    targetScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* targetBox = new QWidget(targetScroll);
    targetBox->setStyleSheet(QStringLiteral("background:transparent;"));
    targetScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    targetScroll->viewport()->setAutoFillBackground(false);
    m_targets = new QVBoxLayout(targetBox);
    m_targets->setContentsMargins(0, 0, 0, 0);
    m_targets->setSpacing(0);
    m_targets->addStretch(1);
    targetScroll->setWidget(targetBox);
    rightColumn->addWidget(targetScroll, 1);
    m_info = new TransmitInfoView(QList<ChatMessagePtr>(m_messages.begin(), m_messages.end()), right);
    rightColumn->addWidget(m_info);
    m_leave = new QPlainTextEdit(right);
    m_leave->setObjectName(QStringLiteral("leaveMessage"));
    m_leave->setPlaceholderText(text("input"));
    m_leave->setFont(fontOf(13));
    m_leave->setFixedHeight(44);
    m_leave->setFrameShape(QFrame::NoFrame);
    m_leave->setStyleSheet(QStringLiteral("QPlainTextEdit{background:white;border-radius:6px;padding:4px;}"));
    m_leave->setTabChangesFocus(true);
    auto* leaveRow = new QHBoxLayout;
    leaveRow->setContentsMargins(20, 0, 20, 0);
    leaveRow->addWidget(m_leave);
    rightColumn->addLayout(leaveRow);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 4, 20, 0);
    buttons->setSpacing(16);
    auto* cancel = new LabelButton(
        text("cancel"), false,
        [this] {
            if (close) {
                close();
            }
        },
        right);
    cancel->setFixedSize(115, 32);
    m_send = new LabelButton(
        forwardSendLabel(0), true,
        [this] {
            // The send closes the dialog, which deletes this view: the list goes by value.
            controller().sendMessage(m_messages);
        },
        right);
    m_send->setFixedSize(115, 32);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_send);
    rightColumn->addLayout(buttons);
    split->addWidget(right, 1);

    PcForwardController& state = controller();
    m_state = &state;
    state.closeDialog = [this] {
        if (close) {
            close();
        }
    };
    connect(m_leave, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_leave->toPlainText();
        controller().leaveMessageController.setValue(typed, m_leave->textCursor().position());
        // Once the frame is drawn, the line being typed stays in sight.
        QTimer::singleShot(0, m_leave, [this] {
            QScrollBar* bar = m_leave->verticalScrollBar();
            bar->setValue(bar->maximum());
            controller().leaveMessageScroll.setValue(bar->value());
        });
    });
    // The field is one of the contacts search's fields: it writes the shared text and follows it.
    ContactsSearchController& shared = search();
    auto node = std::make_shared<FocusNode>();
    node->bind(m_searchField);
    shared.focusNode.setValue(node);
    m_searchField->setText(shared.textController.value());
    m_clear->setVisible(!m_searchField->text().isEmpty());
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& typed) {
        m_clear->setVisible(!typed.isEmpty());
        search().textController.setValue(typed);
    });
    shared.textController.listen(this, [this](const QString& text) {
        if (m_searchField->text() != text) {
            m_searchField->setText(text);
        }
    });
    state.selectedTargets.listen(this, [this](const QList<MessageBodyPtr>&) {
        rebuildTargets();
        rebuildCandidates();
    });
    state.checkStatus.listen(this, [this](const QMap<QString, bool>&) { rebuildCandidates(); });
    shared.resultList.listen(this, [this](const QList<MessageBodyPtr>&) { rebuildCandidates(); });
    // Each section's count is set once its results are in.
    shared.friendCount.listen(this, [this](int) { rebuildCandidates(); });
    shared.groupCount.listen(this, [this](int) { rebuildCandidates(); });
    shared.searchText.listen(this, [this](const QString&) { rebuildCandidates(); });
    rebuildCandidates();
    rebuildTargets();
}

PcTransPondView::~PcTransPondView() {
    // The controller may outlive the view (a send closes the dialog from inside its own call); a later
    // dialog has a controller of its own.
    if (m_state) {
        m_state->closeDialog = nullptr;
    }
}

PcForwardController& PcTransPondView::controller() const {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PcForwardController>()) {
        registry.put(std::make_unique<PcForwardController>());
    }
    return registry.find<PcForwardController>();
}

ContactsSearchController& PcTransPondView::search() const {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<ContactsSearchController>()) {
        return *found;
    }
    return registry.put(std::make_unique<ContactsSearchController>());
}

void PcTransPondView::runSearchNow() {
    search().searchNow();
}

void PcTransPondView::rebuildCandidates() {
    clearLayout(m_candidates);
    PcForwardController& state = controller();
    QPointer<PcTransPondView> self(this);
    auto addRow = [&](const MessageBodyPtr& conversation) {
        if (!conversation) {
            return;
        }
        const QString channel = conversation->sendChannel;
        auto* row = new CandidateRow(
            conversation, state.getCheckStatus(channel),
            [self, channel] {
                if (self) {
                    PcForwardController& forward = self->controller();
                    forward.addCheckValue(channel, !forward.getCheckStatus(channel));
                }
            },
            m_candidates->parentWidget());
        row->setObjectName(channel);
        m_candidates->addWidget(row);
    };
    const ContactsSearchController& shared = search();
    const bool searching = !shared.searchText.value().isEmpty();
    m_listTitle->setVisible(!searching);
    if (!searching) {
        for (const MessageBodyPtr& conversation : state.conversations.value()) {
            addRow(conversation);
        }
    } else {
        const QList<MessageBodyPtr> results = shared.resultList.value();
        const int friends = qMin(shared.friendCount.value(), int(results.size()));
        const int groups = qMin(shared.groupCount.value(), int(results.size()) - friends);
        for (const ForwardResultRow& each : forwardResultRows(friends, groups)) {
            if (!each.titleKey.isEmpty()) {
                QLabel* title = paneLabel(framework::translate(each.titleKey), 12, kMessagingGreyText,
                                          m_candidates->parentWidget());
                title->setContentsMargins(20, 8, 0, 4);
                title->setObjectName(QStringLiteral("sectionTitle"));
                m_candidates->addWidget(title);
            } else {
                addRow(results.at(each.entry));
            }
        }
    }
    m_candidates->addStretch(1);
}

void PcTransPondView::rebuildTargets() {
    clearLayout(m_targets);
    PcForwardController& state = controller();
    QPointer<PcTransPondView> self(this);
    const int nameWidth = (window() ? window()->width() : 664) - 140;
    for (const MessageBodyPtr& target : state.selectedTargets.value()) {
        if (!target) {
            continue;
        }
        const QString channel = target->sendChannel;
        auto* row = new TargetRow(
            target, qMin(nameWidth, 200),
            [self, channel] {
                if (self) {
                    PcForwardController& forward = self->controller();
                    forward.removeTargetsOf(channel);
                    forward.addCheckValue(channel, false);
                }
            },
            m_targets->parentWidget());
        row->setObjectName(channel);
        m_targets->addWidget(row);
    }
    m_targets->addStretch(1);
    refreshSend();
}

void PcTransPondView::refreshSend() {
    static_cast<LabelButton*>(m_send)->setLabel(forwardSendLabel(int(controller().selectedTargets.size())));
}

QString PcTransPondView::sendLabel() const {
    return static_cast<LabelButton*>(m_send)->labelText();
}

QStringList PcTransPondView::candidateTexts() const {
    QStringList texts;
    for (int i = 0; i < m_candidates->count(); ++i) {
        QWidget* widget = m_candidates->itemAt(i)->widget();
        if (auto* row = dynamic_cast<CandidateRow*>(widget)) {
            texts << row->name();
        } else if (auto* title = qobject_cast<QLabel*>(widget)) {
            texts << QLatin1Char('#') + title->text();
        }
    }
    return texts;
}

QStringList PcTransPondView::targetTexts() const {
    QStringList texts;
    for (int i = 0; i < m_targets->count(); ++i) {
        if (auto* row = dynamic_cast<TargetRow*>(m_targets->itemAt(i)->widget())) {
            texts << row->name();
        }
    }
    return texts;
}

bool PcTransPondView::tapCandidate(const QString& channel) {
    for (int i = 0; i < m_candidates->count(); ++i) {
        if (auto* row = dynamic_cast<CandidateRow*>(m_candidates->itemAt(i)->widget());
            row && row->conversation()->sendChannel == channel) {
            const QString tapped = channel;
            PcForwardController& state = controller();
            state.addCheckValue(tapped, !state.getCheckStatus(tapped));
            return true;
        }
    }
    return false;
}

bool PcTransPondView::removeTarget(const QString& channel) {
    for (int i = 0; i < m_targets->count(); ++i) {
        if (auto* row = dynamic_cast<TargetRow*>(m_targets->itemAt(i)->widget());
            row && row->conversation()->sendChannel == channel) {
            PcForwardController& state = controller();
            state.removeTargetsOf(channel);
            state.addCheckValue(channel, false);
            return true;
        }
    }
    return false;
}

bool showPcForwardDialog(std::vector<ChatMessagePtr> messages) {
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return false;
    }
    auto* view = new PcTransPondView(std::move(messages));
    OverlayOptions options;
    options.tag = QStringLiteral("pc_transpond");
    options.onDismiss = [] {
        // The search's end still reaches the view, which looks its controller up: remove that after it.
        endForwardSearch();
        framework::Registry::instance().remove<PcForwardController>({}, true);
    };
    const OverlayHost::Id id = host->showOverlay(view, options);
    QPointer<OverlayHost> owner(host);
    view->close = [owner, id] {
        if (owner) {
            owner->dismissId(id);
        }
    };
    return true;
}

// ---- The chat screen's message actions ----

namespace QOXChatOptionsApi {

void forwardingChatMsg(ChatMessagePtr message) {
    if (message) {
        showPcForwardDialog({message});
    }
}

QCoro::Task<bool> saveFile(ChatMessagePtr message) {
    if (!message) {
        co_return false;
    }
    const MessageMap& map = *message->map;
    const QString kind = message_values::textAt(map, "mType").value_or(QString());
    const QString path = message_values::textAt(map, "path").value_or(QString());
    FileManager& files = FileManager::instance();
    if (kind == QLatin1String("video")) {
        framework::startTask(
            [](QString address) -> QCoro::Task<> {
                auto saving = FileManager::instance().saveToAlbum(address);
                co_await saving;
            }(path),
            QStringLiteral("saveToAlbum"));
        co_return true;
    }
    if (kind == QLatin1String("image")) {
        auto saving = files.saveToAlbum(path);
        co_await saving;
        co_return true;
    }
    if (kind == QLatin1String("file")) {
        // The name comes from the sender: it becomes a plain name inside the file store.
        QString name = message_values::textAt(map, "fileName").value_or(QString());
        if (name.isEmpty()) {
            name = QFileInfo(QUrl(path).path()).fileName();
        }
        auto downloading = files.specifyPathDownload(path, QString(), LocalFiles::safeFileName(name), true);
        const QString local = co_await downloading;
        if (local.isEmpty()) {
            UserNotices::toastTextCenter(text("save_fail"));
            co_return false;
        }
        UserNotices::toastTextCenter(text("file_local_path") + QLatin1Char(' ') + local);
        co_return true;
    }
    co_return false;
}

void install() {
    ImCommonDialogStrategy::MessageActions& actions = ImCommonDialogStrategy::messageActions();
    actions.forward = [](const nlohmann::ordered_json& row) {
        framework::startTask(
            [](nlohmann::ordered_json given) -> QCoro::Task<> {
                auto decoding = messageOf(std::move(given));
                forwardingChatMsg(co_await decoding);
            }(row),
            QStringLiteral("forwardingChatMsg"));
    };
    actions.saveFile = [](const nlohmann::ordered_json& row) {
        framework::startTask(
            [](nlohmann::ordered_json given) -> QCoro::Task<> {
                auto decoding = messageOf(std::move(given));
                auto saving = saveFile(co_await decoding);
                co_await saving;
            }(row),
            QStringLiteral("saveFile"));
    };
    TransmitSendActions sends;
    sends.transpondSendMessage = [] {
        if (auto* page = framework::Registry::instance().tryFind<TranspondController>()) {
            page->sendMessage();
        }
    };
    sends.transmitViewSendMethod = [] {
        if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
            chat->transmitViewSendMethod();
        }
    };
    installTransmitSendActions(std::move(sends));
}

} // namespace QOXChatOptionsApi

} // namespace app
