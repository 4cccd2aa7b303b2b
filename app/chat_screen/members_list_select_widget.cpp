/*
 * Shows the sheet in which members of a conversation are ticked: a header with a count button, a
 * search row with the ticked avatars, an all-members row and the list. The widgets hold no
 * selection of their own. Clicks and typing go to MemberListSelectController, whose observable
 * values call back into rebuildStrip() and rebuildRows(), and these build their part again from
 * the current values. Leaving runs the other way round: closeThen() folds the sheet first and
 * tells the controller after that.
 */
#include "app/chat_screen/members_list_select_widget.h"
#include "app/core/translation_service.h"

#include "app/conversation/member_list_select.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

// Wires the search row both ways: typed text goes to the controller, while ticks and the scroll
// offset come back from it. Both scroll bars are hidden, so the strip is moved by the animation
// through the horizontal bar's value.
MemberSearchView::MemberSearchView(MemberListSelectController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("memberSearchView"));
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(40);
    row->addWidget(m_strip);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("memberSearchField"));
    m_field->setPlaceholderText(text("search"));
    m_field->setFrame(false);
    row->addWidget(m_field, 1);
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(MemberListSelectController::kStripScrollMs);
    m_scroll->setEasingCurve(QEasingCurve::Linear);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_strip->horizontalScrollBar()->setValue(value.toInt()); });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_controller) {
            // Outside a composition the field's text is committed as typed.
            m_controller->searchTextController.buildTextSpan(text);
        }
    });
    controller.selectedList.listen(this, [this](const auto&) { rebuildStrip(); });
    controller.selectedScrollOffset.listen(this, [this](int offset) {
        // An offset that arrives during a scroll takes over from where the strip stands at that
        // moment, so it doesn't jump back to an earlier start.
        m_scroll->stop();
        m_scroll->setStartValue(m_strip->horizontalScrollBar()->value());
        m_scroll->setEndValue(offset);
        m_scroll->start();
    });
    // Shows members that were ticked before this view was built.
    rebuildStrip();
}

// An avatar of 40 and the spacing of 4 make 44 per member: one gives 44, six give 264. From seven
// on the width stays at 260 and the strip scrolls, which leaves room for the field. The 19 is for
// the search sign shown when nobody is ticked.
int MemberSearchView::stripWidthFor(int ticked) {
    if (ticked == 0) {
        return 19;
    }
    return ticked < 7 ? ticked * 44 : 260;
}

void MemberSearchView::rebuildStrip() {
    const QList<FriendList> ticked = m_controller ? m_controller->selectedList.value() : QList<FriendList>();
    auto* avatars = new QWidget;
    auto* line = new QHBoxLayout(avatars);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (ticked.isEmpty()) {
        auto* icon = new QLabel(QStringLiteral("⌕"), avatars);
        line->addWidget(icon);
    }
    for (const FriendList& member : ticked) {
        ImageLoadOptions options;
        options.width = 40;
        options.height = 40;
        options.radius = 40;
        line->addWidget(new ImageLoad(member.avatar.value_or(QString()), options, avatars));
    }
    // Comes after the avatars are added, because the scroll area takes the widget's size from its
    // layout at this point. It also deletes the widget it held before, so old strips don't pile
    // up.
    m_strip->setWidget(avatars);
    m_strip->setFixedWidth(stripWidthFor(static_cast<int>(ticked.size())));
}

