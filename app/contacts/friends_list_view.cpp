#include "app/contacts/friends_list_view.h"
#include "app/core/translation_service.h"

#include "app/core/app_theme.h"
#include "app/core/console_log.h"
#include "app/core/user_notices.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/az_list_view.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace app {

namespace {

constexpr QRgb kPickerPurple = 0xFF6715FF;
constexpr QRgb kPickerText = 0xFF312B3E;
constexpr QRgb kPickerGrey = 0xFF918F99;
constexpr int kPickerHeaderHeight = 30;
constexpr int kPickerHeaderInset = 20;
constexpr int kPickerDividerMargin = 20;
constexpr int kFadeInMs = 300;

TranspondWidgetFactory& transpondFactory() {
    static TranspondWidgetFactory factory;
    return factory;
}

QLabel* friendsLetterHeader(const QString& letter, QWidget* parent) {
    auto* header = new QLabel(letter, parent);
    header->setObjectName(QStringLiteral("friendsListLetter"));
    header->setFixedHeight(kPickerHeaderHeight);
    header->setContentsMargins(kPickerHeaderInset, 0, kPickerHeaderInset, 0);
    header->setFont(uiFont(13, 700));
    header->setStyleSheet(QStringLiteral("background:#F7F7F9;color:#312B3E;"));
    return header;
}

// The letters of the bar: the candidates' index letters, in list order.
QStringList pickerLetters(const QList<FriendList>& candidates) {
    QStringList letters;
    for (const FriendList& candidate : candidates) {
        const QString letter = candidate.getSuspensionTag();
        if (!letters.contains(letter)) {
            letters << letter;
        }
    }
    return letters;
}

QWidget* withDivider(QWidget* row, QColor color, int margin, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->setParent(holder);
    column->addWidget(row);
    auto* lineHolder = new QWidget(holder);
    auto* line = new QHBoxLayout(lineHolder);
    line->setContentsMargins(margin, 0, margin, 0);
    auto* divider = new QWidget(lineHolder);
    divider->setObjectName(QStringLiteral("friendsListDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,%4);")
                               .arg(color.red())
                               .arg(color.green())
                               .arg(color.blue())
                               .arg(0.06));
    line->addWidget(divider);
    column->addWidget(lineHolder);
    return holder;
}

} // namespace

// ---- Rows ----

FriendsListRow::FriendsListRow(const FriendList& candidate, bool ticked, bool locked, QString highlight,
                               std::function<void(bool)> onBox, std::function<void()> onRow, QWidget* parent)
    : QWidget(parent)
    , m_uuid(candidate.userUUid.value_or(QString()))
    , m_name(candidate.name())
    , m_shown(textOf(candidate))
    , m_highlight(std::move(highlight))
    , m_avatar(candidate.avatar.value_or(QString()))
    , m_ticked(ticked)
    , m_locked(locked)
    , m_onBox(std::move(onBox))
    , m_onRow(std::move(onRow)) {
    setObjectName(QStringLiteral("friendsListRow"));
    setCursor(Qt::PointingHandCursor);
}

FriendsListRow::~FriendsListRow() {
    clearThrottle(this);
    clearThrottle(&m_boxKey);
}

QString FriendsListRow::textOf(const FriendList& candidate) {
    const QString remark = candidate.friendRemark.value_or(QString());
    if (candidate.isNickNameMatched && !remark.isEmpty() && !candidate.isFriendRemarkMatched) {
        return remark + QStringLiteral("\n") + text("info_name") + QStringLiteral(":") +
               candidate.nickName.value_or(QString());
    }
    return candidate.name();
}

void FriendsListRow::tapBox() {
    throttle(kThrottleInterval, &m_boxKey, [this] {
        if (m_onBox) {
            m_onBox(!m_ticked);
        }
    });
}

void FriendsListRow::tapRow() {
    throttle(kThrottleInterval, this, [this] {
        if (m_onRow) {
            m_onRow();
        }
    });
}

void FriendsListRow::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (event->button() != Qt::LeftButton || !rect().contains(at.toPoint())) {
        return;
    }
    // The box's own tap area reaches a little around the drawn box.
    if (boxRect().adjusted(-8, -8, 8, 8).contains(at)) {
        tapBox();
    } else {
        tapRow();
    }
}

