#include "app/groups/pc_group_chat_managers_view.h"

#include "app/core/translation_service.h"
#include "app/groups/common_managers_item.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/groups/pc_group_chat_managers_controller.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kManagersDark = 0xFF312B3E;
constexpr QRgb kManagersGrey = 0xFF9A9AA5;
constexpr QRgb kManagersRed = 0xFFFF5F82;
constexpr int kManagerTileColumns = 5;
constexpr int kTileWidth = 64;
constexpr int kTileAvatar = 48;
constexpr int kPickedPerRow = 5;
// The operation dialog's panes share its width 54 : 71.
constexpr int kLeftWidth = PCGroupManagersOperationView::kWidth * 54 / 125;

PCGroupChatManagersController* registeredController() {
    return framework::Registry::instance().tryFind<PCGroupChatManagersController>();
}

QString managersButtonStyle(bool highlighted) {
    return highlighted ? QStringLiteral("QPushButton{background:#6715FF;color:white;border:none;border-radius:8px;"
                                        "font-size:14px;}")
                       : QStringLiteral("QPushButton{background:#F1EEF9;color:#6B6780;border:none;border-radius:8px;"
                                        "font-size:14px;}");
}

void clearManagersLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QString elided(const QString& name, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(name, Qt::ElideRight, width);
}

// A grid tile: a round picture and a caption under it; a cancelled account's mark below the name.
QWidget* tileContent(QWidget* picture, const QString& caption, bool cancelled) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    const QFont font = uiFont(11);
    auto* name = makePlainLabel(elided(caption, font, kTileWidth), font, QColor(kManagersGrey), Qt::AlignHCenter,
                                content);
    name->setObjectName(QStringLiteral("managerTileName"));
    column->addWidget(name);
    if (cancelled) {
        auto* mark = makePlainLabel(QStringLiteral("（") + text("account_canceled") + QStringLiteral("）"),
                                    uiFont(9), QColor(kManagersRed), Qt::AlignHCenter, content);
        mark->setObjectName(QStringLiteral("managerTileCancelled"));
        column->addWidget(mark);
    }
    column->addStretch(1);
    content->setFixedWidth(kTileWidth);
    return content;
}

// Scroll areas of the dialogs show their content on white.
void whiteScroll(QScrollArea* area) {
    area->setStyleSheet(QStringLiteral("QScrollArea{background:white;border:none;}"));
    area->viewport()->setAutoFillBackground(true);
    QPalette palette = area->viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    area->viewport()->setPalette(palette);
}

QWidget* managerTileAvatar(const QString& address, int side) {
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    return new ImageLoad(address, options);
}

} // namespace

PCGroupChatManagersView::PCGroupChatManagersView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupChatManagersDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#groupChatManagersDialog { background: white; border-radius: 16px; }"));
    setFixedWidth(420);
    setMaximumHeight(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    auto* title = makePlainLabel(text("group_chat_manage"), uiFont(16, 600), QColor(kManagersDark), Qt::AlignLeft, this);
    title->setObjectName(QStringLiteral("managersTitle"));
    column->addWidget(title);
    auto* tip = makePlainLabel(text("group_chat_manage_permission_tip"), uiFont(12), QColor(kManagersGrey),
                               Qt::AlignLeft, this);
    tip->setWordWrap(true);
    column->addWidget(tip);
    auto* subTip = makePlainLabel(text("group_chat_manage_permission_sub_tip"), uiFont(12, 600), QColor(kManagersDark),
                                  Qt::AlignLeft, this);
    subTip->setWordWrap(true);
    column->addWidget(subTip);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
    scroll->setMinimumHeight(240);
    scroll->setWidget(new PCManagersWidget);
    column->addWidget(scroll, 1);
}

