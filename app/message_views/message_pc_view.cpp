/*
 * Builds the desktop message page: a title, a search field with a create-group button, and a stack
 * showing either the conversations or the search results. MessageController's refreshCount makes
 * the conversation list reload its model, and the delegate turns a conversation into row facts and
 * paints them. MessageSearchController's observables make the results list plan its rows again,
 * after which it signals the page to pick the side of the stack. Both controllers are looked up in
 * the registry and can be absent when the widgets are built, so attaching is tried again on show.
 */
#include "app/message_views/message_pc_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/contacts/search_message_row.h"
#include "app/core/text_utils.h"
#include "app/groups/group_members_view.h"
#include "app/message_views/chat_list_colours.h"
#include "app/message_views/conversation_menu.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/service/records/message_values.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCoroFuture>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace app {

namespace {

constexpr QRgb kTint = 0xFFF1EDFD;
constexpr QRgb kAccentPurple = 0xFF6715FF;
constexpr QRgb kUnreadBadge = 0xFFFF3B5C;
constexpr QRgb kMention = 0xFFF03D3D;
constexpr QRgb kPinGreen = 0xFF17B26A;
constexpr QRgb kDraftRed = 0xFFF03D3D;

// A given family goes in front of the default one, so text falls back to the default font where
// that family isn't installed. Pixel sizes are rounded to whole numbers, as setPixelSize takes an
// int.
QFont rowFont(double pixels, int weight = QFont::Normal, const QString& family = {}) {
    QFont font;
    if (!family.isEmpty()) {
        font.setFamilies({family, font.family()});
    }
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Icons are kept for the life of the process because paint() asks for them on every repaint. The
// key holds whatever changes the picture: the green pin at 16 pixels is "ic_pin@16#ff17b26a", an
// untinted one ends after the size.
QPixmap iconAt(const QString& name, int side, std::optional<QColor> tint = std::nullopt) {
    static QHash<QString, QPixmap> icons;
    const QString key = name + QLatin1Char('@') + QString::number(side) +
                        (tint ? tint->name(QColor::HexArgb) : QString());
    const auto found = icons.constFind(key);
    if (found != icons.constEnd()) {
        return *found;
    }
    const QPixmap icon = uiAssetPixmap(name, QSize(side, side), tint);
    icons.insert(key, icon);
    return icon;
}

// The two pictures load on the first call rather than at static initialisation, since a QPixmap
// needs the running GUI application.
QPixmap defaultAvatar(bool group) {
    static const QPixmap person = QPixmap::fromImage(
        QImage(ImageUtils::assetFile(ImageUtils::imagePngResStr(QStringLiteral("login_avater")))));
    static const QPixmap many = QPixmap::fromImage(
        QImage(ImageUtils::assetFile(ImageUtils::imagePngResStr(QStringLiteral("login_avater_group")))));
    return group ? many : person;
}

// The small purple clock of a partner who is no friend.
void paintStrangerMark(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(QColor::fromRgba(kAccentPurple));
    painter.drawEllipse(box);
    const QPointF centre = box.center();
    // The clock's hands: in a 14 pixel box at the origin, the centre is (7, 7), one hand runs up
    // to y = 3.5 and the other right to about x = 10.
    painter.drawLine(centre, QPointF(centre.x(), box.top() + box.height() * 0.25));
    painter.drawLine(centre, QPointF(box.left() + box.width() * 0.72, centre.y()));
}

// Draws the disc even for an empty text, and the text only on top of it. It leaves its pen, brush
// and font set on the painter, so a caller must set its own afterwards.
void paintCircleText(QPainter& painter, const QRectF& box, QRgb fill, const QString& text, double pixels) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawEllipse(box);
    if (!text.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setFont(rowFont(pixels, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

} // namespace

// ---- What a row shows ----

QString unreadBadgeText(int unread) {
    if (unread <= 0) {
        return QString();
    }
    // 99 is still written out, 100 and more become "...", which keeps the text within a round
    // badge of fixed size.
    return unread > 99 ? QStringLiteral("...") : QString::number(unread);
}

// Collects what a row displays in one place, so that the painter and the model's accessible
// description can't drift apart. openChannel affects nothing but the tint, so a caller that draws
// no background may pass an empty string.
ConversationRowFacts conversationRowFacts(MessageBody& conversation, const QString& openChannel) {
    ConversationRowFacts facts;
    facts.pinned = conversation.isTop;
    // The empty check matters: with no chat open, a conversation without a channel would otherwise
    // compare equal and be tinted. A pinned row is tinted whichever chat is open.
    facts.tinted = (!openChannel.isEmpty() && conversation.sendChannel == openChannel) || facts.pinned;
    facts.isGroup = conversation.isGroupConversation();
    facts.avatar = facts.isGroup ? conversation.groupAvatar.value_or(QString())
                                 : conversation.avatar.value_or(QString());
    facts.unread = conversation.unReadNumber.value();
    facts.badge = unreadBadgeText(facts.unread);
    facts.stranger = !facts.isGroup && conversation.isNotFriend;
    facts.name = conversation.isContainRemarkName() ? *conversation.remarkName
                                                    : conversation.nickName.value_or(QString());
    facts.time = conversation.lastTime();
    facts.readMark = conversation.selfMessageIsRead().value_or(false) ? QStringLiteral("ic_seen")
                                                                      : QStringLiteral("ic_markk");
    // A draft replaces the last message as the preview. The label is kept apart from the text
    // because the painter gives it its own colour; its trailing space separates the two.
    if (!conversation.draft.isEmpty()) {
        facts.draftLabel = QStringLiteral("[") + text("Draft") + QStringLiteral("] ");
        facts.text = conversation.draft;
    } else {
        facts.text = conversation.lastMessage();
    }
    facts.muted = conversation.groupVoice == false;
    facts.mentioned = conversation.hasAtMe;
    return facts;
}

// ---- The model ----

void ConversationListModel::setConversations(std::vector<MessageBodyPtr> conversations) {
    // A full reset makes the view drop its indexes to the old rows. m_selected is left alone, and
    // since it names a channel rather than a row, the marked conversation stays marked even if it
    // moves.
    beginResetModel();
    m_conversations = std::move(conversations);
    endResetModel();
}

MessageBodyPtr ConversationListModel::conversationAt(int row) const {
    // Gives null for a row outside the list, which data(), paint() and the press handlers rely on
    // instead of checking the range themselves.
    return row >= 0 && row < int(m_conversations.size()) ? m_conversations[size_t(row)] : MessageBodyPtr();
}

// Linear search giving the first match, or -1 when the channel isn't in the list, as after the
// selection has been cleared.
int ConversationListModel::rowOf(const QString& channel) const {
    for (size_t i = 0; i < m_conversations.size(); ++i) {
        if (m_conversations[i] && m_conversations[i]->sendChannel == channel) {
            return int(i);
        }
    }
    return -1;
}

void ConversationListModel::setSelectedChannel(const QString& channel) {
    if (channel == m_selected) {
        return;
    }
    // Looked up before m_selected changes, so that the row losing the mark is repainted as well as
    // the one gaining it. Moving the mark from row 2 to row 5 reports both; clearing it reports
    // row 2 alone, because the empty channel finds no row.
    const int before = rowOf(m_selected);
    m_selected = channel;
    for (const int row : {before, rowOf(channel)}) {
        if (row >= 0) {
            emit dataChanged(index(row), index(row));
        }
    }
}

int ConversationListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has to give 0 under Qt's model rules.
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const {
    const MessageBodyPtr conversation = conversationAt(index.row());
    if (!conversation) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return conversation->messageBodyName();
    }
    if (role == Qt::UserRole) {
        return conversation->sendChannel;
    }
    // What the row shows beside its name, for the accessibility bus: the badge, the draft or preview, the time,
    // and the mute mark.
    if (role == Qt::AccessibleDescriptionRole) {
        const ConversationRowFacts facts = conversationRowFacts(*conversation, QString());
        QStringList shown{facts.badge, facts.draftLabel + facts.text, facts.time,
                          facts.muted ? framework::translate(QStringLiteral("row_muted")) : QString()};
        // Empty parts go before joining, so no stray commas are read out: badge "3", text "Hello",
        // time "10:20" and no mute mark give "3, Hello, 10:20".
        shown.removeAll(QString());
        return shown.join(QStringLiteral(", "));
    }
    return {};
}

// ---- The row painter ----

BuildMessageItemWidget::BuildMessageItemWidget(ConversationListModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model) {}

// The height is the same for every row, which setUniformItemSizes() on the list depends on.
QSize BuildMessageItemWidget::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

// Returns at once with what is at hand, because paint() calls it: the cached picture, or the
// built-in one while a download runs. avatarReady then repaints the viewport, and the next call
// finds the picture in m_avatars. Addresses that aren't network ones get the built-in picture
// without a download.
QPixmap BuildMessageItemWidget::avatarOf(const QString& address, bool group) const {
    if (ImageLoad::sourceOf(address) != ImageLoad::Source::network) {
        return defaultAvatar(group);
    }
    if (const auto found = m_avatars.constFind(address); found != m_avatars.constEnd()) {
        return *found;
    }
    if (!m_loading.contains(address)) {
        // Marked before the task starts, as the row may be painted many times while the download
        // is still running, and each of those calls would start another one.
        m_loading.insert(address);
        // paint() is const, while the task has to fill the cache later, hence the const_cast. The
        // pointer is guarded because the delegate can be destroyed before the download ends.
        QPointer<BuildMessageItemWidget> self(const_cast<BuildMessageItemWidget*>(this));
        // The owner and address are passed as parameters, not captured: parameters are copied into
        // the coroutine's frame, while captures would be gone with the temporary lambda after the
        // first suspension.
        framework::startTask(
            [](QPointer<BuildMessageItemWidget> owner, QString url) -> QCoro::Task<> {
                auto fetching = NetworkImageCache::instance().fetch(url);
                const std::optional<QByteArray> bytes = co_await fetching;
                // Checked anew after the wait. A failed download ends here, and the row keeps the
                // built-in picture.
                if (!owner || !bytes) {
                    co_return;
                }
                // Decoded and scaled on a worker; the rows repaint when it is ready.
                QFuture<QImage> decoding = QtConcurrent::run([data = *bytes] {
                    const QImage image = QImage::fromData(data);
                    // Expanding scaling makes the shorter side 100, so a 400 by 200 picture
                    // becomes 200 by 100. An undecodable one is passed on as a null image and
                    // dropped below.
                    return image.isNull() ? image
                                          : image.scaled(100, 100, Qt::KeepAspectRatioByExpanding,
                                                         Qt::SmoothTransformation);
                });
                const QImage image = co_await decoding;
                // The delegate may have gone during the decoding too, so the guard is tested a
                // second time. The QPixmap is made here and not on the worker, since pixmaps
                // belong to the GUI thread.
                if (owner && !image.isNull()) {
                    owner->m_avatars.insert(url, QPixmap::fromImage(image));
                    emit owner->avatarReady();
                }
            }(self, address),
            QStringLiteral("conversation avatar"));
    }
    return defaultAvatar(group);
}

// Paints a row from left to right inside a card, with the facts taken fresh from the conversation.
// The time and the marks are placed before the name and the preview, because these get only the
// width left over and are elided to it. Hit testing is not done here; the list's event filter
// handles the mouse.
void BuildMessageItemWidget::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const MessageBodyPtr conversation = m_model->conversationAt(index.row());
    if (!conversation) {
        return;
    }
    const ConversationRowFacts facts = conversationRowFacts(*conversation, openChannel ? openChannel() : QString());
    // The outline marks the row whose context menu is open, the tint an open or pinned chat; a row
    // can have both.
    const bool selected = !m_model->selectedChannel().isEmpty() &&
                          m_model->selectedChannel() == conversation->sendChannel;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF row(option.rect);
    const QRectF card(row.left() + kInset, row.top() + 2, row.width() - 2 * kInset, row.height() - 4);
    p.setPen(selected ? QPen(QColor::fromRgba(kAccentPurple), 1.5) : QPen(Qt::NoPen));
    p.setBrush(facts.tinted ? QColor::fromRgba(kTint) : QColor(Qt::white));
    // Shrunk by half the 1.5 pixel pen, so the outline lies wholly inside the card.
    p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);

    // The avatar with its badge and stranger mark.
    const QRectF avatar(card.left() + 10, card.center().y() - kAvatarSide / 2.0, kAvatarSide, kAvatarSide);
    const QPixmap picture = avatarOf(facts.avatar, facts.isGroup);
    QPainterPath circle;
    circle.addEllipse(avatar);
    // The circular clip gets its own save and restore: the badge drawn next reaches 4 pixels past
    // the avatar's right edge and 2 above its top, and would be cut off if the clip were still
    // active.
    p.save();
    p.setClipPath(circle);
    if (picture.isNull()) {
        p.fillRect(avatar, QColor(0xFFD9D9E3));
    } else {
        p.drawPixmap(avatar, picture, QRectF(picture.rect()));
    }
    p.restore();
    if (facts.unread > 0) {
        const QRectF badge(avatar.right() - kBadgeSide + 4, avatar.top() - 2, kBadgeSide, kBadgeSide);
        paintCircleText(p, badge, kUnreadBadge, facts.badge, 10);
    }
    if (facts.stranger) {
        paintStrangerMark(p, QRectF(avatar.right() - 14, avatar.bottom() - 14, 14, 14));
    }

    // The first line: name and time.
    const double textLeft = avatar.right() + 10;
    const double right = card.right() - 12;
    const QFont timeFont = rowFont(12);
    const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(facts.time);
    const QRectF timeBox(right - timeWidth, card.top() + 14, timeWidth, 20);
    p.setFont(timeFont);
    p.setPen(QColor::fromRgba(kChatListGrey));
    p.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, facts.time);
    const QFont nameFont = rowFont(15, QFont::DemiBold, QStringLiteral("MANROPE"));
    // The name ends 8 pixels before the time. With the right edge at 300 and a time 40 wide, the
    // time starts at 260 and the name stops at 252.
    const QRectF nameBox(textLeft, card.top() + 14, timeBox.left() - 8 - textLeft, 20);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(kChatListNameColour));
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(facts.name, Qt::ElideRight, nameBox.width()));

    // The second line: the marks at the right, side by side (mute, "@", pin).
    const double lineTop = card.top() + 40;
    double marksLeft = right;
    // Hands out boxes from right to left, centred in the 18 pixel line. Starting at 300, a 16
    // pixel pin takes 284 to 300 and the next mark must end at 280. The call order below therefore
    // fixes the marks' order on screen, and a missing mark leaves no hole.
    const auto placeMark = [&](double side) {
        marksLeft -= side;
        const QRectF box(marksLeft, lineTop + (18 - side) / 2, side, side);
        marksLeft -= 4;
        return box;
    };
    if (facts.pinned) {
        const QRectF box = placeMark(16);
        p.drawPixmap(box.topLeft(), iconAt(QStringLiteral("ic_pin"), 16, QColor::fromRgba(kPinGreen)));
    }
    if (facts.mentioned) {
        paintCircleText(p, placeMark(kBadgeSide), kMention, QStringLiteral("@"), 11);
    }
    if (facts.muted) {
        const QRectF box = placeMark(16);
        p.drawPixmap(box.topLeft(), iconAt(QStringLiteral("ic_mute"), 16, QColor::fromRgba(kChatListGrey)));
    }
    const QRectF readBox(textLeft, lineTop + 2, 14, 14);
    p.drawPixmap(readBox.topLeft(), iconAt(facts.readMark, 14));
    double x = readBox.right() + 4;
    const QFont previewFont = rowFont(13);
    const QFontMetricsF metrics(previewFont);
    p.setFont(previewFont);
    if (!facts.draftLabel.isEmpty()) {
        // The label is limited to the space before the marks, so that it doesn't run under them;
        // the text then starts where the label ends.
        const double labelWidth = std::min(metrics.horizontalAdvance(facts.draftLabel), marksLeft - x);
        p.setPen(QColor::fromRgba(kDraftRed));
        p.drawText(QRectF(x, lineTop, labelWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, facts.draftLabel);
        x += labelWidth;
    }
    // Line breaks would spill out of the single 18 pixel line, so the text is flattened before it
    // is elided.
    const QString line = oneLine(facts.text);
    p.setPen(facts.draftLabel.isEmpty() ? QColor::fromRgba(kChatListGrey)
                                        : QColor::fromRgba(kChatListNameColour));
    // Never below zero, as a long draft label can use up the line and leave nothing for the text.
    const double width = std::max(0.0, marksLeft - 4 - x);
    p.drawText(QRectF(x, lineTop, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(line, Qt::ElideRight, width));
    p.restore();
}

// ---- The list ----

BuildMessageWidget::BuildMessageWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("buildMessageWidget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_model = new ConversationListModel(this);
    m_delegate = new BuildMessageItemWidget(m_model, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("conversationList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    // The view's own selection is off: the marked row is kept in the model as a channel, which
    // survives the resets that a refresh causes.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not
    // on the list itself.
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list);
    // A finished avatar repaints the viewport as a whole; the signal doesn't say which row it
    // belongs to, and several rows may share an address.
    connect(m_delegate, &BuildMessageItemWidget::avatarReady, m_list->viewport(), qOverload<>(&QWidget::update));

    m_emptyBox = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->setContentsMargins(0, kEmptyTop, 0, 0);
    m_empty = new QLabel(text("no_message"), m_emptyBox);
    m_empty->setObjectName(QStringLiteral("noMessage"));
    m_empty->setAlignment(Qt::AlignHCenter);
    m_empty->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:14px;"));
    m_empty->setCursor(Qt::PointingHandCursor);
    m_empty->installEventFilter(this);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    column->addWidget(m_emptyBox);
    attach();
    rebuild();
}

MessageController* BuildMessageWidget::controller() const {
    return framework::Registry::instance().tryFind<MessageController>();
}

// Can be called repeatedly: for the controller already attached it returns at once, so no second
// refreshCount listener is added. It doesn't fill the list; the callers run rebuild() themselves.
void BuildMessageWidget::attach() {
    MessageController* messages = controller();
    if (messages == m_attached) {
        return;
    }
    m_attached = messages;
    if (!messages) {
        return;
    }
    messages->setListScrollArea(m_list);
    // Read at each paint rather than stored, so the tint follows the store's current channel at
    // the next repaint. Once the controller is gone it yields an empty channel, which tints
    // nothing.
    m_delegate->openChannel = [guard = QPointer<MessageController>(messages)] {
        return guard ? guard->conversationStore().currentChannelId : QString();
    };
    messages->refreshCount.observable().listen(this, [this](int) { rebuild(); });
}

// The controller may have been registered since the constructor ran, and the list is reloaded on
// show in either case.
void BuildMessageWidget::showEvent(QShowEvent* event) {
    attach();
    rebuild();
    QWidget::showEvent(event);
}

// Reloads the model from the controller and switches between the list and the "no message" text.
// Without a controller both are hidden, because nothing is known yet about whether there are
// messages.
void BuildMessageWidget::rebuild() {
    MessageController* messages = controller();
    if (messages != m_attached) {
        attach();
    }
    if (!messages) {
        m_model->setConversations({});
        m_list->hide();
        m_emptyBox->hide();
        return;
    }
    // Read before the reset and set again after it, so a refresh doesn't lose the reader's place.
    // The scroll bar clamps the value when it lies beyond its range.
    const int scroll = m_list->verticalScrollBar()->value();
    std::vector<MessageBodyPtr> shown;
    for (const MessageBodyPtr& conversation : messages->getShowChatRoomList()) {
        // The channel is a row's identity for the selection and the tint. A conversation with an
        // empty one would match the cleared selection, so it is left out.
        if (conversation && !conversation->sendChannel.isEmpty()) {
            shown.push_back(conversation);
        }
    }
    // Must be read before the move in the next line, which leaves the vector without dependable
    // contents.
    const bool empty = shown.empty();
    m_model->setConversations(std::move(shown));
    m_list->verticalScrollBar()->setValue(scroll);
    m_list->setVisible(!empty);
    m_emptyBox->setVisible(empty);
}

// In viewport coordinates, so the result changes as the list scrolls.
QRect BuildMessageWidget::rowRect(int row) const { return m_list->visualRect(m_model->index(row)); }

bool BuildMessageWidget::tapRow(int row) {
    const MessageBodyPtr conversation = m_model->conversationAt(row);
    MessageController* messages = controller();
    if (!conversation || !messages) {
        return false;
    }
    // The throttle is given the list widget and not the row, so quick taps on two different rows
    // are limited together. The result of throttle() is passed on to the caller.
    return throttle(kThrottleInterval, this, [messages, conversation] {
        // Opening a chat is asynchronous, so a tap that gets past the throttle is still dropped
        // while an earlier opening is under way.
        if (messages->isGoingToChat) {
            return;
        }
        messages->selectedChannel.setValue(conversation->sendChannel);
        framework::startTask(messages->goChat(conversation), QStringLiteral("goChat"));
    });
}

// Marks the row, opens its menu and asks for two refreshes, one at once and one after
// kSecondRefreshMs. The rebuilds keep the mark, since the model stores it by channel.
void BuildMessageWidget::pressRowMenu(int row, QPoint globalPosition) {
    const MessageBodyPtr conversation = m_model->conversationAt(row);
    MessageController* messages = controller();
    if (!conversation || !messages) {
        return;
    }
    m_model->setSelectedChannel(conversation->sendChannel);
    QPointer<ConversationListModel> model(m_model);
    const QString channel = conversation->sendChannel;
    MessageToolController::showPopMenu(
        globalPosition, conversation,
        [model, channel] {
            // Opening a menu on row B while row A's is open makes A's dismissal run after B has
            // been marked. Comparing channels lets that late call leave B's mark alone.
            if (model && model->selectedChannel() == channel) {
                model->setSelectedChannel(QString());
            }
        },
        &messages->conversationStore());
    // Runs rebuild() through the listener set in attach().
    messages->refreshCount += 1;
    uiTimers().start(
        kSecondRefreshMs, [guard = QPointer<MessageController>(messages)] {
            if (guard) {
                guard->refreshCount += 1;
            }
        },
        messages);
}

void BuildMessageWidget::tapEmpty() {
    throttle(kThrottleInterval, m_empty, [] { resetContactsPane(); });
}

// Watches two widgets: the "no message" label and the list's viewport. A right press opens the
// menu and a left release opens the chat, in both cases for the row under the pointer; events
// beside the rows go on to the base class.
bool BuildMessageWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_empty && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            tapEmpty();
        }
        return false;
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(press->position().toPoint());
            if (press->button() == Qt::RightButton && index.isValid()) {
                pressRowMenu(index.row(), press->globalPosition().toPoint());
                // Consumed, so the view doesn't handle the press as well.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* release = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(release->position().toPoint());
            if (release->button() == Qt::LeftButton && index.isValid()) {
                tapRow(index.row());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The search results ----

ChatSearchListWidget::ChatSearchListWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chatSearchListWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget(scroll);
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Stays the last item of the layout and pushes the rows to the top; rebuild() inserts the rows
    // in front of it.
    m_rows->addStretch(1);
    scroll->setWidget(box);
    outer->addWidget(scroll);
    attach();
    rebuild();
}

// Public so that the page can call it, since this widget gets no show event while it is the hidden
// side of the stack. The same controller is attached once, which keeps the listeners from piling
// up.
void ChatSearchListWidget::attach() {
    auto* search = framework::Registry::instance().tryFind<MessageSearchController>();
    if (search == m_attached) {
        return;
    }
    m_attached = search;
    if (search) {
        rebuild();
        search->resultBodies.listen(this, [this](const QList<MessageBodyPtr>&) { rebuild(); });
        search->messageResults.listen(this, [this](const QList<SearchChatMessage>&) { rebuild(); });
        search->searchKey.listen(this, [this](const QString&) { rebuild(); });
    }
}

void ChatSearchListWidget::showEvent(QShowEvent* event) {
    attach();
    QWidget::showEvent(event);
}

// Tests the raw results and not the rows built, and accepts null as "no results".
bool ChatSearchListWidget::hasResults(const MessageSearchController* search) {
    return search && (!search->resultBodies.value().isEmpty() || !search->messageResults.value().isEmpty());
}

void ChatSearchListWidget::rebuild() {
    // The kinds of row: the four headers by their place, then conversations, found messages and the "none"
    // text.
    enum RowKind {
        friendsHeader,
        groupsHeader,
        servicesHeader,
        messagesHeader,
        conversationRow,
        hitRow,
        noneRow
    };
    QWidget* box = m_rows->parentWidget();
    auto* search = framework::Registry::instance().tryFind<MessageSearchController>();
    const QList<MessageBodyPtr> bodies = search ? search->resultBodies.value() : QList<MessageBodyPtr>();
    const QList<SearchChatMessage> hits =
        search ? search->messageResults.value() : QList<SearchChatMessage>();
    const QString key = search ? search->searchKey.value() : QString();
    // The key is handed to the cells when they are made, so rows built for an earlier key can't be
    // reused and all of them go.
    if (key != m_shownKey) {
        for (const ShownRow& row : m_shown) {
            m_rows->removeWidget(row.widget);
            // Hidden at once, because deleteLater() leaves the widget alive, and otherwise
            // visible, until the event loop comes round again.
            row.widget->hide();
            row.widget->deleteLater();
        }
        m_shown.clear();
        m_shownKey = key;
    }

    // The rows are planned in order; each takes the row made for it before when there is one. While the
    // plan matches the rows shown so far (hits are appended), no look-up is needed.
    std::vector<ShownRow> previous = std::move(m_shown);
    m_shown.clear();
    m_shown.reserve(previous.size());
    std::size_t unchanged = 0;
    bool diverged = false;
    QMultiHash<RowKey, QWidget*> spare;
    // Gives the next planned row its widget. Rows H, A, B with the plan H, A, B, C match three
    // times and then make C. With the plan H, B, the mismatch at A moves A and B into spare, B is
    // taken from there, and A is left over to be dropped. Identity is the kind plus the addresses
    // of the body and the message.
    const auto place = [&](const RowKey& rowKey, const auto& make) {
        QWidget* widget = nullptr;
        if (!diverged && unchanged < previous.size() && previous[unchanged].key == rowKey) {
            widget = previous[unchanged++].widget;
        } else {
            if (!diverged) {
                diverged = true;
                for (std::size_t i = unchanged; i < previous.size(); ++i) {
                    spare.insert(previous[i].key, previous[i].widget);
                }
            }
            const auto found = spare.find(rowKey);
            if (found != spare.end()) {
                widget = found.value();
                // Taken out once used, so two planned rows with the same key never receive the
                // same widget.
                spare.erase(found);
            } else {
                widget = make();
            }
        }
        m_shown.push_back({rowKey, widget});
    };
    const auto header = [&](RowKind kind, const QString& text) {
        // A header has no body or message, so its kind alone identifies it, and it appears at most
        // once in a plan.
        place({kind, nullptr, nullptr}, [&] {
            auto* label = new QLabel(text, box);
            label->setObjectName(QStringLiteral("sectionTitle"));
            label->setContentsMargins(16, 10, 0, 4);
            label->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:12px;"));
            return label;
        });
    };
    // The counts are kept apart from the list they describe, so they are clamped to it before
    // being used as indexes. With 5 bodies, 3 friends and a group count of 4, groups becomes 2 and
    // services 0.
    const int friends = std::clamp(search ? search->friendResultCount : 0, 0, int(bodies.size()));
    const int groups = std::clamp(search ? search->groupResultCount : 0, 0, int(bodies.size()) - friends);
    const int services = int(bodies.size()) - friends - groups;
    // The bodies lie in one list in the order friends, groups, services; each entry gives the
    // start and length of its stretch. For 3 friends, 2 groups and 1 service the starts are 0, 3
    // and 5.
    const std::tuple<RowKind, QString, int, int> sections[] = {
        {friendsHeader, text("my_friends"), 0, friends},
        {groupsHeader, text("my_group_chats"), friends, groups},
        {servicesHeader, text("my_service_accounts"), friends + groups, services}};
    for (const auto& [kind, title, from, count] : sections) {
        if (count <= 0) {
            continue;
        }
        header(kind, title);
        for (int i = from; i < from + count; ++i) {
            const MessageBodyPtr& body = bodies.at(i);
            place({conversationRow, body.get(), nullptr},
                  [&] { return new ChatSearchListCell(body, key, {}, box); });
        }
    }
    bool hitHeader = false;
    for (const SearchChatMessage& hit : hits) {
        if (!hit.body || !hit.message) {
            continue;
        }
        // Added with the first usable hit, so hits without a body or message don't produce a
        // header over nothing.
        if (!hitHeader) {
            header(messagesHeader, text("message"));
            hitHeader = true;
        }
        place({hitRow, hit.body.get(), hit.message.get()}, [&] { return messageWidget(hit, key, {}, box); });
    }
    if (bodies.isEmpty() && hits.isEmpty()) {
        place({noneRow, nullptr, nullptr}, [&] {
            auto* none = new QLabel(text("search_members"), box);
            none->setObjectName(QStringLiteral("searchMembers"));
            none->setAlignment(Qt::AlignCenter);
            none->setStyleSheet(QStringLiteral("color:#8E8E93;padding:24px;"));
            return none;
        });
    }

    // The rows no longer planned go; the layout then takes the plan's order, which moves only rows out of
    // place and inserts the new ones before the stretch.
    const auto drop = [this](QWidget* widget) {
        m_rows->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    };
    // After a mismatch the unused rows are the ones still in spare. Without one, the plan is a
    // prefix of the old rows, and those from unchanged on are surplus: H, A, B planned as H, A
    // drops B.
    if (diverged) {
        for (QWidget* widget : std::as_const(spare)) {
            drop(widget);
        }
    } else {
        for (std::size_t i = unchanged; i < previous.size(); ++i) {
            drop(previous[i].widget);
        }
    }
    // Items before i are already in place when i is reached. A new row meets the stretch, whose
    // widget() is null, and is inserted in front of it; a row found further down is taken out
    // first, so it doesn't sit in the layout twice.
    for (int i = 0; i < int(m_shown.size()); ++i) {
        QWidget* widget = m_shown[std::size_t(i)].widget;
        QLayoutItem* item = m_rows->itemAt(i);
        if (item && item->widget() == widget) {
            continue;
        }
        if (m_rows->indexOf(widget) >= 0) {
            m_rows->removeWidget(widget);
        }
        m_rows->insertWidget(i, widget);
    }
    // Sent after every rebuild, changed or not; the page answers by choosing between list and
    // results.
    emit resultsChanged();
}

// Reads the texts in layout order, headers prefixed with "#". The stretch has no widget, so the
// casts give null and it is skipped.
QStringList ChatSearchListWidget::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* widget = m_rows->itemAt(i)->widget();
        if (auto* cell = qobject_cast<ChatSearchListCell*>(widget)) {
            const MessageBody& body = *cell->messageBody();
            texts << (body.isContainRemarkName() ? *body.remarkName : body.nickName.value_or(QString()));
        } else if (auto* hit = qobject_cast<SearchMessageRow*>(widget)) {
            texts << hit->rowText();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << (label->objectName() == QLatin1String("sectionTitle") ? QStringLiteral("#")
                                                                           : QString()) +
                         label->text();
        }
    }
    return texts;
}

