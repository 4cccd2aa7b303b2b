/*
 * Draws the desktop member picker and passes its taps to a GroupMembersController, which holds the
 * candidates, ticks and picks. A change in the controller's observed lists comes back as a rebuild
 * of one side: the candidates after groupedList or checkMap, the picked grid after
 * selectedMembers. The controller is registered while the view is built and removed with it, and
 * the picked tiles reach it through the registry. To open a dialog, show builds the view first and
 * then stores the overlay id that closeDialog needs.
 */
#include "app/groups/group_members_view.h"

#include "app/contacts/pc_contacts_grouping_view.h"
#include "app/core/translation_service.h"
#include "app/groups/group_members_controller.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "app/core/user_notices.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// Five tiles of 60 with four gaps of 8 take 332 pixels, which fits the 336 left of the right
// side's 376 after its two margins of 20.
constexpr int kPickedColumns = 5;
constexpr QRgb kPickerDarkText = 0xFF312B3E;

const char* titleKey(GroupMembersMode mode) {
    switch (mode) {
    case GroupMembersMode::createGroup:
        return "group_chat_created";
    case GroupMembersMode::addFriendToGroup:
        return "add_members";
    case GroupMembersMode::deleteGroupNumber:
    case GroupMembersMode::none:
        break;
    }
    return "delete_members";
}

// The plain look serves the cancel button and also the confirm button while nobody is picked; it
// changes colours only, and the button still takes clicks.
QString buttonStyle(bool highlighted) {
    return highlighted ? QStringLiteral("QPushButton{background:#6715FF;color:white;border:none;border-radius:8px;"
                                        "font-size:14px;}")
                       : QStringLiteral("QPushButton{background:#F1EEF9;color:#6B6780;border:none;border-radius:8px;"
                                        "font-size:14px;}");
}

} // namespace

MemberPCHeaderWidget::MemberPCHeaderWidget(FriendList contact, QWidget* parent)
    : QWidget(parent)
    , m_contact(std::move(contact)) {
    setObjectName(QStringLiteral("memberPcHeader"));
    setFixedSize(kWidth, 80);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(2);
    ImageLoadOptions options;
    options.width = kAvatar;
    options.height = kAvatar;
    options.radius = kAvatar;
    column->addWidget(new ImageLoad(m_contact.avatar.value_or(QString()), options, this), 0, Qt::AlignHCenter);
    m_name = makePlainLabel(QString(), uiFont(11), QColor(kPickerDarkText), Qt::AlignHCenter, this);
    // A name wider than 43 pixels is cut with dots at its end. The width is measured in the
    // label's own font, so the label has to exist with its font before this line.
    m_name->setText(QFontMetrics(m_name->font()).elidedText(m_contact.showName(), Qt::ElideRight, 43));
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    // The callback keeps its own copy of the contact instead of pointing at the tile, since
    // un-picking makes rebuildPicked discard the tile whose mark was tapped. The controller is
    // looked up at the tap, and without a registered one the tap does nothing.
    const FriendList picked = m_contact;
    m_cancel = new ThrottleButton(
        [picked] {
            if (auto* picker = framework::Registry::instance().tryFind<GroupMembersController>()) {
                picker->deleteMember(picked);
            }
        },
        new AssetPicture(QStringLiteral("cancel_select"), QSizeF(19, 19)), this);
    m_cancel->setObjectName(QStringLiteral("cancelSelect"));
    // The mark stands outside the layout in the top right corner, at x = 60 - 19 = 41, and is
    // raised so that the avatar can't cover it.
    m_cancel->setGeometry(width() - 19, 0, 19, 19);
    m_cancel->raise();
}

GroupMembersView* GroupMembersView::show(std::optional<QString> groupId, GroupMembersMode mode,
                                         std::optional<QStringList> currentMembers,
                                         std::unique_ptr<GroupMembersController> controller) {
    // A controller handed in is taken as it is, and groupId, mode and currentMembers are then left
    // unused.
    if (!controller) {
        controller = std::make_unique<GroupMembersController>(std::move(groupId), mode, std::move(currentMembers));
    }
    auto* view = new GroupMembersView(std::move(controller));
    const OverlayHost::Id id = showPCLargeDialog(view);
    // The id exists only once the dialog is shown; until it is stored, closeDialog would take its
    // other branch and delete the view directly.
    view->m_dialog = id;
    return view;
}

