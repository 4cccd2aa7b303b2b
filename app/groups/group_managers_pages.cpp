#include "app/groups/group_managers_pages.h"

#include "app/core/translation_service.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kPageText = 0xFF312B3E;
constexpr QRgb kPageGrey = 0xFF9A9AA5;
constexpr QRgb kPageRed = 0xFFFF5F82;
constexpr int kStripAvatar = 32;

GroupChatManagersController* managersController() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<GroupChatManagersController>()) {
        registry.put(std::make_unique<GroupChatManagersController>());
    }
    return registry.tryFind<GroupChatManagersController>();
}

QWidget* pageAvatar(const QString& address, int side, QWidget* parent) {
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    return new ImageLoad(address, options, parent);
}

void emptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QVBoxLayout* pageColumn(QWidget* page, const QString& title, QList<QWidget*> actions = {}) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("background:white;"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ImAppBarOptions options;
    options.list = std::move(actions);
    column->addWidget(imAppBar(title, page, std::move(options)));
    return column;
}

} // namespace

GroupManagerMemberView::GroupManagerMemberView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupManagerMemberView"));
    QVBoxLayout* column = pageColumn(this, text("group_chat_information"));
    column->addWidget(new BrGroupManagerMemberWidget(managersController(), this), 1);
}

BrGroupManagerMemberWidget::BrGroupManagerMemberWidget(GroupChatManagersController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(0);
    if (controller) {
        controller->refreshCounter.listen(this, [this](int) { rebuild(); });
        // The roles come with the group's record, which may arrive after the list.
        if (GroupChatManagerController* settings = controller->groupChatInfoController) {
            settings->groupVersion.listen(this, [this](int) { rebuild(); });
        }
    }
    rebuild();
}

void BrGroupManagerMemberWidget::rebuild() {
    emptyLayout(m_column);
    m_entries.clear();
    m_rows = 0;
    GroupChatManagersController* owner = m_controller;
    if (!owner) {
        return;
    }
    const int n = int(owner->administrators.size());
    if (owner->isManager()) {
        auto* card = new QWidget(this);
        card->setObjectName(QStringLiteral("managerEntries"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(QStringLiteral("QWidget#managerEntries{background:#F7F7FC;border-radius:12px;}"));
        auto* entries = new QVBoxLayout(card);
        entries->setContentsMargins(12, 4, 12, 4);
        QPointer<GroupChatManagersController> guarded(owner);
        const auto entry = [&](const char* key, const char* icon, int index) {
            auto* content = new QWidget;
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(0, 10, 0, 10);
            row->addWidget(new AssetPicture(QString::fromLatin1(icon), QSizeF(24, 24)));
            row->addWidget(makePlainLabel(text(key), uiFont(15), QColor(kPageText), Qt::AlignLeft | Qt::AlignVCenter,
                                          content),
                           1);
            auto* button = new ThrottleButton(
                [guarded, index] {
                    if (guarded) {
                        guarded->managersOperation(index);
                    }
                },
                content, card);
            button->setObjectName(QString::fromLatin1(key));
            entries->addWidget(button);
            m_entries << button;
        };
        entry("add_assistants", "ic_add_squar", n);
        entry("remove_assistants", "ic_remove_squar", n + 1);
        m_column->addWidget(card);
        m_column->addSpacing(12);
    }
    for (const Members& manager : owner->administrators) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("managerRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(10);
        line->addWidget(pageAvatar(manager.avatar.value_or(QString()), 32, row));
        const QFont font = uiFont(15, 600);
        auto* name = makePlainLabel(manager.name(), font, QColor(kPageText), Qt::AlignLeft | Qt::AlignVCenter, row);
        line->addWidget(name, 1);
        m_column->addWidget(row);
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:#F0F0F5;"));
        m_column->addWidget(divider);
        ++m_rows;
    }
    m_column->addStretch(1);
}

GroupChatManagersView::GroupChatManagersView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupChatManagersView"));
    QVBoxLayout* column = pageColumn(this, text("group_chat_manage"));
    auto* body = new QWidget(this);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(16, 12, 16, 12);
    inner->setSpacing(8);
    auto* tip = makePlainLabel(text("group_chat_manage_permission_tip"), uiFont(13), QColor(kPageGrey), Qt::AlignLeft,
                               body);
    tip->setWordWrap(true);
    inner->addWidget(tip);
    auto* subTip = makePlainLabel(text("group_chat_manage_permission_sub_tip"), uiFont(13, 600), QColor(kPageText),
                                  Qt::AlignLeft, body);
    subTip->setWordWrap(true);
    inner->addWidget(subTip);
    inner->addWidget(new ManagersWidget(managersController(), body));
    inner->addStretch(1);
    column->addWidget(body, 1);
}

QSize ManagersWidget::cellSize(int gridWidth) {
    const int width = std::min(kMaxCellWidth, std::max(0, gridWidth / kColumns));
    return {width, int(width / 0.6)};
}

ManagersWidget::ManagersWidget(GroupChatManagersController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 12, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (controller) {
        controller->refreshCounter.listen(this, [this](int) { rebuild(); });
        // The roles come with the group's record, which may arrive after the list.
        if (GroupChatManagerController* settings = controller->groupChatInfoController) {
            settings->groupVersion.listen(this, [this](int) { rebuild(); });
        }
    }
    rebuild();
}

QList<ThrottleButton*> ManagersWidget::cells() const {
    QList<ThrottleButton*> found;
    for (int index = 0; index < m_grid->count(); ++index) {
        if (auto* cell = qobject_cast<ThrottleButton*>(m_grid->itemAt(index)->widget())) {
            found << cell;
        }
    }
    return found;
}

void ManagersWidget::rebuild() {
    emptyLayout(m_grid);
    GroupChatManagersController* owner = m_controller;
    if (!owner) {
        return;
    }
    const QSize cell = cellSize(4 * kMaxCellWidth);
    QList<QWidget*> contents;
    for (const Members& manager : owner->administrators) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(pageAvatar(manager.avatar.value_or(QString()), cell.width(), content), 0, Qt::AlignHCenter);
        const QFont font = uiFont(11);
        column->addWidget(makePlainLabel(QFontMetrics(font).elidedText(manager.name(), Qt::ElideRight, cell.width()),
                                         font, QColor(kPageGrey), Qt::AlignHCenter, content));
        if (manager.isCancelAccount) {
            column->addWidget(makePlainLabel(QStringLiteral("（已注销）"), uiFont(9), QColor(kPageRed), Qt::AlignHCenter,
                                             content));
        }
        column->addStretch(1);
        contents << content;
    }
    if (owner->isCreator()) {
        // The desktop grid's pictures of the two cells, the ones the assets hold.
        contents << new AssetPicture(QStringLiteral("p_add"), QSizeF(cell.width(), cell.width()));
        if (!owner->administrators.isEmpty()) {
            contents << new AssetPicture(QStringLiteral("p_remove"), QSizeF(cell.width(), cell.width()));
        }
    }
    QPointer<GroupChatManagersController> guarded(owner);
    for (int index = 0; index < contents.size(); ++index) {
        auto* button = new ThrottleButton(
            [guarded, index] {
                if (guarded) {
                    guarded->managersOperation(index);
                }
            },
            contents.at(index), this);
        button->setObjectName(QStringLiteral("managersCell"));
        button->setFixedSize(cell);
        m_grid->addWidget(button, index / kColumns, index % kColumns);
    }
}