// ---- The page ----

void MessagePcView::createGroup() {
    reportUsage(QStringLiteral("aax***001"));
    GroupMembersView::show(std::nullopt, GroupMembersMode::createGroup, std::nullopt);
}

MessagePcView::MessagePcView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("messagePcView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(text("message"), this);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setContentsMargins(20, 18, 20, 8);
    title->setStyleSheet(QStringLiteral("font-size:22px;font-weight:700;color:#312B3E;"));
    column->addWidget(title);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(13, 4, 13, 10);
    searchRow->setSpacing(10);
    m_search = new PcChatSearchWidget(this);
    searchRow->addWidget(m_search, 1);
    auto* icon = new QLabel;
    icon->setFixedSize(33, 33);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_add_group"), QSize(22, 22)));
    auto* button = new ThrottleButton([] { createGroup(); }, icon, this);
    button->setObjectName(QStringLiteral("createGroupButton"));
    button->setAccessibleName(text("pop_group"));
    button->setFixedSize(33, 33);
    button->setCursor(Qt::PointingHandCursor);
    m_createGroup = button;
    searchRow->addWidget(button);
    column->addLayout(searchRow);

    m_content = new QStackedWidget(this);
    m_conversations = new BuildMessageWidget(m_content);
    m_results = new ChatSearchListWidget(m_content);
    m_content->addWidget(m_conversations);
    m_content->addWidget(m_results);
    column->addWidget(m_content, 1);
    // Both widgets have already filled themselves in their constructors, before this connection
    // existed, so the first choice of page is made by the direct call below.
    connect(m_results, &ChatSearchListWidget::resultsChanged, this, &MessagePcView::refreshContent);
    refreshContent();
}