// Starts folded at height 0 and slides open once the rows are in place. Without a registered
// controller it stops early and stays at height 0, with the animation already made but no content.
MembersListSelectWidget::MembersListSelectWidget(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<MemberListSelectController>()) {
    setObjectName(QStringLiteral("membersListSelect"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#membersListSelect { background: white; border-top-left-radius: 28px; "
                                 "border-top-right-radius: 28px; }"));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kOpenMs);
    m_animation->setStartValue(0);
    m_animation->setEndValue(kHeight);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    setFixedHeight(0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_controller) {
        return;
    }
    // The callbacks hold this guarded pointer and test it when they run, as the controller may be
    // gone by the time the closing slide ends.
    QPointer<MemberListSelectController> owner(m_controller);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    header->addWidget(new ThrottleButton(
        [this, owner] {
            closeThen([owner] {
                if (owner) {
                    owner->dismissView();
                }
            });
        },
        new QLabel(QStringLiteral("⌄")), this));
    auto* title = new QLabel(text("selected_at_person"), this);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title, 1);
    // An empty holder that rebuildRows() refills with the count button. It and m_rows must exist
    // before the first rebuildRows() below.
    m_pill = new QWidget(this);
    new QVBoxLayout(m_pill);
    m_pill->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_pill);
    column->addLayout(header);
    column->addWidget(new MemberSearchView(*m_controller, this));
    auto* all = new QLabel(text("all_persons"));
    all->setContentsMargins(16, 0, 16, 0);
    // Acts at once and, unlike the two header buttons, does not fold the sheet itself.
    auto* allRow = new ThrottleButton([owner] {
        if (owner) {
            owner->selectedAllMember();
        }
    }, all, this);
    allRow->setObjectName(QStringLiteral("allMembersRow"));
    allRow->setFixedHeight(43);
    column->addWidget(allRow);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    // Both lists are watched because searchKey decides which of them is on show; a change in any
    // of the five values rebuilds the rows and the count.
    const auto again = [this](const auto&) { rebuildRows(); };
    m_controller->memberList.listen(this, again);
    m_controller->searchResultList.listen(this, again);
    m_controller->searchKey.listen(this, again);
    m_controller->tickMap.listen(this, again);
    m_controller->selectedList.listen(this, again);
    rebuildRows();
    m_animation->start();
}

// Plays the opening animation backwards and runs act when the height is back at 0. The connection
// is made before the start so the end can't be missed, and it is single-shot so that act doesn't
// run again on a later finish. With this as its context, act is dropped if the widget is destroyed
// first.
void MembersListSelectWidget::closeThen(std::function<void()> act) {
    m_animation->setDirection(QAbstractAnimation::Backward);
    connect(m_animation, &QVariantAnimation::finished, this, [act = std::move(act)] { act(); },
            Qt::SingleShotConnection);
    m_animation->start();
}

// Replaces the count button and all rows. The button changes colour with the first tick but can be
// pressed with none.
void MembersListSelectWidget::rebuildRows() {
    MemberListSelectController* picker = m_controller;
    if (!picker) {
        return;
    }
    QPointer<MemberListSelectController> owner(picker);
    clearLayout(m_pill->layout());
    const auto ticked = picker->selectedList.value().size();
    auto* pillText = new QLabel(text("select") + QString::number(ticked));
    pillText->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; padding: 4px 10px;")
                                .arg(ticked > 0 ? QStringLiteral("#9D6FFF") : QStringLiteral("#EBE7F1")));
    m_pill->layout()->addWidget(new ThrottleButton(
        [this, owner] {
            closeThen([owner] {
                if (owner) {
                    owner->selectedFinish();
                }
            });
        },
        pillText));
    clearLayout(m_rows);
    // An empty key shows all members; with a key the results are shown even when there are none,
    // which leaves the list blank.
    const QList<FriendList> shown =
        picker->searchKey.value().isEmpty() ? picker->memberList.value() : picker->searchResultList.value();
    for (const FriendList& member : shown) {
        // The newer page's picker keeps its all-members entry (no user id) in the same list.
        if (!member.userId) {
            continue;
        }
        const QString uuid = member.userUUid.value_or(QString());
        // The row's two callbacks share this, and the checked flag is ignored: the controller
        // decides what a click means, and the row shows the outcome when a change there rebuilds
        // it. The uuid is copied, since member ends with the loop.
        const auto tick = [owner, uuid] {
            if (owner) {
                owner->addCheckItem(uuid);
            }
        };
        m_rows->addWidget(new CommonFriendItemPC(
            member, picker->getCheckStatus(uuid), false, [tick](bool) { tick(); }, tick));
    }
    // Takes up the spare height, so a short list stays at the top with its rows unstretched.
    m_rows->addStretch(1);
}

} // namespace app