void FriendsListRow::paintBox(QPainter& painter, qreal side) const {
    const bool shownTicked = m_ticked || m_locked;
    const QPixmap box =
        uiAssetPixmap(shownTicked ? QStringLiteral("ic_selected_box") : QStringLiteral("ic_unselected_box"),
                      QSize(qRound(side), qRound(side)), QColor(kPickerPurple));
    painter.save();
    painter.setOpacity(m_locked ? 0.4 : 1.0);
    painter.drawPixmap(boxRect(), box, QRectF(box.rect()));
    painter.restore();
}

LightText* FriendsListRow::makeText(qreal left, qreal right) {
    auto* label = new LightText(m_shown, m_highlight, TextStyle{uiFont(14), QColor(Qt::black)},
                                TextStyle{uiFont(14, 700), QColor(kPickerPurple)}, 2, TextOverflow::ellipsis, this);
    label->setObjectName(QStringLiteral("friendsListName"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(qRound(left), 0, std::max(0, width() - qRound(left) - qRound(right)), height());
    return label;
}

CommonFriendItem::CommonFriendItem(const FriendList& candidate, bool ticked, bool locked,
                                   std::function<void(bool)> onBox, std::function<void()> onRow, Options options,
                                   QWidget* parent)
    : FriendsListRow(candidate, ticked, locked, options.highlight, std::move(onBox), std::move(onRow), parent)
    , m_options(std::move(options)) {
    setFixedHeight(kHeight);
    setMinimumWidth(200);
    resize(400, kHeight);
    ImageLoadOptions avatar;
    avatar.radius = m_options.avatarSize;
    avatar.width = m_options.avatarSize;
    avatar.height = m_options.avatarSize;
    auto* picture = new ImageLoad(m_avatar, avatar, this);
    const int avatarLeft = qRound(m_options.leftInset + kBoxSide + 12);
    picture->setGeometry(avatarLeft, (kHeight - m_options.avatarSize) / 2, m_options.avatarSize,
                         m_options.avatarSize);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal textLeft = avatarLeft + m_options.avatarSize + 12;
    LightText* label = makeText(textLeft, m_options.rightInset);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The text follows the row's width when it paints.
    label->setProperty("textLeft", textLeft);
    label->setProperty("textRight", m_options.rightInset);
}

QRectF CommonFriendItem::boxRect() const {
    return {m_options.leftInset, (kHeight - kBoxSide) / 2.0, kBoxSide, kBoxSide};
}

void CommonFriendItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, kBoxSide);
    if (auto* label = findChild<LightText*>(QStringLiteral("friendsListName"))) {
        const int left = qRound(label->property("textLeft").toReal());
        const int right = qRound(label->property("textRight").toReal());
        const QRect wanted(left, 0, std::max(0, width() - left - right), height());
        if (label->geometry() != wanted) {
            label->setGeometry(wanted);
        }
    }
}

ZavezozorDeleteFriendItem::ZavezozorDeleteFriendItem(const FriendList& candidate, bool ticked,
                                                     std::function<void(bool)> onBox, std::function<void()> onRow,
                                                     QString highlight, QWidget* parent)
    : FriendsListRow(candidate, ticked, false, std::move(highlight), std::move(onBox), std::move(onRow), parent) {
    setFixedHeight(kHeight);
    setMinimumWidth(200);
    resize(400, kHeight);
    ImageLoadOptions avatar;
    avatar.radius = 32;
    avatar.width = 32;
    avatar.height = 32;
    auto* picture = new ImageLoad(m_avatar, avatar, this);
    const int avatarLeft = qRound(15 + kBoxSide + 12);
    picture->setGeometry(avatarLeft, (kHeight - 32) / 2, 32, 32);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    LightText* label = makeText(avatarLeft + 32 + 12, 16);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setProperty("textLeft", avatarLeft + 32 + 12);
    label->setProperty("textRight", 16);
}

QRectF ZavezozorDeleteFriendItem::boxRect() const {
    return {15, (kHeight - kBoxSide) / 2.0, kBoxSide, kBoxSide};
}

void ZavezozorDeleteFriendItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, kBoxSide);
    if (auto* label = findChild<LightText*>(QStringLiteral("friendsListName"))) {
        const int left = label->property("textLeft").toInt();
        const int right = label->property("textRight").toInt();
        const QRect wanted(left, 0, std::max(0, width() - left - right), height());
        if (label->geometry() != wanted) {
            label->setGeometry(wanted);
        }
    }
}

// ---- Search bar ----

