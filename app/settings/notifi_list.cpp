/*
 * Shows notifications as one flat scrolling list of group headers and message cards, with a touch
 * bar of group icons at the right edge. The controller loads the groups and numbers the rows; its
 * updated signal makes the view build the row widgets again. Scrolling sends the visible row
 * numbers to the controller, which derives the current group, while a touch on the bar goes the
 * other way and scrolls through the jumpTo callback that the view installs. Refuse and agree
 * buttons send a decision for a row number, and an answer from the server clears and reloads the
 * list. Row numbers therefore hold only until the next reload.
 */
#include "app/settings/notifi_list.h"

#include "app/core/common_dialog.h"
#include "app/core/lifecycle_timer.h"
#include "app/core/user_notices.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <typeinfo>
#include <cmath>

namespace app {

namespace {

// Colours are written as 0xAARRGGBB and read with QColor::fromRgba, which takes the alpha from the
// top byte. A value without the leading FF would draw transparent.
constexpr QRgb kNoticePurple = 0xFF6715FF;
constexpr QRgb kNoticeGreyText = 0xFF918F99;
constexpr QRgb kNoticeDarkText = 0xFF312B3E;
constexpr QRgb kNoticeBadgeRed = 0xFFFF3B30;
constexpr int kHideIndicatorMs = 100;

// A missing value becomes an empty text, so a label for an absent field is still created and keeps
// its place in the layout.
QString textOf(const std::optional<QString>& value) { return value.value_or(QString()); }

QLabel* noticeLabel(const QString& text, qreal size, QRgb color, int weight = 400, QWidget* parent = nullptr) {
    return makePlainLabel(text, uiFont(size, weight), QColor::fromRgba(color), Qt::AlignLeft | Qt::AlignVCenter,
                          parent);
}

// A red count in a pill.
class CountBadge final : public QWidget {
public:
    CountBadge(int count, QWidget* parent)
        : QWidget(parent)
        , m_text(QString::number(count)) {
        setObjectName(QStringLiteral("notifiGroupBadge"));
        // The pill grows with the number but is never narrower than it is high: a text 20 pixels
        // wide gives 28, while one of 6 pixels gives 16, which the radius of 8 turns into a
        // circle. The font measured here has to stay the one used in paintEvent, or the number no
        // longer fits.
        const int width = std::max(16, QFontMetrics(uiFont(10, 700)).horizontalAdvance(m_text) + 8);
        setFixedSize(width, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillRoundedRect(painter, QRectF(rect()), 8, QColor::fromRgba(kNoticeBadgeRed));
        painter.setPen(Qt::white);
        painter.setFont(uiFont(10, 700));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// A text with icons in it, on one line.
QWidget* iconText(const QString& text, int iconWidth, qreal fontSize, QRgb color, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // An icon piece carries no text and a text piece no icon, so the icon name alone decides which
    // label is made. The pieces keep their order from left to right.
    for (const IconTextPiece& piece : iconTextPieces(text)) {
        if (piece.icon.isEmpty()) {
            row->addWidget(noticeLabel(piece.text, fontSize, color, 400, line));
            continue;
        }
        auto* icon = new QLabel(line);
        icon->setObjectName(QStringLiteral("iconTextIcon"));
        icon->setProperty("asset", piece.icon);
        icon->setPixmap(uiAssetPixmap(piece.icon, QSize(iconWidth, iconWidth)));
        icon->setFixedSize(iconWidth, iconWidth);
        row->addWidget(icon);
    }
    // The stretch takes up the spare width, so the pieces stay packed at the left instead of
    // spreading over the line.
    row->addStretch(1);
    return line;
}

// Builds the sender's block from the message content: avatar at the left, nickname above the id.
// The final stretch keeps both at the left when a card line gives the block its spare width.
QWidget* applicant(const NotifiListMessageModel& message, QWidget* parent) {
    const MessageContent content = message.content();
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    ImageLoadOptions avatar;
    avatar.width = 36;
    avatar.height = 36;
    avatar.radius = 8;
    row->addWidget(new ImageLoad(textOf(content.userAvatar), avatar, block));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(noticeLabel(textOf(content.userNickname), 13, kNoticeDarkText, 700, block));
    names->addWidget(noticeLabel(message.idString(), 11, kNoticeGreyText, 400, block));
    row->addLayout(names);
    row->addStretch(1);
    return block;
}

// Builds the small logo and name of the club. It has no stretch of its own, so the line that holds
// it decides where it stands.
QWidget* club(const NotifiListMessageModel& message, QWidget* parent) {
    const MessageContent content = message.content();
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    ImageLoadOptions logo;
    logo.width = 16;
    logo.height = 16;
    logo.radius = 4;
    logo.isGroup = true;
    row->addWidget(new ImageLoad(textOf(content.clubAvatar), logo, block));
    row->addWidget(noticeLabel(textOf(content.clubName), 11, kNoticeGreyText, 400, block));
    return block;
}

// Two texts stacked at the right of a line.
QWidget* stacked(const QString& top, bool emphasised, const QString& bottom, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The emphasised form is 15 pixels, bold and purple, the plain one 12 and dark. Top-up cards
    // use the first, join cards the second.
    QLabel* upper = noticeLabel(top, emphasised ? 15 : 12, emphasised ? kNoticePurple : kNoticeDarkText, emphasised ? 700 : 400, block);
    upper->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* lower = noticeLabel(bottom, 11, kNoticeGreyText, 400, block);
    lower->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(upper);
    column->addWidget(lower);
    return block;
}

// Makes the refuse and agree buttons of one card. The index is the flat row number, header rows
// included, which requestMessageProcess turns back into a message when the button is pressed.
QWidget* buttons(NotifiListController* controller, int index, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The click handler holds a guarded pointer, because a button may still exist after the
    // controller is gone; the press is then reported but starts no request.
    QPointer<NotifiListController> owner(controller);
    auto make = [&](const char* key, QRgb color, int process, const char* usage, const char* name) {
        QLabel* caption = makePlainLabel(keyText(key), uiFont(12, 500), Qt::white, Qt::AlignCenter);
        caption->setObjectName(QString::fromLatin1(name));
        caption->setContentsMargins(10, 4, 10, 4);
        caption->setAttribute(Qt::WA_StyledBackground);
        // The object name doubles as the selector, so the background applies to this caption and
        // is not inherited by other widgets. QColor::name() drops the alpha: 0xFFFF4D4F becomes
        // "#ff4d4f".
        caption->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                                   .arg(QString::fromLatin1(name), QColor::fromRgba(color).name()));
        // The handler copies its values, since it runs long after this function has returned.
        // Keeping the usage code as a bare pointer works because string literals live as long as
        // the program; a temporary buffer must not be passed here.
        auto* button = new ThrottleButton(
            [owner, index, process, usage] {
                reportUsage(QString::fromLatin1(usage));
                if (owner) {
                    framework::startTask(owner->requestMessageProcess(index, process),
                                         QStringLiteral("notification centre decision"));
                }
            },
            caption, block);
        row->addWidget(button);
    };
    // The third argument is the decision sent to the server: 4 for refuse and 3 for agree.
    make("refused", 0xFFFF4D4F, 4, "afo***002", "notifiRefuse");
    make("agree", 0xFF03AA64, 3, "afo***001", "notifiAgree");
    return block;
}

// Adds an empty line to the card and returns it for filling. Lines stand from top to bottom in the
// order of these calls, so the order of calls in messageCard is the visible order.
QHBoxLayout* cardLine(QVBoxLayout* card) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    card->addLayout(row);
    return row;
}

// Stacks the game type and name above the table id, for the cards of drag-in and delay requests.
QWidget* gameBlock(const MessageContent& content, const NotifiListMessageModel& message, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* names = new QHBoxLayout;
    names->setSpacing(4);
    names->addWidget(noticeLabel(textOf(content.gameType), 12, kNoticePurple, 500, block));
    names->addWidget(noticeLabel(textOf(content.gameName), 12, kNoticeDarkText, 500, block));
    names->addStretch(1);
    column->addLayout(names);
    column->addWidget(noticeLabel(message.gameTableIdString(), 11, kNoticeGreyText, 400, block));
    return block;
}

// The card of one message, laid out by its kind.
QWidget* messageCard(NotifiListController* controller, int index, const NotifiListMessageModel& message,
                     QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("notifiMessageItem"));
    auto* outer = new QVBoxLayout(holder);
    // The right margin is wider than the left because the index bar floats over the right edge of
    // the list.
    outer->setContentsMargins(12, 4, 28, 4);
    const std::optional<NotificationMessageType> type = message.messageType();
    if (!type) {
        // No kind to lay it out by: an empty row.
        holder->setFixedHeight(0);
        return holder;
    }
    auto* box = new QWidget(holder);
    box->setObjectName(QStringLiteral("notifiMessageBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#notifiMessageBox { background: #F5F5F7; border-radius: 10px; }"));
    outer->addWidget(box);
    auto* card = new QVBoxLayout(box);
    card->setContentsMargins(12, 10, 12, 10);
    card->setSpacing(8);
    const MessageContent content = message.content();
    // The label is made on demand because not all kinds show a time. One created for the others
    // would be a child of the box outside its layout and would appear in the box's corner.
    auto timeLabel = [&] {
        QLabel* time = noticeLabel(message.timeString(), 11, kNoticeGreyText, 400, box);
        time->setObjectName(QStringLiteral("notifiMessageTime"));
        return time;
    };
    switch (*type) {
    case NotificationMessageType::playerTopUpApplication:
    case NotificationMessageType::clubTopUpApplication: {
        QHBoxLayout* middle = cardLine(card);
        middle->addWidget(applicant(message, box), 1);
        middle->addWidget(stacked(textOf(content.contentC), true, textOf(content.contentB), box));
        QHBoxLayout* bottom = cardLine(card);
        // Both top-up kinds share this layout; the club is named just for a player's request. The
        // stretch below keeps the buttons at the right in either case.
        if (*type == NotificationMessageType::playerTopUpApplication) {
            bottom->addWidget(club(message, box));
        }
        bottom->addStretch(1);
        bottom->addWidget(buttons(controller, index, box));
        break;
    }
    case NotificationMessageType::joinCLubApplication:
    case NotificationMessageType::joinLeagueApplication: {
        QHBoxLayout* middle = cardLine(card);
        middle->addWidget(applicant(message, box), 1);
        middle->addWidget(stacked(textOf(content.contentA), false, textOf(content.contentB), box));
        QHBoxLayout* bottom = cardLine(card);
        bottom->addStretch(1);
        bottom->addWidget(buttons(controller, index, box));
        break;
    }
    case NotificationMessageType::dragInApplication:
    case NotificationMessageType::delayedApplication: {
        QHBoxLayout* top = cardLine(card);
        top->addWidget(gameBlock(content, message, box), 1);
        QLabel* kind = noticeLabel(message.applicationTypeString(), 14, kNoticeDarkText, 700, box);
        top->addWidget(kind);
        QHBoxLayout* middle = cardLine(card);
        middle->addWidget(applicant(message, box), 1);
        middle->addWidget(buttons(controller, index, box));
        QHBoxLayout* bottom = cardLine(card);
        bottom->addWidget(timeLabel(), 1);
        bottom->addWidget(club(message, box));
        break;
    }
    case NotificationMessageType::shareApplication: {
        QHBoxLayout* top = cardLine(card);
        top->addWidget(noticeLabel(textOf(content.gameType), 12, kNoticePurple, 500, box));
        top->addWidget(noticeLabel(textOf(content.gameName), 12, kNoticeDarkText, 500, box), 1);
        // The texts A and C of this kind can contain icon marks in braces, so they go through
        // iconText, while text B is shown as it is.
        top->addWidget(iconText(textOf(content.contentA), 10, 11, kNoticeGreyText, box));
        QHBoxLayout* middle = cardLine(card);
        auto* table = new QVBoxLayout;
        table->setSpacing(2);
        table->addWidget(noticeLabel(textOf(content.contentB), 13, kNoticeDarkText, 500, box));
        table->addWidget(iconText(textOf(content.contentC), 12, 11, kNoticeGreyText, box));
        middle->addLayout(table, 1);
        middle->addWidget(buttons(controller, index, box));
        QHBoxLayout* bottom = cardLine(card);
        bottom->addWidget(timeLabel(), 1);
        bottom->addWidget(club(message, box));
        break;
    }
    }
    return holder;
}

QWidget* headerRow(const NotifiGroupItemModel& item, QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("notifiGroupHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 12, 28, 6);
    row->setSpacing(6);
    ImageLoadOptions icon;
    icon.width = 20;
    icon.height = 20;
    icon.isGroup = true;
    row->addWidget(new ImageLoad(textOf(item.group.iconUrl), icon, header));
    QLabel* title = noticeLabel(textOf(item.group.groupTitle), 14, kNoticeDarkText, 700, header);
    title->setObjectName(QStringLiteral("notifiGroupTitle"));
    row->addWidget(title);
    // A group without messages still gets its header, but no badge with a zero.
    if (!item.group.messagegInfo.empty()) {
        row->addWidget(new CountBadge(static_cast<int>(item.group.messagegInfo.size()), header));
    }
    row->addStretch(1);
    return header;
}

// The column of group icons; touches go to the controller.
class IndexBarWidget final : public QWidget {
public:
    IndexBarWidget(NotifiListController* controller, QWidget* parent)
        : QWidget(parent)
        , m_controller(controller) {
        setObjectName(QStringLiteral("notifiIndexBar"));
    }

    void setGroups(const std::vector<NotifiGroupItemModel>& groups) {
        // The old icons are deleted at once, before the new ones are made. The search stops at
        // direct children, because an image nested in another would otherwise be deleted twice: by
        // its parent and by this call.
        qDeleteAll(findChildren<ImageLoad*>(QString(), Qt::FindDirectChildrenOnly));
        ImageLoadOptions icon;
        icon.width = 14;
        icon.height = 14;
        icon.isGroup = true;
        for (const NotifiGroupItemModel& item : groups) {
            auto* image = new ImageLoad(textOf(item.group.iconUrl), icon, this);
            // The icons let the mouse through, so that presses and moves reach the bar with y
            // measured from the bar's own top, as slotAt needs it.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            image->move(1, qRound(item.groupIndex * NotifiIndexBar::kSlot + 1.33 + 1));
            // A child added to a widget that is already visible stays hidden until it is shown
            // explicitly, which is the case when the list reloads.
            image->show();
        }
        setFixedSize(qRound(NotifiIndexBar::kWidth), qRound(groups.size() * NotifiIndexBar::kSlot));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A press starts as a tap and becomes a drag with the first move. The release reads this
        // flag to choose between hiding the bubble at once and hiding it after a delay.
        m_dragged = false;
        if (m_controller) {
            m_controller->onIndexBarDown(event->position().y());
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || !m_controller) {
            return;
        }
        m_dragged = true;
        // Qt keeps sending moves to the pressed widget when the pointer leaves it, so y can be
        // negative or beyond the bar's end. slotAt brings such values back into range.
        m_controller->onIndexBarDrag(event->position().y());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!m_controller) {
            return;
        }
        if (m_dragged) {
            m_controller->onIndexBarDragEnd();
        } else {
            m_controller->onIndexBarTapUp();
        }
    }
private:
    QPointer<NotifiListController> m_controller;
    bool m_dragged = false;
};

// The bubble beside the bar with the current group's icon.
class IndicatorWidget final : public QWidget {
public:
    explicit IndicatorWidget(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("notifiIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(qRound(NotifiIndexBar::kIndicatorWidth), qRound(NotifiIndexBar::kIndicatorHeight));
    }

    void setIcon(const QString& address) {
        // The pointer is guarded and may be null on the first call, where delete does nothing. The
        // new image again needs an explicit show, as the bubble may already be visible.
        delete m_icon;
        ImageLoadOptions icon;
        icon.width = 14;
        icon.height = 14;
        icon.isGroup = true;
        m_icon = new ImageLoad(address, icon, this);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->move(4, 3);
        m_icon->show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPixmap tip = uiAssetPixmap(QStringLiteral("index_bar_tip"), size());
        // When the bubble's picture cannot be loaded, a plain purple shape is drawn instead, 6
        // pixels narrower at the right, so the group icon still has a background.
        if (!tip.isNull()) {
            painter.drawPixmap(rect(), tip);
            return;
        }
        fillRoundedRect(painter, QRectF(0, 0, width() - 6, height()), 10, QColor::fromRgba(kNoticePurple));
    }

private:
    QPointer<ImageLoad> m_icon;
};

} // namespace

// Centres the column of icons in the window and lifts it by 22: a window 800 high with a column of
// 100 gives (800 - 100) / 2 - 22 = 328. With many groups or a low window the result turns
// negative, which indexBarTop limits to 0.
qreal NotifiIndexBar::top(qreal windowHeight, int groups) {
    return (windowHeight - groups * kSlot) / 2 - 0 - 22;
}

int NotifiIndexBar::slotAt(qreal y, int groups) {
    // Without groups the upper bound below would be -1, and std::clamp is undefined when the upper
    // bound lies under the lower one.
    if (groups <= 0) {
        return 0;
    }
    const int slot = static_cast<int>(std::trunc(y / kSlot));
    // Touches above the bar select the first group and touches below it the last, so a drag may
    // run past either end.
    return std::clamp(slot, 0, groups - 1);
}

// Splits a text at runs of braces into texts and icons: "{icon_0}12{icon_2}" gives the lock icon,
// the text "12" and the people icon. Empty parts are skipped, so a mark at the start or the end
// leaves no blank piece.
std::vector<IconTextPiece> iconTextPieces(const QString& text) {
    static const QRegularExpression braces(QStringLiteral("[{}]+"));
    static const QList<std::pair<QString, QString>> icons{
        {QStringLiteral("icon_0"), QStringLiteral("icon_lock")},
        {QStringLiteral("icon_1"), QStringLiteral("icon_time")},
        {QStringLiteral("icon_2"), QStringLiteral("icon_people2")},
    };
    std::vector<IconTextPiece> pieces;
    for (const QString& piece : text.split(braces, Qt::SkipEmptyParts)) {
        if (!piece.contains(QLatin1String("icon_"))) {
            pieces.push_back({piece, QString()});
            continue;
        }
        // A piece that contains "icon_" has to equal a known key. "icon_9" matches none and is
        // dropped, so an unknown mark is not shown to the user as raw text.
        for (const auto& [key, asset] : icons) {
            if (piece == key) {
                pieces.push_back({QString(), asset});
            }
        }
    }
    return pieces;
}

NotifiListController::NotifiListController() = default;

NotifiListController::NotifiListController(RepositoryImpl& repository)
    : BaseController(repository) {}

NotifiListController::~NotifiListController() = default;

void NotifiListController::onInit() {
    BaseController::onInit();
    // The listener is in place before the request starts, so the first rows that the view reports
    // already set the current group.
    initPositionsListener();
    framework::startTask(requestMessageList(), QStringLiteral("notification centre"));
}

void NotifiListController::initPositionsListener() {
    itemPositions.listen(this, [this](const QList<int>& positions) {
        // While no row is visible, as when the list has been cleared for a reload, the current
        // group stays as it was.
        if (positions.isEmpty()) {
            return;
        }
        const int first = positions.first();
        int current = 0;
        for (const NotifiGroupItemModel& item : m_groups) {
            // A group covers its header and its messages. With groups of 2 and 3 messages the
            // ranges are 0 to 2 and 3 to 6, so a first visible row of 4 selects the second group.
            // A row outside all ranges selects group 0.
            const int last = item.headerIndex + static_cast<int>(item.group.messagegInfo.size());
            if (first >= item.headerIndex && first <= last) {
                current = item.groupIndex;
                break;
            }
        }
        currentGroupIndex.setValue(current);
    });
}

// Loads the groups and appends them to m_groups. A reload must clear m_groups first, as
// requestMessageProcess does, because the numbering below starts from 0 and groupIndex has to
// equal the position in the vector.
QCoro::Task<> NotifiListController::requestMessageList() {
    const framework::LifeGuard alive = guard();
    auto loading = repository().queryExpandMessageGroupMsgList();
    const RepositoryImpl::Json data = co_await std::move(loading);
    // The controller can be destroyed while the request is waiting, so no member may be touched
    // after the wait until the guard has been checked.
    if (!alive) {
        co_return;
    }
    // Data that is not a JSON object is read as an empty object, so the parser is not handed an
    // array or null.
    const NotifiListGroupListModel model =
        NotifiListGroupListModel::fromJson(data.is_object() ? data : RepositoryImpl::Json::object());
    // itemCount() caches its sum, so the cache has to be dropped whenever m_groups changes;
    // otherwise the view would build the old number of rows.
    m_itemCount.reset();
    int position = 0;
    int counter = 0;
    for (const NotifiListGroupModel& group : model.list) {
        const std::optional<NotificationMessageType> type = notificationMessageTypeOf(group.messageTemplte);
        // A group of unknown kind is left out before anything is counted, so it leaves no gap in
        // the group indexes or the row numbers.
        if (!type) {
            continue;
        }
        m_groups.push_back(NotifiGroupItemModel{counter, *type, group, position});
        ++counter;
        // The extra 1 is the header's own row. Groups of 2 and 3 messages get the headers 0 and 3,
        // and position ends at 7, which is also what itemCount() returns.
        position += static_cast<int>(group.messagegInfo.size()) + 1;
    }
    emit updated();
}

int NotifiListController::itemCount() {
    if (!m_itemCount) {
        int count = 0;
        for (const NotifiGroupItemModel& item : m_groups) {
            count += static_cast<int>(item.group.messagegInfo.size()) + 1;
        }
        m_itemCount = count;
    }
    return *m_itemCount;
}

// Takes a flat row number and returns the index of the group whose header stands there, or nothing
// for a message row. The view asks this first and getModelByIndex second.
std::optional<int> NotifiListController::getGroupHeaderIndex(int index) const {
    for (const NotifiGroupItemModel& item : m_groups) {
        if (item.headerIndex == index) {
            return item.groupIndex;
        }
    }
    return std::nullopt;
}

std::optional<NotifiListMessageModel> NotifiListController::getModelByIndex(int index) const {
    for (const NotifiGroupItemModel& item : m_groups) {
        const int count = static_cast<int>(item.group.messagegInfo.size());
        if (index > item.headerIndex && index <= item.headerIndex + count) {
            // The header takes the first row of the group, hence the -1. With headers at 0 and 3,
            // row 5 is the second group's message 5 - 3 - 1 = 1.
            return item.group.messagegInfo.at(static_cast<std::size_t>(index - item.headerIndex - 1));
        }
    }
    return std::nullopt;
}

// Sends one decision and shows the result. The message is looked up and copied before the wait; a
// row number that no longer belongs to a message ends the call before the loading box opens.
QCoro::Task<> NotifiListController::requestMessageProcess(int index, int process) {
    const framework::LifeGuard alive = guard();
    const std::optional<NotifiListMessageModel> message = getModelByIndex(index);
    if (!message) {
        co_return;
    }
    CommonDialog::instance().showLoadingDialog(QString());
    // The status the server answered with; none when no answer came.
    std::optional<qint64> status;
    try {
        auto processing = repository().expandMessageProcess(QString::number(message->id.value_or(0)),
                                                            QString::number(process));
        const ApiResponse reply = co_await std::move(processing);
        // A reply without a status is stored as -1, which still counts as an answer: the user sees
        // the failure text, but the list is reloaded. Only an empty optional means that nothing
        // was answered.
        status = reply.status.value_or(-1);
    } catch (const AppException& error) {
        // A refusal in the envelope is an answer; a time-out (0), a cancellation (5) or a failure of no
        // known kind (-1) is none.
        const qint64 code = error.status();
        // The exact type is compared, so an exception class derived from AppException counts as no
        // answer even when its code would pass the test.
        if (typeid(error) == typeid(AppException) && code != 0 && code != 5 && code != -1) {
            status = code;
        }
    } catch (const std::exception&) {
        status.reset();
    }
    if (!alive) {
        co_return;
    }
    // The loading box closes before the snack bar opens above it.
    UserNotices::backFromDialog();
    // Without an answer the rows stay on screen, so the user can press the button again.
    if (!status) {
        CommonDialog::instance().showImSnackBar(keyText("operation_failure"));
        co_return;
    }
    CommonDialog::instance().showImSnackBar(keyText(*status == 0 ? "operation_success" : "operation_failure"));
    // After an answer, even a refusal, the rows may be out of date. The signal empties the view at
    // once, which also hides buttons with old row numbers; the new request then fills it again.
    m_groups.clear();
    m_itemCount.reset();
    emit updated();
    framework::startTask(requestMessageList(), QStringLiteral("notification centre"));
}

void NotifiListController::touchIndexBarPosition(qreal y) {
    const int groups = static_cast<int>(m_groups.size());
    if (groups == 0) {
        return;
    }
    const int slot = NotifiIndexBar::slotAt(y, groups);
    // Moves within the slot already selected do nothing, so a slow drag does not scroll the list
    // again and again.
    if (slot == currentGroupIndex.value()) {
        return;
    }
    const QList<int> positions = itemPositions.value();
    if (!positions.isEmpty() && jumpTo) {
        const int header = m_groups.at(static_cast<std::size_t>(slot)).headerIndex;
        // When the last row is visible the list cannot scroll further down, so a jump is made only
        // to a header above the first visible row. For a header already on screen the touch just
        // changes the selected group.
        const bool atEnd = positions.last() == itemCount() - 1;
        if (!atEnd || header < positions.first()) {
            jumpTo(header);
        }
    }
    // This is written after the jump, because scrolling reports new positions and the listener may
    // derive another group from them. The touched slot has to be the last value written.
    currentGroupIndex.setValue(slot);
}

void NotifiListController::onIndexBarDown(qreal y) {
    reportUsage(QStringLiteral("afo***005"));
    // A timer left from an earlier tap is dropped first; otherwise its delayed hide could remove
    // the bubble during the new press.
    m_hideIndicator.reset();
    touchIndexBarPosition(y);
    indicatorVisible.setValue(true);
}

void NotifiListController::onIndexBarDrag(qreal y) {
    reportUsage(QStringLiteral("afo***006"));
    m_hideIndicator.reset();
    touchIndexBarPosition(y);
    indicatorVisible.setValue(true);
}

void NotifiListController::onIndexBarDragEnd() {
    reportUsage(QStringLiteral("afo***007"));
    m_hideIndicator.reset();
    indicatorVisible.setValue(false);
}

void NotifiListController::onIndexBarTapUp() {
    reportUsage(QStringLiteral("afo***003"));
    hideIndicatorLater();
}

void NotifiListController::onIndexBarTapCancel() {
    reportUsage(QStringLiteral("afo***004"));
    hideIndicatorLater();
}

void NotifiListController::hideIndicatorLater() {
    // A tap keeps the bubble for another 100 ms so that it can be seen, and a new timer replaces
    // the one before it. The callback may use this because the controller owns the timer.
    m_hideIndicator = std::make_unique<LifecycleTimer>(std::chrono::milliseconds(kHideIndicatorMs),
                                                       [this](LifecycleTimer&) { indicatorVisible.setValue(false); });
}

NotifiListView::NotifiListView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("notifiListView"));
    fillBackground(this, Qt::white);
    // The page's binding must have registered the controller before the view is constructed, since
    // it is looked up here.
    m_controller = &framework::Registry::instance().find<NotifiListController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrAppbar(keyText("message"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("notifiList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The index bar stands at the right edge where a scroll bar would; the wheel and the bar move the list.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost = new QWidget(m_scroll);
    fillBackground(m_rowsHost, Qt::white);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 35);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_rowsHost);
    column->addWidget(m_scroll, 1);

    // The bar and the bubble are children of the scroll area and not of the rows' host, so they
    // stand still while the rows move beneath them.
    m_indexBar = new IndexBarWidget(m_controller, m_scroll);
    m_indicator = new IndicatorWidget(m_scroll);
    m_indexBar->hide();
    m_indicator->hide();

    QPointer<QScrollArea> scroll = m_scroll;
    // The callback lets the controller scroll without knowing the widgets. A row's y within the
    // host is the scroll value that brings it to the top; QScrollBar limits it to its maximum, so
    // a header near the end may stop lower down.
    m_controller->jumpTo = [this, scroll](int index) {
        if (scroll && index >= 0 && index < m_rowWidgets.size()) {
            scroll->verticalScrollBar()->setValue(m_rowWidgets.at(index)->y());
        }
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &NotifiListView::reportVisibleRows);
    // The range changes when rows are laid out or removed, which can change the visible rows while
    // the scroll value stays the same.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &NotifiListView::reportVisibleRows);
    connect(m_controller, &NotifiListController::updated, this, &NotifiListView::rebuild);
    m_controller->currentGroupIndex.listen(this, [this](const int&) { placeIndexBar(); });
    m_controller->indicatorVisible.listen(this, [this](const bool&) { placeIndexBar(); });
    // The controller may already hold groups when the view is created, so the first build does not
    // wait for the signal.
    rebuild();
}

NotifiListView::~NotifiListView() {
    if (m_controller) {
        // The callback holds this view, so it must not remain in a controller that outlives it.
        // touchIndexBarPosition tests for an empty callback.
        m_controller->jumpTo = nullptr;
    }
}

QWidget* NotifiListView::row(int index) const {
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets.at(index) : nullptr;
}

qreal NotifiListView::indexBarTop() const {
    const int groups = m_controller ? static_cast<int>(m_controller->groups().size()) : 0;
    // The height of the whole window is used, not that of the list, so the bar is centred on the
    // window. The result serves as a y position inside the scroll area.
    const QWidget* main = window();
    return std::max<qreal>(0, NotifiIndexBar::top(main ? main->height() : height(), groups));
}

void NotifiListView::rebuild() {
    if (!m_controller) {
        return;
    }
    for (QWidget* old : m_rowWidgets) {
        // Deletion waits for the event loop, so the old rows are hidden now to keep them from
        // showing through the new ones. The delay also keeps a row alive if the rebuild was
        // reached from one of its own handlers.
        old->hide();
        old->deleteLater();
    }
    m_rowWidgets.clear();
    while (m_rows->count() > 0) {
        // Deleting a layout item does not delete its widget; the loop clears the remaining items,
        // including the stretch added at the end of the previous build.
        delete m_rows->takeAt(0);
    }
    const int count = m_controller->itemCount();
    for (int index = 0; index < count; ++index) {
        QWidget* made = nullptr;
        if (const std::optional<int> group = m_controller->getGroupHeaderIndex(index)) {
            made = headerRow(m_controller->groups().at(static_cast<std::size_t>(*group)), m_rowsHost);
        } else if (const std::optional<NotifiListMessageModel> message = m_controller->getModelByIndex(index)) {
            made = messageCard(m_controller, index, *message, m_rowsHost);
        } else {
            // A number that is neither header nor message still gets an empty widget, because
            // m_rowWidgets is indexed by row number in jumpTo and in reportVisibleRows.
            made = new QWidget(m_rowsHost);
            made->setFixedHeight(0);
        }
        made->setProperty("rowIndex", index);
        m_rows->addWidget(made);
        m_rowWidgets.append(made);
    }
    m_rows->addStretch(1);
    static_cast<IndexBarWidget*>(m_indexBar)->setGroups(m_controller->groups());
    m_rowsHost->adjustSize();
    placeIndexBar();
    // The layout gives the new rows their final geometry later, so the visible rows are read on
    // the next turn of the event loop. With the view as context the call is dropped if the view is
    // destroyed first.
    QTimer::singleShot(0, this, &NotifiListView::reportVisibleRows);
}

void NotifiListView::reportVisibleRows() {
    if (!m_controller) {
        return;
    }
    const int top = m_scroll->verticalScrollBar()->value();
    const QRect shown(0, top, m_rowsHost->width(), m_scroll->viewport()->height());
    QList<int> visible;
    for (int index = 0; index < m_rowWidgets.size(); ++index) {
        const QRect geometry = m_rowWidgets.at(index)->geometry();
        // A row counts as visible as soon as part of it shows. At scroll value 120 with a viewport
        // 400 high, the range is 120 to 519, and a row from 60 to 139 is included.
        if (geometry.height() > 0 && geometry.intersects(shown)) {
            visible.append(index);
        }
    }
    // Scrolling by a few pixels often leaves the same rows visible; the comparison avoids setting
    // an equal list for each of those steps.
    if (visible != m_controller->itemPositions.value()) {
        m_controller->itemPositions.setValue(visible);
    }
}

void NotifiListView::placeIndexBar() {
    if (!m_controller) {
        return;
    }
    const std::vector<NotifiGroupItemModel>& groups = m_controller->groups();
    if (groups.empty()) {
        m_indexBar->hide();
        m_indicator->hide();
        return;
    }
    const qreal top = indexBarTop();
    m_indexBar->move(m_scroll->width() - m_indexBar->width(), qRound(top));
    m_indexBar->show();
    m_indexBar->raise();
    // The current group index is kept over a reload that may bring fewer groups, so it is limited
    // to the existing ones: index 4 with 3 groups left becomes 2.
    const int current = std::clamp(m_controller->currentGroupIndex.value(), 0, static_cast<int>(groups.size()) - 1);
    auto* indicator = static_cast<IndicatorWidget*>(m_indicator);
    indicator->setIcon(textOf(groups.at(static_cast<std::size_t>(current)).group.iconUrl));
    indicator->move(qRound(m_scroll->width() - NotifiIndexBar::kIndicatorRight - NotifiIndexBar::kIndicatorWidth),
                    qRound(top + current * NotifiIndexBar::kSlot - 0.67));
    indicator->setVisible(m_controller->indicatorVisible.value());
    // The bubble is raised after the bar, so it lies on top where the two overlap.
    indicator->raise();
}

void NotifiListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeIndexBar();
    // A new height changes which rows fit into the viewport even if the list has not scrolled.
    reportVisibleRows();
}

void NotifiListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the view is shown its window may not have its final height, so the bar is placed
    // again here.
    placeIndexBar();
}

namespace {

class NotifiListBinding final : public framework::Binding {
public:
    void dependencies() override {
        framework::Registry& registry = framework::Registry::instance();
        // A controller that is already registered is kept along with its loaded groups. Otherwise
        // it is created lazily, when the view's constructor looks it up.
        if (!registry.isRegistered<NotifiListController>()) {
            registry.lazyPut<NotifiListController>([] { return std::make_unique<NotifiListController>(); });
        }
    }
};

// The constant exists for its initialiser, which registers the page during static initialisation.
// The page is then known by its route without any call from other code.
const bool kNotifiListRegistered = PageSources::registerPage(
    QStringLiteral("/notification_list"),
    {[]() -> QWidget* { return new NotifiListView; }, std::make_shared<NotifiListBinding>()});

} // namespace

} // namespace app