void MessagePcView::showEvent(QShowEvent* event) {
    // The results widget stays hidden until there are results, but has to be listening to report
    // them. Its own show event would come too late, so the page attaches it.
    m_results->attach();
    refreshContent();
    QWidget::showEvent(event);
}

bool MessagePcView::showsResults() const { return m_content->currentWidget() == m_results; }

// Decides from the search controller's current results, not from the signal, so it can be called
// at any time. Without a controller the conversations show.
void MessagePcView::refreshContent() {
    const auto* search = framework::Registry::instance().tryFind<MessageSearchController>();
    m_content->setCurrentWidget(ChatSearchListWidget::hasResults(search) ? static_cast<QWidget*>(m_results)
                                                                         : m_conversations);
}

void MessageBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // A controller already registered is kept, along with its state; otherwise a factory is
    // registered rather than a finished object.
    if (!registry.isRegistered<MessageController>()) {
        registry.lazyPut<MessageController>([] { return std::make_unique<MessageController>(); });
    }
}

namespace {
// The constant exists for its initialiser, which registers the route during static initialisation,
// together with the binding that provides the page's MessageController.
const bool kMessagePcViewRegistered = PageSources::registerPage(
    QStringLiteral("/pc_message"),
    {[]() -> QWidget* { return new MessagePcView; }, std::make_shared<MessageBinding>()});
} // namespace

} // namespace app