PCManagersWidget::PCManagersWidget(QWidget* parent)
    : QWidget(parent)
    , m_controller(registeredController()) {
    setObjectName(QStringLiteral("pcManagersWidget"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#pcManagersWidget{background:white;}"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 8, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(12);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (m_controller) {
        m_controller->refreshCounter.listen(this, [this](int) { rebuild(); });
    }
    rebuild();
}

QList<ThrottleButton*> PCManagersWidget::tiles() const {
    QList<ThrottleButton*> found;
    for (int index = 0; index < m_grid->count(); ++index) {
        if (auto* tile = qobject_cast<ThrottleButton*>(m_grid->itemAt(index)->widget())) {
            found << tile;
        }
    }
    return found;
}

void PCManagersWidget::rebuild() {
    clearManagersLayout(m_grid);
    PCGroupChatManagersController* owner = m_controller;
    if (!owner) {
        return;
    }
    QList<QWidget*> contents;
    for (const Members& manager : owner->administrators) {
        contents << tileContent(managerTileAvatar(manager.avatar.value_or(QString()), kTileAvatar), manager.name(),
                                manager.isCancelAccount);
    }
    if (owner->isCreator()) {
        contents << tileContent(new AssetPicture(QStringLiteral("p_add"), QSizeF(kTileAvatar, kTileAvatar)),
                                text("add"), false);
        if (!owner->administrators.isEmpty()) {
            contents << tileContent(
                new AssetPicture(QStringLiteral("p_remove"), QSizeF(kTileAvatar, kTileAvatar)),
                text("remove_assistants_tile"), false);
        }
    }
    QPointer<PCGroupChatManagersController> guarded(owner);
    for (int index = 0; index < contents.size(); ++index) {
        auto* tile = new ThrottleButton(
            [guarded, index] {
                if (guarded) {
                    guarded->managersOperation(index, &PCManagersWidget::showGroupManagersOperationView);
                }
            },
            contents.at(index), this);
        tile->setObjectName(QStringLiteral("managerTile"));
        m_grid->addWidget(tile, index / kManagerTileColumns, index % kManagerTileColumns);
    }
}

void PCManagersWidget::showGroupManagersOperationView() {
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    host->dismissAll();
    auto* view = new PCGroupManagersOperationView;
    view->setDialog(showPCLargeDialog(view, false));
    QObject::connect(view, &QObject::destroyed, [] {
        if (auto* panel = framework::Registry::instance().tryFind<GroupPCManagerController>()) {
            framework::startTask(panel->getGroupMemberData(), QStringLiteral("getGroupMemberData"));
        }
    });
}

PCGroupManagersSearchView::PCGroupManagersSearchView(PCGroupChatManagersController* controller, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcGroupManagersSearch"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#pcGroupManagersSearch{background:#F7F7FC;border-radius:8px;}"));
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(16, 16), std::nullopt, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("managersSearchField"));
    m_field->setPlaceholderText(text("search"));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;}"));
    row->addWidget(m_field, 1);
    m_clear = new ThrottleButton([this] { m_field->clear(); },
                                 new AssetPicture(QStringLiteral("cancel_select"), QSizeF(16, 16)), this);
    m_clear->setObjectName(QStringLiteral("managersSearchClear"));
    m_clear->setFixedSize(16, 16);
    m_clear->setVisible(false);
    row->addWidget(m_clear);
    QPointer<PCGroupChatManagersController> owner(controller);
    connect(m_field, &QLineEdit::textChanged, this, [this, owner](const QString& typed) {
        m_clear->setVisible(!typed.isEmpty());
        if (owner) {
            (void)owner->searchField.buildTextSpan(typed);
        }
    });
    if (controller) {
        controller->searchFieldClears.listen(this, [this](int) {
            if (!m_field->text().isEmpty()) {
                m_field->clear();
            }
        });
    }
}

