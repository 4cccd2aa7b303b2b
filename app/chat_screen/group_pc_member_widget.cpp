/*
 * Turns the state of the registered GroupPCManagerController into a grid of clickable tiles, with
 * an optional expand control below. rebuild() does the whole job: it discards the old widgets,
 * reads the counts, wraps each memberTile() or actionTile() in a ThrottleButton and places it by
 * its index. Clicks carry only that index back to the controller, which answers through callbacks
 * that open the member card, the member picker or a message. The controller is looked up afresh
 * for each build and each click, so no pointer to it is kept between them.
 */
#include "app/chat_screen/group_pc_member_widget.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/groups/group_members_view.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QGridLayout>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// Also the index of the empty column after the tiles, which rebuild() stretches.
constexpr int kGridColumns = 5;

// Null when no controller is registered, so callers check the result before using it.
GroupPCManagerController* panelController() {
    return framework::Registry::instance().tryFind<GroupPCManagerController>();
}

// The text is set last because the elision measures with the label's own font; a long name is cut
// with an ellipsis at the tile width instead of widening its column.
QLabel* tileLine(const QString& line, const QColor& color, QWidget* parent) {
    QLabel* label = makePlainLabel(QString(), uiFont(11), color, Qt::AlignHCenter | Qt::AlignTop, parent);
    label->setFixedWidth(GroupPCMemberWidget::kTileWidth);
    label->setText(QFontMetrics(label->font()).elidedText(line, Qt::ElideRight, GroupPCMemberWidget::kTileWidth));
    return label;
}

} // namespace

void GroupPCMemberWidget::showGroupMembersView(const ShowGroupMembersViewEvent& event) {
    GroupMembersView::show(event.groupId, event.mode, event.uuids);
}

void GroupPCMemberWidget::showPCUserInfoWidget(const ShowPCUserInfoWidgetEvent& event) {
    PCUserInfoWidget::show(event.user, event.member);
}

// The layout has to be installed before rebuild() runs, since that fetches it through layout() and
// uses it unchecked.
GroupPCMemberWidget::GroupPCMemberWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupMemberGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    rebuild();
}

// The tile has no parent yet: rebuild() hands it to a ThrottleButton as its content. The cancelled
// mark and the role line are decided separately, so a tile can carry both under the name.
QWidget* GroupPCMemberWidget::memberTile(const Members& member) {
    auto* tile = new QWidget;
    tile->setFixedSize(kTileWidth, kTileHeight);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(2);
    ImageLoadOptions options;
    options.width = kAvatar;
    options.height = kAvatar;
    options.radius = kAvatar;
    column->addWidget(new ImageLoad(member.avatar.value_or(QString()), options, tile), 0, Qt::AlignHCenter);
    column->addWidget(tileLine(member.name(), QColor(kMessagingDarkText), tile));
    if (member.isCancelAccount) {
        QLabel* cancelled = tileLine(QStringLiteral("（已注销）"), QColor(0xFFFA5151), tile);
        cancelled->setObjectName(QStringLiteral("cancelledMark"));
        column->addWidget(cancelled);
    }
    // A missing type counts as 0 and, like any value other than 1 or 3, gets no role line.
    const qint64 type = member.memberType.value_or(0);
    if (type == 1 || type == 3) {
        QLabel* role = tileLine(text(type == 1 ? "group_owner" : "group_manage"), QColor(kMessagingViolet), tile);
        role->setObjectName(QStringLiteral("roleLabel"));
        column->addWidget(role);
    }
    column->addStretch(1);
    return tile;
}

// Shares the size, margins and picture size of memberTile(), so the action tiles line up with the
// members in the grid.
QWidget* GroupPCMemberWidget::actionTile(const char* image) {
    auto* tile = new QWidget;
    tile->setFixedSize(kTileWidth, kTileHeight);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(2);
    column->addWidget(new AssetPicture(QString::fromLatin1(image), QSizeF(kAvatar, kAvatar), std::nullopt, tile), 0,
                      Qt::AlignHCenter);
    column->addWidget(tileLine(QString(), QColor(kMessagingDarkText), tile));
    column->addStretch(1);
    return tile;
}

