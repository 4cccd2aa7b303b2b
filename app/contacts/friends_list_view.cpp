#include "app/contacts/friends_list_view.h"
#include "app/core/translation_service.h"

#include "app/core/user_notices.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kPurple = 0xFF6715FF;
constexpr int kFriendRowHeight = 56;
constexpr int kFriendAvatarSide = 36;
constexpr int kTickSide = 20;

// A press outside the question closes it without an answer: that counts as its cancel.
void answerWhenClosedOutside(OverlayHost::Id shown, std::function<void()> cancel) {
    framework::startTask(
        [](OverlayHost::Id id, std::function<void()> answer) -> QCoro::Task<> {
            co_await overlayClosed(id);
            if (answer) {
                answer();
            }
        }(shown, std::move(cancel)),
        QStringLiteral("send card question"));
}

QLabel* friendsLetterHeader(const QString& letter, QWidget* parent) {
    auto* header = new QLabel(letter, parent);
    header->setObjectName(QStringLiteral("friendsListLetter"));
    header->setFixedHeight(26);
    header->setContentsMargins(16, 0, 16, 0);
    header->setFont(uiFont(12, 600));
    header->setStyleSheet(QStringLiteral("background:#F7F7F9;color:#8E8E93;"));
    return header;
}

} // namespace