PCGroupManagerRightPanelWidget::PCGroupManagerRightPanelWidget(const Members& member,
                                                               PCGroupChatManagersController* controller,
                                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pickedManager"));
    setFixedSize(kTileWidth, 80);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    column->addWidget(managerTileAvatar(member.avatar.value_or(QString()), 42), 0, Qt::AlignHCenter);
    const QFont font = uiFont(11);
    column->addWidget(makePlainLabel(elided(member.name(), font, kTileWidth), font, QColor(kManagersDark),
                                     Qt::AlignHCenter, this));
    column->addStretch(1);
    QPointer<PCGroupChatManagersController> owner(controller);
    const QString uuid = member.userUUid.value_or(QString());
    const qint64 userId = member.userId.value_or(0);
    m_cancel = new ThrottleButton(
        [owner, uuid, userId] {
            if (owner) {
                owner->addOrRemoveCheckItem(uuid, userId);
            }
        },
        new AssetPicture(QStringLiteral("cancel_select"), QSizeF(19, 19)), this);
    m_cancel->setObjectName(QStringLiteral("cancelSelect"));
    m_cancel->setGeometry(width() - 19, 0, 19, 19);
    m_cancel->raise();
}

QString PCGroupManagersOperationView::countTextOf(int picks) {
    if (picks == 0) {
        return text("no_group_manager_picked");
    }
    return text("selected") + QLatin1Char(' ') + QString::number(picks) + QLatin1Char(' ') +
           text("group_managers_count_tip");
}

PCGroupManagersOperationView::PCGroupManagersOperationView(QWidget* parent)
    : QWidget(parent)
    , m_controller(registeredController()) {
    setObjectName(QStringLiteral("pcGroupManagersOperation"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#pcGroupManagersOperation{background:white;border-radius:12px;}"));
    setFixedSize(kWidth, kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("managersLeftPane"));
    m_left->setFixedWidth(kLeftWidth);
    m_left->setAttribute(Qt::WA_StyledBackground, true);
    m_left->setStyleSheet(QStringLiteral("QWidget#managersLeftPane{border-right:1px solid #E6E6EB;}"));
    auto* leftColumn = new QVBoxLayout(m_left);
    leftColumn->setContentsMargins(0, 16, 0, 0);
    leftColumn->setSpacing(8);
    m_search = new PCGroupManagersSearchView(m_controller, m_left);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    leftColumn->addLayout(searchRow);
    m_list = new QScrollArea(m_left);
    m_list->setObjectName(QStringLiteral("managersCandidates"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whiteScroll(m_list);
    leftColumn->addWidget(m_list, 1);
    row->addWidget(m_left);

    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    m_title = makePlainLabel(QString(), uiFont(16, 600), QColor(kManagersDark), Qt::AlignLeft, right);
    m_title->setObjectName(QStringLiteral("managersOperationTitle"));
    column->addWidget(m_title);
    m_count = makePlainLabel(QString(), uiFont(12), QColor(kManagersGrey), Qt::AlignLeft, right);
    m_count->setObjectName(QStringLiteral("managersOperationCount"));
    column->addWidget(m_count);
    auto* gridScroll = new QScrollArea(right);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setWidgetResizable(true);
    gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whiteScroll(gridScroll);
    m_picked = new QWidget;
    m_picked->setObjectName(QStringLiteral("pickedManagers"));
    m_picked->setAttribute(Qt::WA_StyledBackground, true);
    m_picked->setStyleSheet(QStringLiteral("QWidget#pickedManagers{background:white;}"));
    m_pickedGrid = new QGridLayout(m_picked);
    m_pickedGrid->setContentsMargins(0, 6, 0, 0);
    m_pickedGrid->setHorizontalSpacing(8);
    m_pickedGrid->setVerticalSpacing(8);
    m_pickedGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridScroll->setWidget(m_picked);
    column->addWidget(gridScroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(text("cancel"), right);
    m_cancel->setObjectName(QStringLiteral("managersCancel"));
    m_cancel->setFixedSize(96, 34);
    m_cancel->setStyleSheet(managersButtonStyle(false));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        QPointer<PCGroupChatManagersController> owner = m_controller;
        closeDialog();
        if (owner) {
            owner->scheduleReset();
        }
    });
    buttons->addWidget(m_cancel);
    buttons->addSpacing(12);
    m_confirm = new QPushButton(right);
    m_confirm->setObjectName(QStringLiteral("managersConfirm"));
    m_confirm->setFixedSize(96, 34);
    m_confirm->setStyleSheet(managersButtonStyle(true));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_controller) {
            return;
        }
        QPointer<PCGroupManagersOperationView> self(this);
        m_controller->groupOperations([self] {
            if (self) {
                self->closeDialog();
            }
        });
    });
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    row->addWidget(right, 1);

    if (m_controller) {
        m_controller->refreshCounter.listen(this, [this](int) { rebuildList(); rebuildRight(); });
        m_controller->mode.listen(this, [this](int) { rebuildList(); rebuildRight(); });
        m_controller->searchResults.listen(this, [this](const auto&) { rebuildList(); });
        m_controller->searchKey.listen(this, [this](const QString&) { rebuildList(); });
        m_controller->checkMap.listen(this, [this](const auto&) { rebuildList(); });
        m_controller->pickedList.listen(this, [this](const auto&) { rebuildRight(); });
    }
    rebuildList();
    rebuildRight();
}

