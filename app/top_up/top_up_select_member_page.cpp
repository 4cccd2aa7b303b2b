#include "app/top_up/top_up_select_member_page.h"

#include "app/messaging/messaging_events.h"
#include "app/top_up/top_up_select_member_controller.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {
constexpr QRgb kMemberText = 0xFF1A1A1A;
constexpr QRgb kMemberGrey = 0xFF8A8A8A;
constexpr QRgb kMemberAccent = 0xFF6715FF;
constexpr QRgb kEnableColour = 0xFFD31D3B;
constexpr QRgb kDisableColour = 0xFFF9003C;
constexpr auto kMemberThrottle = std::chrono::milliseconds(300);

QString memberText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

void cancelMemberActions()
{
    IMEventBus::instance().fire(CancelSelectMemberShowActionsEvent{});
}

void dropKeyboardFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}
} // namespace

// ---- SelectMemberItem ----

SelectMemberItem::SelectMemberItem(ClubMemberModel member, bool selected, std::function<void()> onSelect,
                                   std::function<void()> onSwitch, QWidget* parent)
    : SwipeRevealRow(kActionWidth, parent)
    , m_member(std::move(member))
    , m_selected(selected)
{
    setObjectName(QStringLiteral("SelectMemberItem"));
    const bool off = switchedOff();
    const std::function<void()> select = off ? std::function<void()>() : onSelect;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("memberRow"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#memberRow { background: white; }"));
    content->setFixedHeight(kRowHeight);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* face = new QWidget;
    auto* line = new QHBoxLayout(face);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(12);
    auto* check = new library::CustomCheckBox(select ? select : [] {}, selected, face);
    check->setObjectName(QStringLiteral("memberCheck"));
    m_checkBox = check;
    line->addWidget(check);
    QStringList avatars{m_member.thUserAvatar.value_or(QString())};
    line->addWidget(new AvatarGroupWidget(avatars, 42, face));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = makePlainLabel(m_member.thUserName.value_or(QString()), uiFont(15, 700), QColor(kMemberText),
                                Qt::AlignLeft | Qt::AlignVCenter, face);
    name->setObjectName(QStringLiteral("memberName"));
    auto* id = makePlainLabel(QStringLiteral("ID:") + m_member.idString(), uiFont(12), QColor(kMemberGrey),
                              Qt::AlignLeft | Qt::AlignVCenter, face);
    id->setObjectName(QStringLiteral("memberId"));
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(id);
    texts->addStretch(1);
    line->addLayout(texts, 1);

    // The row's tap, on the check box as anywhere else on the row; none for a switched-off member.
    m_rowButton = new ThrottleButton(select, face, content, kMemberThrottle, HitBehavior::Opaque);
    m_rowButton->setObjectName(QStringLiteral("memberRowButton"));
    stack->addWidget(m_rowButton, 1);
    auto* divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #EFEFF4;"));
    stack->addWidget(divider);
    if (off) {
        auto* faded = new QGraphicsOpacityEffect(content);
        faded->setOpacity(0.6);
        content->setGraphicsEffect(faded);
    }
    setContent(content);

    const bool canSwitch = m_member.isLocal == 1;
    setSwipeEnabled(canSwitch);
    if (canSwitch) {
        auto* face2 = new QWidget;
        face2->setObjectName(QStringLiteral("memberSwitchFace"));
        face2->setAttribute(Qt::WA_StyledBackground);
        const QColor fill(off ? kEnableColour : kDisableColour);
        face2->setStyleSheet(QStringLiteral("#memberSwitchFace { background: %1; }").arg(fill.name()));
        auto* column = new QVBoxLayout(face2);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* icon = new QLabel(face2);
        icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_disable"), QSize(20, 20), Qt::white));
        icon->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(icon);
        auto* label = makePlainLabel(switchLabel(), uiFont(12, 600), Qt::white, Qt::AlignCenter, face2);
        label->setObjectName(QStringLiteral("memberSwitchLabel"));
        column->addWidget(label);
        column->addStretch(1);
        m_switchButton = new ThrottleButton(std::move(onSwitch), face2, nullptr, kMemberThrottle, HitBehavior::Opaque);
        m_switchButton->setObjectName(QStringLiteral("memberSwitchButton"));
        m_switchButton->setProperty("fill", fill.name());
        setActionPane(m_switchButton);
    }
    setFixedHeight(kRowHeight);
    connect(this, &SwipeRevealRow::actionsOpenChanged, this, &SelectMemberItem::onActionsOpen);
}

SelectMemberItem::~SelectMemberItem() = default;

QString SelectMemberItem::switchLabel() const
{
    return memberText(switchedOff() ? "enable" : "disable");
}

void SelectMemberItem::onActionsOpen(bool open)
{
    if (!open) {
        m_subscription.cancel();
        return;
    }
    QPointer<SelectMemberItem> self(this);
    m_subscription = IMEventBus::instance().on<CancelSelectMemberShowActionsEvent>(
        [self](const CancelSelectMemberShowActionsEvent&) {
            if (self) {
                self->close();
            }
        },
        this);
}

// ---- TopUpSelectMemberPage ----

TopUpSelectMemberPage::TopUpSelectMemberPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpSelectMemberPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpSelectMemberPage { background: white; }"));
    m_controller = framework::Registry::instance().tryFind<TopUpSelectMemberController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TopUpSelectMemberController>();
        m_controller = m_fallback.get();
    }
    QPointer<TopUpSelectMemberController> self(m_controller.data());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    IMAppBarOptions bar;
    m_title = makePlainLabel(m_controller->clubName.value(), uiFont(17, 700), QColor(kMemberText), Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("clubTitle"));
    bar.title = m_title;
    auto* record = new ActionButton(QStringLiteral("record"), [self] {
        cancelMemberActions();
        if (self) {
            self->toOrderRecordList();
        }
    });
    record->setObjectName(QStringLiteral("recordAction"));
    m_record = record;
    bar.actions = {record};
    column->addWidget(new IMAppBar(bar, this));

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    m_search = new GraySearchBox(m_controller->searchController, this);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 6, 16, 6);
    m_header = makePlainLabel(QString(), uiFont(13), QColor(kMemberGrey), Qt::AlignLeft | Qt::AlignVCenter, this);
    m_header->setObjectName(QStringLiteral("memberHeader"));
    header->addWidget(m_header);
    header->addStretch(1);
    auto* selectAllText = makePlainLabel(memberText("select_all"), uiFont(13, 600), QColor(kMemberAccent),
                                         Qt::AlignRight | Qt::AlignVCenter);
    m_selectAll = new ThrottleButton([self] {
        cancelMemberActions();
        if (self) {
            self->onSelectAll();
        }
    }, selectAllText, this, kMemberThrottle);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    header->addWidget(m_selectAll);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHolder = new QWidget;
    listHolder->setObjectName(QStringLiteral("memberList"));
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_list->addStretch(1);
    scroll->setWidget(listHolder);
    column->addWidget(scroll, 1);

    MyButtonOptions look;
    look.width = 320;
    look.height = 56;
    m_next = new MyButton([self] {
        cancelMemberActions();
        if (self) {
            self->toInputCostPage();
        }
    }, memberText("next_step"), look, this);
    m_next->setObjectName(QStringLiteral("nextStep"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 10, 0, 24);
    foot->addStretch(1);
    foot->addWidget(m_next);
    foot->addStretch(1);
    column->addLayout(foot);

    m_controller->updates.listen(this, [this](int) { rebuild(); });
    m_controller->clubName.listen(this, [this](const QString& name) { m_title->setText(name); });
    m_controller->selectedMember.listen(this, [this](const ClubMemberModel&) { rebuild(); });
    rebuild();
}