FriendsListRow::FriendsListRow(const FriendList& candidate, bool ticked, bool locked,
                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_uuid(candidate.userUUid.value_or(QString()))
    , m_name(candidate.name())
    , m_ticked(ticked || locked)
    , m_locked(locked)
    , m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("friendsListRow"));
    setFixedHeight(kFriendRowHeight);
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    ImageLoadOptions avatar;
    avatar.radius = kFriendAvatarSide;
    avatar.width = kFriendAvatarSide;
    avatar.height = kFriendAvatarSide;
    auto* picture = new ImageLoad(candidate.avatar.value_or(QString()), avatar, this);
    picture->setGeometry(16 + kTickSide + 14, (kFriendRowHeight - kFriendAvatarSide) / 2, kFriendAvatarSide,
                         kFriendAvatarSide);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FriendsListRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(16, (kFriendRowHeight - kTickSide) / 2.0, kTickSide, kTickSide);
    if (m_ticked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_locked ? QColor(0xFFC7C7CC) : QColor(kPurple));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF check[] = {box.topLeft() + QPointF(5, 10.5), box.topLeft() + QPointF(8.5, 14),
                                 box.topLeft() + QPointF(15, 6.5)};
        painter.drawPolyline(check, 3);
    } else {
        painter.setPen(QPen(QColor(0xFFC7C7CC), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    const int textLeft = 16 + kTickSide + 14 + kFriendAvatarSide + 12;
    painter.setPen(QColor(0xFF312B3E));
    painter.setFont(uiFont(14));
    const QString shown = painter.fontMetrics().elidedText(m_name, Qt::ElideRight, width() - textLeft - 16);
    painter.drawText(QRect(textLeft, 0, width() - textLeft - 16, kFriendRowHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter.setPen(QColor(0xFFEFEFF4));
    painter.drawLine(textLeft, kFriendRowHeight - 1, width(), kFriendRowHeight - 1);
}

void FriendsListRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

ZavezozorFriendsListView::ZavezozorFriendsListView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&framework::find<FriendsListController>()) {
    build();
}

ZavezozorFriendsListView::ZavezozorFriendsListView(FriendsListController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    build();
}

QString ZavezozorFriendsListView::titleKey(JumpType type) {
    switch (type) {
    case JumpType::messageTranspond:
        return QStringLiteral("transpond_select");
    case JumpType::createGroup:
        return QStringLiteral("pop_group");
    case JumpType::addFriendToGroup:
    case JumpType::deleteGroupNumber:
        return QStringLiteral("group_list");
    case JumpType::none:
    case JumpType::card:
        break;
    }
    return QStringLiteral("friend_list");
}

void ZavezozorFriendsListView::build() {
    setObjectName(QStringLiteral("friendsListView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#friendsListView { background:white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 12, 0);
    auto* arrow = new QLabel(QStringLiteral("‹"));
    arrow->setFont(uiFont(26, 400));
    arrow->setStyleSheet(QStringLiteral("color:#312B3E;"));
    auto* back = new ThrottleButton(
        [] {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        },
        arrow, bar);
    back->setObjectName(QStringLiteral("friendsListBack"));
    back->setFixedSize(32, 40);
    barRow->addWidget(back);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("friendsListTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(uiFont(17, 600));
    m_title->setStyleSheet(QStringLiteral("color:#312B3E;"));
    barRow->addWidget(m_title, 1);
    m_confirmLabel = new QLabel;
    m_confirmLabel->setAlignment(Qt::AlignCenter);
    m_confirmLabel->setFont(uiFont(13, 600));
    m_confirmLabel->setFixedHeight(28);
    m_confirmLabel->setStyleSheet(
        QStringLiteral("background:#6715FF;color:white;border-radius:14px;padding:0 12px;"));
    m_confirm = new ThrottleButton([this] { confirm(); }, m_confirmLabel, bar);
    m_confirm->setObjectName(QStringLiteral("friendsListConfirm"));
    barRow->addWidget(m_confirm, 0, Qt::AlignVCenter);
    column->addWidget(bar);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 2, 16, 8);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("friendsListSearch"));
    m_search->setPlaceholderText(text("search"));
    m_search->setFixedHeight(34);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit{background:#F2F2F5;border:none;border-radius:17px;padding:0 14px;}"));
    searchLayout->addWidget(m_search);
    column->addWidget(searchRow);

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("friendsListRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);

    if (!m_controller) {
        return;
    }
    FriendsListController* controller = m_controller;
    const bool confirms = controller->jumpType.value() == JumpType::createGroup ||
                          controller->jumpType.value() == JumpType::deleteGroupNumber ||
                          controller->jumpType.value() == JumpType::addFriendToGroup ||
                          controller->jumpType.value() == JumpType::messageTranspond;
    m_confirm->setVisible(confirms);
    m_title->setText(framework::translate(titleKey(controller->jumpType.value())));
    // Input methods report only committed text through textChanged; the span controller tells the search.
    connect(m_search, &QLineEdit::textChanged, this,
            [controller](const QString& text) { controller->searchController.buildTextSpan(text); });
    controller->searchText.listen(this, [this](const QString& text) {
        if (text.isEmpty() && !m_search->text().isEmpty()) {
            m_search->clear();
        }
        rebuildRows();
    });
    controller->allList.listen(this, [this](const QList<FriendList>&) { rebuildRows(); });
    controller->searchList.listen(this, [this](const QList<FriendList>&) { rebuildRows(); });
    controller->checkMap.listen(this, [this](const QMap<QString, bool>&) { rebuildRows(); });
    controller->selectedList.listen(
        this, [this](const QList<FriendList>&) { m_confirmLabel->setText(confirmText()); });
    m_confirmLabel->setText(confirmText());
    rebuildRows();
}

QString ZavezozorFriendsListView::confirmText() const {
    if (!m_controller) {
        return {};
    }
    const QString base =
        text(m_controller->jumpType.value() == JumpType::deleteGroupNumber ? "remove" : "OK");
    const auto ticked = m_controller->selectedList.size();
    return ticked > 0 ? base + QStringLiteral("(%1)").arg(ticked) : base;
}

void ZavezozorFriendsListView::rebuildRows() {
    if (!m_controller) {
        return;
    }
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("friendsListRowsBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#friendsListRowsBody { background:white; }"));
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    const bool searching = !m_controller->searchText.value().isEmpty();
    const QList<FriendList>& shown =
        searching ? m_controller->searchList.value() : m_controller->allList.value();
    if (shown.isEmpty() && m_controller->jumpType.value() == JumpType::card && !searching) {
        auto* none = new QLabel(text("no_friends_to_share"), body);
        none->setObjectName(QStringLiteral("friendsListNone"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color:#8E8E93;padding:40px;"));
        m_rows->addWidget(none);
    }
    for (const FriendList& candidate : shown) {
        if (!searching && candidate.isShowSuspension()) {
            m_rows->addWidget(friendsLetterHeader(candidate.getSuspensionTag(), body));
        }
        const QString uuid = candidate.userUUid.value_or(QString());
        auto* row = new FriendsListRow(
            candidate, m_controller->getCheckStatus(uuid), m_controller->isCurrentFriend(uuid),
            [this, candidate, searching] { tapRow(candidate, searching); }, body);
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    // The old rows go on the next turn: a row's own tap may have started this rebuild.
    if (QWidget* old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_rowsBody = body;
    m_list->setWidget(body);
}

void ZavezozorFriendsListView::tapRow(const FriendList& candidate, bool fromSearch) {
    if (!m_controller) {
        return;
    }
    const QString uuid = candidate.userUUid.value_or(QString());
    // The least page's own plain send-card question.
    const auto askCard = [](ShowSendCardWidgetEvent event) {
        // One answer per question: a button's, else the press outside's.
        auto answered = std::make_shared<bool>(false);
        const auto once = [answered](std::function<void()> answer) {
            return [answered, answer] {
                if (!*answered) {
                    *answered = true;
                    answer();
                }
            };
        };
        CommonDialogOptions options;
        options.conform = text("sure");
        options.onSure = once(event.confirm);
        options.onCancel = once(event.cancel);
        const OverlayHost::Id shown = ZavezozorCommonDialog::show(
            framework::translateParams(QStringLiteral("send_card_to"), {{QStringLiteral("name"), event.chosen.name()}}),
            std::move(options));
        answerWhenClosedOutside(shown, once(event.cancel));
    };
    if (fromSearch) {
        m_controller->addSelectFriend(uuid, askCard);
    } else {
        m_controller->addCheckItem(uuid, askCard);
    }
}

void ZavezozorFriendsListView::confirm() {
    if (!m_controller) {
        return;
    }
    switch (m_controller->jumpType.value()) {
    case JumpType::createGroup:
        m_controller->createGroupChat([](const QString& text) { UserNotices::toastTextCenter(text); });
        return;
    case JumpType::deleteGroupNumber:
        m_controller->deleteFriendFromGroupMethod();
        return;
    case JumpType::addFriendToGroup:
        framework::startTask(m_controller->addFriendToGroupMethod(), QStringLiteral("addFriendToGroupMethod"));
        return;
    case JumpType::messageTranspond: {
        QStringList avatars;
        for (const FriendList& ticked : m_controller->selectedList.value()) {
            avatars << ticked.avatar.value_or(QString());
        }
        m_controller->sendMultiMsg(
            m_controller->fUserId, avatars, m_controller->forwardMessage.value_or(nullptr),
            [](const QString& report) { UserNotices::toastTextCenter(report); },
            [](ShowTranspondWidgetEvent event) {
                // The least page's own plain confirmation, without a leave-a-message box.
                CommonDialogOptions options;
                options.conform = text("send");
                const auto send = event.send;
                options.onSure = [send] { send(QString()); };
                options.onCancel = event.cancel;
                ZavezozorCommonDialog::show(text("send") + QStringLiteral(" (%1)").arg(event.avatars.size()),
                                            std::move(options));
            });
        return;
    }
    default:
        return;
    }
}

QStringList ZavezozorFriendsListView::rowTexts() const {
    QStringList texts;
    if (!m_rows) {
        return texts;
    }
    for (int index = 0; index < m_rows->count(); ++index) {
        QWidget* widget = m_rows->itemAt(index)->widget();
        if (auto* row = qobject_cast<FriendsListRow*>(widget)) {
            texts << row->name();
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && label->objectName() == QLatin1String("friendsListLetter")) {
            texts << QStringLiteral("#") + label->text();
        }
    }
    return texts;
}

QList<FriendsListRow*> ZavezozorFriendsListView::rows() const {
    return m_rowsBody ? m_rowsBody->findChildren<FriendsListRow*>() : QList<FriendsListRow*>();
}

namespace {
const bool kFriendsListViewRegistered = PageSources::registerPage(
    QStringLiteral("/friends-list"),
    {[]() -> QWidget* { return new ZavezozorFriendsListView; }, std::make_shared<FriendsListBinding>()});
} // namespace

} // namespace app