FriendsSearchView::FriendsSearchView(FriendsListController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("friendsSearchView"));
    setFixedHeight(qRound(kHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(qRound(kStripLeft), 0, 16, 0);
    row->setSpacing(0);
    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("friendsSearchStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    m_strip->setFixedHeight(qRound(kStripHeight));
    m_strip->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_stripBody = new QWidget;
    m_stripBody->setObjectName(QStringLiteral("friendsSearchStripBody"));
    m_stripRow = new QHBoxLayout(m_stripBody);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    m_stripRow->setSpacing(0);
    m_stripRow->addStretch(1);
    m_strip->setWidget(m_stripBody);
    row->addWidget(m_strip);

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("friendsSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QWidget#friendsSearchBox{background:#F2F2F5;border-radius:8px;}"));
    box->setFixedHeight(32);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 10, 0);
    boxRow->setSpacing(6);
    boxRow->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(14, 14), QColor(kPickerGrey), box));
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("friendsListSearch"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(text("search"));
    m_field->setFont(uiFont(13, 700));
    m_field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    boxRow->addWidget(m_field, 1);
    row->addWidget(box, 1);

    if (controller) {
        // Input methods report only committed text through textChanged; the span controller tells the search.
        connect(m_field, &QLineEdit::textChanged, this,
                [controller](const QString& typed) { controller->searchController.buildTextSpan(typed); });
        controller->searchText.listen(this, [this](const QString& typed) {
            if (typed.isEmpty() && !m_field->text().isEmpty()) {
                m_field->clear();
            }
        });
        controller->selectedList.listen(this, [this](const QList<FriendList>&) { resizeStrip(); });
        controller->strip = this;
        for (const FriendList& ticked : controller->selectedList.value()) {
            m_stripRow->insertWidget(m_stripRow->count() - 1,
                                     FriendsListController::buildFadeInAvatar(ticked, nullptr, kStripAvatar));
        }
    }
    resizeStrip();
}

FriendsSearchView::~FriendsSearchView() {
    if (m_controller && m_controller->strip == this) {
        m_controller->strip = nullptr;
    }
}

qreal FriendsSearchView::stripWidth(qsizetype ticked) {
    if (ticked <= 0) {
        return 15;
    }
    return double(std::min<qsizetype>(ticked, FriendsListController::kStripVisibleTicks)) * kStripAvatar + 16;
}

int FriendsSearchView::stripAvatarCount() const {
    return m_stripRow->count() - 1;
}

void FriendsSearchView::resizeStrip() {
    const qsizetype ticked = m_controller ? m_controller->selectedList.size() : 0;
    m_strip->setFixedWidth(qRound(stripWidth(ticked)));
}

void FriendsSearchView::insertAvatar(int index, const FriendList& contact) {
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kFadeInMs);
    QWidget* avatar = FriendsListController::buildFadeInAvatar(contact, animation, kStripAvatar);
    m_stripRow->insertWidget(std::clamp(index, 0, stripAvatarCount()), avatar);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    resizeStrip();
}