ZavezozorGroupManagerSearchView::ZavezozorGroupManagerSearchView(GroupChatManagersController* controller,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("managersSearchBar"));
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(6);
    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("pickedStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(kStripAvatar + 2);
    row->addWidget(m_strip);
    row->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(16, 16), std::nullopt, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("managersSearchField"));
    m_field->setPlaceholderText(text("search"));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;}"));
    row->addWidget(m_field, 1);
    if (controller) {
        QPointer<GroupChatManagersController> guarded(controller);
        connect(m_field, &QLineEdit::textChanged, this, [guarded](const QString& typed) {
            if (guarded) {
                (void)guarded->searchField.buildTextSpan(typed);
            }
        });
        controller->searchFieldClears.listen(this, [this](int) {
            if (!m_field->text().isEmpty()) {
                m_field->clear();
            }
        });
        controller->pickedList.listen(this, [this](const auto&) { rebuildStrip(); });
        controller->stripPosition.listen(this, [this](double target) {
            auto* scroll = new QPropertyAnimation(m_strip->horizontalScrollBar(), "value", m_strip);
            scroll->setDuration(GroupChatManagersController::kStripScrollMs);
            scroll->setEasingCurve(QEasingCurve::Linear);
            scroll->setEndValue(int(target));
            scroll->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    rebuildStrip();
}

void ZavezozorGroupManagerSearchView::rebuildStrip() {
    GroupChatManagersController* owner = m_controller;
    const int picks = owner ? int(owner->pickedList.size()) : 0;
    m_strip->setFixedWidth(int(ManagersStrip::width(picks)));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    if (owner) {
        for (const Members& member : owner->pickedList.value()) {
            row->addWidget(pageAvatar(member.avatar.value_or(QString()), kStripAvatar, content));
        }
    }
    row->addStretch(1);
    m_strip->setWidget(content);
}

GroupManagersOperationView::GroupManagersOperationView(QWidget* parent)
    : QWidget(parent)
    , m_controller(managersController()) {
    setObjectName(QStringLiteral("groupManagersOperationView"));
    m_action = new QPushButton;
    m_action->setObjectName(QStringLiteral("managersAction"));
    m_action->setFlat(true);
    m_action->setStyleSheet(QStringLiteral("QPushButton{color:#6715FF;font-size:17px;font-weight:600;border:none;"
                                           "padding:0 15px;}"));
    QVBoxLayout* column = pageColumn(this, QString(), {m_action});
    m_title = findChild<ImAppBar*>()->titleLabel();
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->confirm({});
        }
    });
    m_search = new ZavezozorGroupManagerSearchView(m_controller, this);
    column->addWidget(m_search);
    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);
    if (GroupChatManagersController* owner = m_controller) {
        owner->refreshCounter.listen(this, [this](int) { rebuild(); });
        owner->searchResults.listen(this, [this](const auto&) { rebuild(); });
        owner->searchKey.listen(this, [this](const QString&) { rebuild(); });
        owner->checkMap.listen(this, [this](const auto&) { rebuild(); });
        owner->mode.listen(this, [this](int) { rebuild(); });
    }
    rebuild();
}