GroupMembersView::GroupMembersView(std::unique_ptr<GroupMembersController> controller, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupMembersView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#groupMembersView{background:white;border-radius:12px;}"));
    setFixedSize(kLeftWidth + kRightWidth, kHeight);
    framework::Registry& registry = framework::Registry::instance();
    // An earlier picker's controller leaves the registry before the new one enters, so that
    // lookups by type find this view's. The registry owns the controller from put on; the view
    // keeps a QPointer, which turns null when the controller is deleted.
    registry.remove<GroupMembersController>({}, true);
    m_controller = &registry.put(std::move(controller));
    QPointer<GroupMembersView> self(this);
    m_controller->setCloser([self] {
        if (self) {
            self->closeDialog();
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_left = new QScrollArea(this);
    m_left->setObjectName(QStringLiteral("pickerCandidates"));
    m_left->setFixedWidth(kLeftWidth);
    m_left->setFrameShape(QFrame::NoFrame);
    m_left->setWidgetResizable(true);
    m_left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_left->setStyleSheet(QStringLiteral("QScrollArea{background:white;border-right:1px solid #E6E6EB;}"));
    row->addWidget(m_left);

    auto* right = new QWidget(this);
    right->setFixedWidth(kRightWidth);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    m_title = makePlainLabel(text(titleKey(m_controller->initialMode)), uiFont(16, 600), QColor(kPickerDarkText),
                             Qt::AlignLeft | Qt::AlignVCenter, right);
    m_title->setObjectName(QStringLiteral("pickerTitle"));
    header->addWidget(m_title, 1);
    m_count = makePlainLabel(QString(), uiFont(12), QColor(0xFF9A9AA5), Qt::AlignRight | Qt::AlignVCenter, right);
    m_count->setObjectName(QStringLiteral("pickerCount"));
    header->addWidget(m_count);
    column->addLayout(header);

    auto* gridScroll = new QScrollArea(right);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setWidgetResizable(true);
    gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("pickedGrid"));
    m_grid->setAttribute(Qt::WA_StyledBackground, true);
    m_grid->setStyleSheet(QStringLiteral("QWidget#pickedGrid{background:white;}"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 6, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    m_gridLayout->setVerticalSpacing(8);
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridScroll->setWidget(m_grid);
    column->addWidget(gridScroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(text("cancel"), right);
    m_cancel->setObjectName(QStringLiteral("pickerCancel"));
    m_cancel->setFixedSize(96, 34);
    m_cancel->setStyleSheet(buttonStyle(false));
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeDialog(); });
    buttons->addWidget(m_cancel);
    buttons->addSpacing(12);
    m_confirm = new QPushButton(
        text(m_controller->initialMode == GroupMembersMode::createGroup ? "create" : "complete"), right);
    m_confirm->setObjectName(QStringLiteral("pickerConfirm"));
    m_confirm->setFixedSize(96, 34);
    connect(m_confirm, &QPushButton::clicked, this, [self] {
        if (!self || !self->m_controller) {
            return;
        }
        self->m_controller->finishedGroupMethod(
            [](const QString& message) {
                CommonDialogOptions options;
                options.isShowCancelBtn = false;
                ZavezozorCommonDialog::show(message, std::move(options));
            },
            [self] {
                if (self) {
                    self->deleteMemberFromGroupMethod();
                }
            });
    });
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    row->addWidget(right);

    m_controller->groupedList.listen(this, [this](const auto&) { rebuildCandidates(); });
    m_controller->checkMap.listen(this, [this](const auto&) { rebuildCandidates(); });
    m_controller->selectedMembers.listen(this, [this](const auto&) { rebuildPicked(); });
    // These calls fill the view with what the controller holds now. The second also gives the
    // count its text and the confirm button its first style, which nothing above sets.
    rebuildCandidates();
    rebuildPicked();
}

GroupMembersView::~GroupMembersView() {
    framework::Registry& registry = framework::Registry::instance();
    // Removal is by type, so the view first checks that the registered controller is its own. If a
    // newer picker has replaced it, that picker's controller has to stay registered.
    if (m_controller && registry.tryFind<GroupMembersController>() == m_controller.data()) {
        registry.remove<GroupMembersController>({}, true);
    }
}

void GroupMembersView::rebuildCandidates() {
    GroupMembersController* picker = m_controller;
    if (!picker) {
        return;
    }
    // Read before the list is taken out, since a fresh list starts at the top; it is put back at
    // the end so that a tick far down doesn't make the list jump.
    const int scrolled = m_left->verticalScrollBar()->value();
    // The old rows go on the next turn: a row's own tap may have started this rebuild.
    if (QWidget* old = m_left->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    const QList<GroupMembersController::LetterGroup>& grouped = picker->groupedList.value();
    if (grouped.isEmpty()) {
        m_left->setWidget(new QWidget);
        return;
    }
    GroupedItems<FriendList> data;
    for (const auto& [letter, people] : grouped) {
        data.append({letter, people});
    }
    QPointer<GroupMembersController> owner(picker);
    auto* list = new PCContactsGroupingView<FriendList>(
        data,
        [owner](QWidget* parent, const FriendList& person) -> QWidget* {
            const QString uuid = person.userUUid.value_or(QString());
            const bool member = owner->isCurrentFriend(uuid);
            // The tick box and the rest of the row share this tap, and the box's own bool is
            // dropped: the controller decides the new state, and the rebuild shows it.
            const auto tap = [owner, uuid] {
                if (owner) {
                    owner->tapCandidate(uuid);
                }
            };
            auto* item = new CommonFriendItemPC(person, owner->getCheckStatus(uuid), member,
                                                [tap](bool) { tap(); }, tap, parent);
            item->setObjectName(QStringLiteral("pickerRow"));
            return item;
        },
        QColor(Qt::white));
    list->setFitsContent(true);
    m_left->setWidget(list);
    m_left->verticalScrollBar()->setValue(scrolled);
}

void GroupMembersView::rebuildPicked() {
    GroupMembersController* picker = m_controller;
    if (!picker) {
        return;
    }
    // takeAt hands over the layout item but doesn't delete its widget, so both are disposed of
    // here. The widget waits for the event loop because its own cancel mark may have started this
    // rebuild.
    while (QLayoutItem* item = m_gridLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<FriendList>& picked = picker->selectedMembers.value();
    for (int index = 0; index < picked.size(); ++index) {
        // Filled row by row in pick order: index 7 gives row 7 / 5 = 1 and column 7 % 5 = 2.
        m_gridLayout->addWidget(new MemberPCHeaderWidget(picked.at(index), m_grid), index / kPickedColumns,
                                index % kPickedColumns);
    }
    m_count->setText(QString::number(picked.size()) + QLatin1Char(' ') + text("contacts"));
    m_confirm->setStyleSheet(buttonStyle(!picked.isEmpty()));
}

// Searches only the list now in the scroll area, so rows taken out by a rebuild and waiting for
// deletion aren't counted.
QList<CommonFriendItemPC*> GroupMembersView::rows() const {
    QWidget* list = m_left->widget();
    return list ? list->findChildren<CommonFriendItemPC*>() : QList<CommonFriendItemPC*>();
}

// Goes through the layout and not m_grid's children, because discarded tiles stay children of
// m_grid until they are deleted, while rebuildPicked has already taken them out of the layout.
QList<MemberPCHeaderWidget*> GroupMembersView::pickedTiles() const {
    QList<MemberPCHeaderWidget*> tiles;
    for (int index = 0; index < m_gridLayout->count(); ++index) {
        if (auto* tile = qobject_cast<MemberPCHeaderWidget*>(m_gridLayout->itemAt(index)->widget())) {
            tiles << tile;
        }
    }
    return tiles;
}

bool GroupMembersView::confirmHighlighted() const {
    return m_controller && !m_controller->selectedMembers.isEmpty();
}

void GroupMembersView::deleteMemberFromGroupMethod() {
    GroupMembersController* picker = m_controller;
    if (!picker) {
        return;
    }
    if (picker->selectedMembers.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        return;
    }
    // The pop-up may be confirmed after the picker is gone, so its callback checks the controller
    // before starting the removal task.
    QPointer<GroupMembersController> owner(picker);
    const OverlayHost::Id popUp = showMyPopUp(text("delete"), text("cancel"), QString(), text("remove_this_member"),
                                              [owner] {
                                                  if (owner) {
                                                      framework::startTask(owner->deleteMemberFromGroup(),
                                                                           QStringLiteral("deleteMemberFromGroup"));
                                                  }
                                              });
    picker->setOpenPopUp(popUp);
}

void GroupMembersView::closeDialog() {
    OverlayHost* host = OverlayHost::current();
    // Dismissing by id closes this dialog and not whichever overlay is on top. A view built
    // without show has no id and deletes itself, on a later turn because its own cancel button may
    // be what called.
    if (m_dialog && host) {
        host->dismissId(*m_dialog);
    } else {
        deleteLater();
    }
}

} // namespace app