void FriendsSearchView::removeAvatar(int index, const FriendList& contact, int durationMs) {
    if (index < 0 || index >= stripAvatarCount()) {
        return;
    }
    QLayoutItem* item = m_stripRow->takeAt(index);
    if (QWidget* old = item ? item->widget() : nullptr) {
        old->hide();
        old->deleteLater();
    }
    delete item;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(durationMs);
    QWidget* leaving = FriendsListController::buildSizeTransitionAvatar(contact, animation, kStripAvatar);
    m_stripRow->insertWidget(index, leaving);
    QPointer<QWidget> guarded(leaving);
    connect(animation, &QVariantAnimation::finished, this, [this, guarded] {
        if (guarded) {
            m_stripRow->removeWidget(guarded);
            guarded->hide();
            guarded->deleteLater();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsSearchView::scrollToEnd(int durationMs) {
    QScrollBar* bar = m_strip->horizontalScrollBar();
    m_stripBody->adjustSize();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->setDuration(durationMs);
    // Ease-out: fast at first, settling at the end.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    animation->setEasingCurve(easeOut);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void setTranspondWidgetFactory(TranspondWidgetFactory factory) {
    transpondFactory() = std::move(factory);
}

// ---- Page ----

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

QString ZavezozorFriendsListView::confirmLabel(JumpType type, qsizetype ticked) {
    // "remove" holds the notice's "removed from the group chat": the button says the verb.
    const QString base = text(type == JumpType::deleteGroupNumber ? "remove_members" : "OK");
    return ticked > 0 ? base + QStringLiteral("(%1)").arg(ticked) : base;
}

QLineEdit* ZavezozorFriendsListView::searchField() const {
    return m_searchView ? m_searchView->field() : nullptr;
}

void ZavezozorFriendsListView::build() {
    setObjectName(QStringLiteral("friendsListView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#friendsListView { background:white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_confirmHolder = new QWidget;
    auto* holderRow = new QHBoxLayout(m_confirmHolder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    const JumpType mode = m_controller ? m_controller->jumpType.value() : JumpType::none;
    ImAppBarOptions options;
    options.list = {m_confirmHolder};
    ImAppBar* bar = imAppBar(framework::translate(titleKey(mode)), this, std::move(options));
    m_title = bar->titleLabel();
    m_title->setObjectName(QStringLiteral("friendsListTitle"));
    column->addWidget(bar);
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("friendsListNone"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 20, 0, 0);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new AssetPicture(QStringLiteral("chat_icon_not_find_contact"), QSizeF(104.67, 80),
                                            std::nullopt, m_empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addWidget(makePlainLabel(text("no_friends_to_share"), uiFont(14), QColor(kPickerGrey),
                                          Qt::AlignHCenter, m_empty));
    emptyColumn->addStretch(1);
    column->addWidget(m_empty, 0, Qt::AlignTop);

    m_listArea = new QWidget(this);
    auto* areaColumn = new QVBoxLayout(m_listArea);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(0);
    m_searchView = new FriendsSearchView(m_controller, m_listArea);
    areaColumn->addWidget(m_searchView);
    m_stack = new QStackedWidget(m_listArea);
    m_full = new AzListView({}, m_stack);
    m_full->setObjectName(QStringLiteral("friendsFullList"));
    AzListOptions resultOptions;
    resultOptions.barItemHeight = 25;
    resultOptions.barItemWidth = 20;
    resultOptions.barMargin = 10;
    resultOptions.hintSize = {60, 60};
    resultOptions.hintCircle = true;
    m_results = new AzListView(resultOptions, m_stack);
    m_results->setObjectName(QStringLiteral("friendsResultList"));
    m_noResult = makePlainLabel(text("no_search_result"), uiFont(14), QColor(kPickerGrey), Qt::AlignCenter, m_stack);
    m_noResult->setObjectName(QStringLiteral("friendsNoResult"));
    m_noResult->setContentsMargins(0, 0, 0, 250);
    m_stack->addWidget(m_full);
    m_stack->addWidget(m_results);
    m_stack->addWidget(m_noResult);
    areaColumn->addWidget(m_stack, 1);
    column->addWidget(m_listArea, 1);

    // A tap outside a text field lets the keyboard go.
    qApp->installEventFilter(this);

    FriendsListController* controller = m_controller;
    if (!controller) {
        return;
    }
    for (AzListView* list : {m_full, m_results}) {
        connect(list, &AzListView::scrollStarted, this, [this] {
            if (searchField() && searchField()->hasFocus()) {
                searchField()->clearFocus();
            }
            if (m_controller && m_controller->searchFocusNode) {
                m_controller->searchFocusNode->unfocus();
            }
        });
    }
    controller->searchText.listen(this, [this](const QString&) { rebuildRows(); });
    controller->allList.listen(this, [this](const QList<FriendList>&) { rebuildRows(); });
    controller->searchList.listen(this, [this](const QList<FriendList>&) { rebuildRows(); });
    controller->checkMap.listen(this, [this](const QMap<QString, bool>&) { rebuildRows(); });
    controller->selectedList.listen(this, [this](const QList<FriendList>&) { rebuildConfirm(); });
    rebuildConfirm();
    rebuildRows();
}

bool ZavezozorFriendsListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window() && isAncestorOf(widget) && !qobject_cast<QLineEdit*>(widget)) {
            if (QLineEdit* field = searchField(); field && field->hasFocus()) {
                field->clearFocus();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ZavezozorFriendsListView::confirmText() const {
    return m_controller ? confirmLabel(m_controller->jumpType.value(), m_controller->selectedList.size()) : QString();
}

void ZavezozorFriendsListView::rebuildConfirm() {
    if (!m_controller) {
        return;
    }
    if (m_confirm) {
        m_confirm->hide();
        m_confirm->deleteLater();
    }
    const bool forward = m_controller->jumpType.value() == JumpType::messageTranspond;
    // The label is looked up as a key; a composed label stands for itself.
    m_confirm = new ActionButton(forward ? QStringLiteral("send") : confirmText(), [this] { confirm(); },
                                 m_confirmHolder);
    m_confirm->setObjectName(QStringLiteral("friendsListConfirm"));
    m_confirmHolder->layout()->addWidget(m_confirm);
    m_confirmHolder->adjustSize();
}

AzListView* ZavezozorFriendsListView::shownList() const {
    if (!m_controller) {
        return nullptr;
    }
    return m_controller->searchText.value().isEmpty() ? m_full : m_results;
}

void ZavezozorFriendsListView::updateBody() {
    const bool nothingToShare =
        m_controller && m_controller->jumpType.value() == JumpType::card && m_controller->allList.isEmpty();
    m_empty->setVisible(nothingToShare);
    m_listArea->setVisible(!nothingToShare);
    m_empty->setFixedHeight(std::max(120, window()->height() / 2));
}

void ZavezozorFriendsListView::rebuildRows() {
    FriendsListController* controller = m_controller;
    if (!controller) {
        return;
    }
    updateBody();
    const QStringList letters = pickerLetters(controller->allList.value());
    const bool searching = !controller->searchText.value().isEmpty();
    if (!searching) {
        QList<AzListView::Row> rows;
        for (const FriendList& candidate : controller->allList.value()) {
            const QString letter = candidate.getSuspensionTag();
            ConsoleLog::write(QStringLiteral("susTag == ") + letter);
            ConsoleLog::write(QStringLiteral("showSuspension == ") +
                              (candidate.isShowSuspension() ? QStringLiteral("true") : QStringLiteral("false")));
            if (candidate.isShowSuspension()) {
                rows.append({letter, friendsLetterHeader(letter, nullptr)});
            }
            rows.append({letter, fullRow(candidate, nullptr)});
        }
        m_full->setRows(rows, letters);
        m_stack->setCurrentWidget(m_full);
        return;
    }
    const QList<FriendList>& found = controller->searchList.value();
    if (found.isEmpty()) {
        m_results->setRows({}, letters);
        m_stack->setCurrentWidget(m_noResult);
        return;
    }
    QList<AzListView::Row> rows;
    for (const FriendList& candidate : found) {
        rows.append({candidate.getSuspensionTag(), resultRow(candidate, nullptr)});
    }
    m_results->setRows(rows, letters);
    m_stack->setCurrentWidget(m_results);
}

QWidget* ZavezozorFriendsListView::fullRow(const FriendList& candidate, QWidget* parent) {
    const QString uuid = candidate.userUUid.value_or(QString());
    QPointer<FriendsListController> controller(m_controller);
    const FriendsListController::SendCardOperation askCard = &ZavezozorFriendsListView::showSendCard;
    if (controller->jumpType.value() == JumpType::deleteGroupNumber) {
        auto* row = new ZavezozorDeleteFriendItem(
            candidate, controller->getCheckStatus(uuid),
            [controller, uuid, askCard](bool) {
                reportUsage(QStringLiteral("aeh***004"));
                if (controller) {
                    controller->addCheckItem(uuid, askCard);
                }
            },
            [controller, uuid, askCard] {
                reportUsage(QStringLiteral("aeh***003"));
                if (controller) {
                    controller->addCheckItem(uuid, askCard);
                }
            },
            QString(), parent);
        return withDivider(row, QColor(Qt::black), 0, parent);
    }
    const bool locked = controller->isCurrentFriend(uuid);
    CommonFriendItem::Options options;
    options.leftInset = 15;
    auto* row = new CommonFriendItem(
        candidate, controller->getCheckStatus(uuid), locked,
        [controller, uuid, locked, askCard](bool) {
            reportUsage(QStringLiteral("aeh***002"));
            if (controller && !locked) {
                controller->addCheckItem(uuid, askCard);
            }
        },
        [controller, uuid, locked, askCard] {
            reportUsage(QStringLiteral("aeh***001"));
            if (controller && !locked) {
                controller->addCheckItem(uuid, askCard);
            }
        },
        options, parent);
    return withDivider(row, preferredTheme().dividerColor, kPickerDividerMargin, parent);
}

QWidget* ZavezozorFriendsListView::resultRow(const FriendList& candidate, QWidget* parent) {
    const QString uuid = candidate.userUUid.value_or(QString());
    QPointer<FriendsListController> controller(m_controller);
    const FriendsListController::SendCardOperation askCard = &ZavezozorFriendsListView::showSendCard;
    const QString highlight = controller->searchText.value();
    if (controller->jumpType.value() == JumpType::deleteGroupNumber) {
        const auto tick = [controller, uuid, askCard] {
            if (controller) {
                controller->addCheckItem(uuid, askCard);
            }
        };
        auto* row = new ZavezozorDeleteFriendItem(
            candidate, controller->getCheckStatus(uuid), [tick](bool) { tick(); }, tick, highlight, parent);
        return withDivider(row, QColor(Qt::black), 0, parent);
    }
    const bool locked = controller->isCurrentFriend(uuid);
    const auto pick = [controller, uuid, locked, askCard] {
        if (controller && !locked) {
            controller->addSelectFriend(uuid, askCard);
        }
    };
    CommonFriendItem::Options options;
    options.highlight = highlight;
    auto* row = new CommonFriendItem(candidate, controller->getCheckStatus(uuid), locked, [pick](bool) { pick(); }, pick,
                                     options, parent);
    return withDivider(row, preferredTheme().dividerColor, kPickerDividerMargin, parent);
}

void ZavezozorFriendsListView::showSendCard(ShowSendCardWidgetEvent event) {
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    // Each button closes the dialog first, then answers.
    auto shown = std::make_shared<OverlayHost::Id>(0);
    const auto close = [shown] {
        if (OverlayHost* current = OverlayHost::current()) {
            current->dismissId(*shown);
        }
    };
    auto* card = new ZavezozorSendCardWidget(
        event.avatarPath, event.title,
        [close, confirm = event.confirm] {
            close();
            if (confirm) {
                confirm();
            }
        },
        [close, cancel = event.cancel] {
            close();
            if (cancel) {
                cancel();
            }
        },
        event.chosen);
    card->sendButton()->setObjectName(QStringLiteral("confirm"));
    card->cancelButton()->setObjectName(QStringLiteral("cancel"));
    *shown = host->showDialog(card, false);
}

void ZavezozorFriendsListView::showTranspond(ShowTranspondWidgetEvent event) {
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    if (const TranspondWidgetFactory& factory = transpondFactory()) {
        OverlayOptions options;
        options.clickMaskDismiss = false;
        host->showOverlay(factory(event), std::move(options));
        return;
    }
    // Without the conversation layer: a plain confirmation, without a leave-a-message box.
    CommonDialogOptions options;
    options.conform = text("send");
    const auto send = event.send;
    options.onSure = [send] { send(QString()); };
    options.onCancel = event.cancel;
    ZavezozorCommonDialog::show(text("send") + QStringLiteral(" (%1)").arg(event.avatars.size()), std::move(options));
}

void ZavezozorFriendsListView::confirm() {
    if (!m_controller) {
        return;
    }
    switch (m_controller->jumpType.value()) {
    case JumpType::createGroup:
        m_controller->createGroupChat([](const QString& limit) {
            CommonDialogOptions options;
            options.isShowCancelBtn = false;
            ZavezozorCommonDialog::show(limit, std::move(options));
        });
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
            [](const QString& report) { UserNotices::toastTextCenter(report); }, &ZavezozorFriendsListView::showTranspond);
        return;
    }
    case JumpType::card:
    case JumpType::none:
        return;
    }
}

QStringList ZavezozorFriendsListView::rowTexts() const {
    QStringList texts;
    AzListView* list = shownList();
    if (!list || m_stack->currentWidget() == m_noResult) {
        return texts;
    }
    for (QWidget* widget : list->rowWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->objectName() == QLatin1String("friendsListLetter")) {
            texts << QStringLiteral("#") + label->text();
        } else if (auto* row = widget ? widget->findChild<FriendsListRow*>() : nullptr) {
            texts << row->name();
        }
    }
    return texts;
}

QList<FriendsListRow*> ZavezozorFriendsListView::rows() const {
    AzListView* list = shownList();
    if (!list || m_stack->currentWidget() == m_noResult) {
        return {};
    }
    QList<FriendsListRow*> found;
    for (QWidget* widget : list->rowWidgets()) {
        if (auto* row = widget ? widget->findChild<FriendsListRow*>() : nullptr) {
            found << row;
        }
    }
    return found;
}

namespace {
const bool kFriendsListViewRegistered = PageSources::registerPage(
    QStringLiteral("/friends-list"),
    {[]() -> QWidget* { return new ZavezozorFriendsListView; }, std::make_shared<FriendsListBinding>()});
} // namespace

} // namespace app