void GroupManagersOperationView::rebuild() {
    GroupChatManagersController* owner = m_controller;
    if (!owner) {
        return;
    }
    const bool adding = owner->mode.value() == GroupManagersPicking::adding;
    // Whole phrases: the add and remove verbs put before the title read glued.
    m_title->setText(text(adding ? "add_assistants" : "remove_assistants"));
    const int picks = int(owner->pickedIds.size());
    m_action->setText(
        text(adding ? "complete" : "remove_assistants_tile") +
        (picks > 0 ? QStringLiteral("(") + QString::number(picks) + QStringLiteral(")") : QString()));
    const int scrolled = m_list->verticalScrollBar()->value();
    if (QWidget* old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("operationRows"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("QWidget#operationRows{background:white;}"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    row->addLayout(column, 1);
    const QString key = owner->searchKey.value();
    const QList<Members> shown = key.isEmpty() ? owner->candidates : owner->searchResults.value();
    if (!key.isEmpty() && shown.isEmpty()) {
        column->addStretch(1);
        auto* none = makePlainLabel(text("no_search_result"), uiFont(14), QColor(kPageGrey), Qt::AlignCenter, content);
        none->setObjectName(QStringLiteral("noSearchResult"));
        column->addWidget(none);
    }
    QPointer<GroupChatManagersController> guarded(owner);
    QStringList letters;
    for (const Members& member : shown) {
        const QString uuid = member.userUUid.value_or(QString());
        const qint64 userId = member.userId.value_or(0);
        auto* item = new QWidget(content);
        item->setObjectName(QStringLiteral("operationRow"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(10);
        line->addWidget(new AssetPicture(owner->getCheckStatus(uuid) ? QStringLiteral("ic_selected_box")
                                                                      : QStringLiteral("ic_unselected_box"),
                                         QSizeF(19, 19)));
        line->addWidget(pageAvatar(member.avatar.value_or(QString()), 32, item));
        const QString name = member.nickName.value_or(QString());
        const qsizetype at = key.isEmpty() ? -1 : name.indexOf(key, 0, Qt::CaseInsensitive);
        line->addWidget(new LightText(name, at < 0 ? QString() : name.mid(at, key.size()),
                                      {uiFont(15), QColor(kPageText)}, {uiFont(15), QColor(0xFF6715FF)}, 1,
                                      TextOverflow::ellipsis, item),
                        1);
        auto* button = new ThrottleButton(
            [guarded, uuid, userId] {
                reportUsage(QStringLiteral("abk***002"));
                if (guarded) {
                    guarded->addOrRemoveCheckItem(uuid, userId);
                }
            },
            item, content);
        button->setObjectName(QStringLiteral("operationRowButton"));
        column->addWidget(button);
        const QString letter = member.getSuspensionTag();
        if (!letters.contains(letter)) {
            letters << letter;
        }
    }
    column->addStretch(1);
    if (key.isEmpty() && !letters.isEmpty()) {
        auto* bar = new QVBoxLayout;
        bar->setSpacing(2);
        bar->setContentsMargins(0, 12, 6, 0);
        for (const QString& letter : letters) {
            bar->addWidget(makePlainLabel(letter, uiFont(10), QColor(kPageGrey), Qt::AlignCenter, content));
        }
        bar->addStretch(1);
        row->addLayout(bar);
    }
    m_list->setWidget(content);
    m_list->verticalScrollBar()->setValue(scrolled);
}

} // namespace app