void PCGroupManagersOperationView::closeDialog() {
    OverlayHost* host = OverlayHost::current();
    if (m_dialog && host) {
        host->dismissId(*m_dialog);
    } else {
        deleteLater();
    }
}

void PCGroupManagersOperationView::rebuildList() {
    PCGroupChatManagersController* owner = m_controller;
    if (!owner) {
        m_left->setVisible(false);
        return;
    }
    const QList<Members>& shown = owner->shownList();
    // The pane keeps its place without a list; only its content goes.
    m_search->setVisible(!shown.isEmpty());
    m_list->setVisible(!shown.isEmpty());
    const int scrolled = m_list->verticalScrollBar()->value();
    if (QWidget* old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("managersRows"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("QWidget#managersRows{background:white;}"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString key = owner->searchKey.value();
    const QList<Members> rows = key.isEmpty() ? shown : owner->searchResults.value();
    QPointer<PCGroupChatManagersController> guarded(owner);
    for (const Members& member : rows) {
        const QString uuid = member.userUUid.value_or(QString());
        const qint64 userId = member.userId.value_or(0);
        const bool locked = owner->isLocked(member);
        const auto tap = [guarded, uuid, userId, locked] {
            if (guarded && !locked) {
                guarded->addOrRemoveCheckItem(uuid, userId);
            }
        };
        column->addWidget(new CommonManagersItem(member, owner->getCheckStatus(uuid), locked,
                                                 [tap](bool) { tap(); }, tap, key, content));
    }
    column->addStretch(1);
    m_list->setWidget(content);
    m_list->verticalScrollBar()->setValue(scrolled);
}

void PCGroupManagersOperationView::rebuildRight() {
    PCGroupChatManagersController* owner = m_controller;
    if (!owner) {
        return;
    }
    const bool adding = owner->mode.value() == GroupManagersPicking::adding;
    // Whole phrases: the add and remove verbs put before the title read glued.
    m_title->setText(text(adding ? "add_assistants" : "remove_assistants"));
    m_confirm->setText(text(adding ? "add" : "remove_assistants_tile"));
    const QList<Members>& picked = owner->pickedList.value();
    m_count->setText(countTextOf(int(picked.size())));
    clearManagersLayout(m_pickedGrid);
    for (int index = 0; index < picked.size(); ++index) {
        m_pickedGrid->addWidget(new PCGroupManagerRightPanelWidget(picked.at(index), owner, m_picked),
                                index / kPickedPerRow, index % kPickedPerRow);
    }
}

QList<CommonManagersItem*> PCGroupManagersOperationView::rows() const {
    QWidget* content = m_list->widget();
    QList<CommonManagersItem*> found;
    if (!content) {
        return found;
    }
    for (CommonManagersItem* item : content->findChildren<CommonManagersItem*>()) {
        if (!item->isHidden()) {
            found << item;
        }
    }
    return found;
}

QList<PCGroupManagerRightPanelWidget*> PCGroupManagersOperationView::pickedTiles() const {
    QList<PCGroupManagerRightPanelWidget*> tiles;
    for (int index = 0; index < m_pickedGrid->count(); ++index) {
        if (auto* tile = qobject_cast<PCGroupManagerRightPanelWidget*>(m_pickedGrid->itemAt(index)->widget())) {
            tiles << tile;
        }
    }
    return tiles;
}

} // namespace app