void GroupPCMemberWidget::rebuild() {
    QLayout* column = layout();
    // takeAt() passes the item to the caller, and deleting it leaves its widget alive. The widget
    // is hidden at once but deleted later, because a rebuild may be set off by a click on one of
    // these very buttons.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared before the early return below, so tiles() and expandControl() never hand out widgets
    // already due for deletion.
    m_tiles.clear();
    m_expand = nullptr;
    GroupPCManagerController* owner = panelController();
    // length is how many tiles to show, n how many members are loaded. Without a controller both
    // are 0 and the grid hides itself.
    const int length = owner ? owner->imageLength() : 0;
    const int n = owner ? owner->loadedMemberCount() : 0;
    const bool hasPage = owner && owner->membersModel && owner->membersModel->list;
    // An administrator's grid of nothing but the two action tiles says nothing: it stays empty too.
    if (!hasPage || length == 0 || (owner->mayEdit() && length <= 2)) {
        setVisible(false);
        return;
    }
    setVisible(true);
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("memberTiles"));
    auto* rows = new QGridLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(3);
    rows->setVerticalSpacing(6);
    QPointer<GroupPCMemberWidget> self(this);
    for (int index = 0; index < length; ++index) {
        // Positions below n are members, n itself is the add tile and anything after it the remove
        // tile. With n = 7 and length = 9, index 7 adds and index 8 removes; with length at most n
        // there are members only.
        QWidget* content = index < n ? memberTile(owner->membersModel->list->at(static_cast<std::size_t>(index)))
                                     : actionTile(index == n ? "p_add" : "p_remove");
        auto* tile = new ThrottleButton(
            [self, index] {
                // The controller may have gone or been replaced since the build, so it is looked
                // up again. It receives only the position, which means the grid must be rebuilt
                // when the member list changes, or a click could refer to another member.
                GroupPCManagerController* controller = panelController();
                if (!self || !controller) {
                    return;
                }
                controller->membersOperation(
                    index, [](ShowPCUserInfoWidgetEvent event) { showPCUserInfoWidget(event); },
                    [](ShowGroupMembersViewEvent event) { showGroupMembersView(event); },
                    [](QString message) {
                        CommonDialogOptions options;
                        options.isShowCancelBtn = false;
                        ZavezozorCommonDialog::show(message, options);
                    });
            },
            content, grid);
        tile->setObjectName(index < n ? QStringLiteral("memberTile") : index == n ? QStringLiteral("addTile")
                                                                                  : QStringLiteral("removeTile"));
        m_tiles << tile;
        // Fills row by row: index 7 lands in row 1, column 2, counting from zero.
        rows->addWidget(tile, index / kGridColumns, index % kGridColumns, Qt::AlignLeft | Qt::AlignTop);
    }
    // The unused sixth column takes up the spare width, keeping the tiles packed to the left.
    rows->setColumnStretch(kGridColumns, 1);
    column->addWidget(grid);
    if (owner->isShowMore()) {
        // The label names what a click will do, not the present state: an expanded grid offers
        // "Show less".
        const bool expanded = owner->isShowAll.value();
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(4);
        row->addStretch(1);
        row->addWidget(makePlainLabel(text(expanded ? "Show less" : "Show more"), uiFont(13), QColor(0xFF8A8A99),
                                      Qt::AlignCenter, content));
        row->addWidget(makePlainLabel(expanded ? QStringLiteral("▴") : QStringLiteral("▾"), uiFont(13),
                                      QColor(0xFF8A8A99), Qt::AlignCenter, content));
        row->addStretch(1);
        // The click only flips isShowAll; tiles and label stay as they are until rebuild() runs
        // again. The button sits in the outer column beside the grid, so the loop at the top of
        // rebuild() clears it as well.
        m_expand = new ThrottleButton(
            [] {
                if (GroupPCManagerController* controller = panelController()) {
                    controller->isShowAll.setValue(!controller->isShowAll.value());
                }
            },
            content, this);
        m_expand->setObjectName(QStringLiteral("expandControl"));
        column->addWidget(m_expand);
    }
    adjustSize();
}

} // namespace app