TopUpSelectMemberPage::~TopUpSelectMemberPage() = default;

void TopUpSelectMemberPage::rebuild()
{
    if (!m_controller) {
        return;
    }
    TopUpSelectMemberController& c = *m_controller;
    const bool all = c.showAllMember();
    m_header->setText(memberText(all ? "member_list" : "member_other_list"));
    m_selectAll->setVisible(!all);
    for (SelectMemberItem* row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    QPointer<TopUpSelectMemberController> self(&c);
    for (int index = 0; index < c.members.size(); ++index) {
        auto* row = new SelectMemberItem(
            c.members.at(index), c.isSelectedByIndex(index),
            [self, index] {
                if (self) {
                    self->onSelectByIndex(index);
                }
            },
            [self, index] {
                if (self) {
                    framework::startTask(self->requestDisableUser(index), QStringLiteral("top-up member switch"));
                }
            });
        m_list->insertWidget(m_list->count() - 1, row);
        m_rows.append(row);
    }
    m_next->setEnabledLook(c.canGoOn());
}

void TopUpSelectMemberPage::mousePressEvent(QMouseEvent* event)
{
    // A tap that no control took: every open swipe action closes and the keyboard goes.
    cancelMemberActions();
    dropKeyboardFocus();
    QWidget::mousePressEvent(event);
}

void TopUpSelectMemberPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // "next_step" is as wide as the page less 56.
    m_next->setFixedWidth(std::max(56, width() - 56));
}

} // namespace app
