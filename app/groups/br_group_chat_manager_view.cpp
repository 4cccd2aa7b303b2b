/*
 * Builds the two pages of a group's settings: an information page with a header, a member search
 * and the member list, and a "more" page that clears the chat record or leaves the group. The
 * widgets keep hardly any data of their own: they listen to the controller's values, rebuild the
 * part that changed, and send taps back to the controller. On the information page the scroll bar
 * is the hub, as its position sets the gap above the member search and starts the loading of
 * further members. A page can also stand without a controller and then shows only its fixed parts.
 */
#include "app/groups/br_group_chat_manager_view.h"

#include "app/core/common_dialog.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_managers_pages.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <memory>

namespace app {

namespace {

constexpr QRgb kBrText = 0xFF312B3E;
constexpr QRgb kBrGrey = 0xFF918F99;
constexpr QRgb kBrPurple = 0xFF6715FF;
constexpr QRgb kBrRed = 0xFFFF4D4F;
constexpr double kBrAvatarSide = 57.33;
constexpr int kBrMemberAvatar = 32;
// Shared by the header's action items and the member rows; the other buttons here keep
// ThrottleButton's default.
constexpr std::chrono::milliseconds kBrItemThrottle{300};

// Empties a layout that may be rebuilt from inside a tap on one of its own widgets: each widget is
// hidden at once but deleted only when control is back in the event loop. It handles widgets and
// spacers that lie directly in the layout; the widgets of a nested layout would stay behind on the
// page.
void brEmptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes the item to the caller, and deleting the item does not delete the widget
        // it held.
        delete item;
    }
}

QWidget* brDivider(QWidget* parent, int sideMargin = 0) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#F0F0F5;"));
    row->addWidget(line);
    return holder;
}

QVBoxLayout* brPageColumn(QWidget* page, const QString& title) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    // A style sheet without a selector also reaches the child widgets, so a part that needs
    // another background sets a sheet of its own.
    page->setStyleSheet(QStringLiteral("background:white;"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(title, page));
    return column;
}

// The pages' default constructors take their controller from here; they accept a null result.
GroupChatManagerController* brRegisteredSettings() {
    return framework::Registry::instance().tryFind<GroupChatManagerController>();
}

// The avatar's choice: the camera and the album, each row closing the sheet before it runs.
QWidget* brAvatarSheet(QPointer<GroupChatManagerController> controller, std::shared_ptr<OverlayHost::Id> shown) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("groupAvatarSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    sheet->setStyleSheet(QStringLiteral("QWidget#groupAvatarSheet{background:white;border-top-left-radius:16px;"
                                        "border-top-right-radius:16px;}"));
    sheet->setMinimumWidth(360);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(0);
    const auto row = [&](const char* key, const char* icon, bool camera) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 14, 0, 14);
        line->setSpacing(12);
        line->addWidget(new AssetPicture(QString::fromLatin1(icon), QSizeF(22, 22), QColor(kBrText)));
        line->addWidget(
            makePlainLabel(text(key), uiFont(15), QColor(kBrText), Qt::AlignLeft | Qt::AlignVCenter, content), 1);
        auto* button = new ThrottleButton(
            [controller, camera, shown] {
                if (OverlayHost* host = OverlayHost::current()) {
                    host->dismissId(*shown);
                }
                // The controller can be destroyed while the sheet is open; the tap then just
                // closes the sheet.
                if (!controller) {
                    return;
                }
                framework::startTask(camera ? controller->camera() : controller->chooseAvatar(),
                                     QStringLiteral("group avatar"));
            },
            content, sheet);
        button->setObjectName(QString::fromLatin1(key));
        column->addWidget(button);
    };
    row("avatar_camera", "camera", true);
    column->addWidget(brDivider(sheet));
    row("avatar_album", "ic_gallery", false);
    return sheet;
}

} // namespace

// The gap stays 0 until the header extent is scrolled away, then grows by one for each scrolled
// pixel up to the maximum. Ten pixels past the extent give 10, if the maximum allows it. At the
// extent itself both branches give 0, so the gap starts without a jump.
double BrGroupChatGeometry::memberListTop(double offset) {
    if (offset < kHeaderScrollExtent) {
        return 0;
    }
    return std::min(offset - kHeaderScrollExtent, kMaxMemberListTop);
}

// ---- Header ----

BrGroupChatHeaderWidget::BrGroupChatHeaderWidget(GroupChatManagerController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("brGroupChatHeader"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 12);
    m_column->setSpacing(0);
    if (controller) {
        // Each of these three values is drawn somewhere in the header: the group record and the
        // user's role, the voice item, and the picked picture. A change of one rebuilds the whole
        // header.
        controller->groupVersion.listen(this, [this](int) { rebuild(); });
        controller->isVoiceOn.listen(this, [this](bool) { rebuild(); });
        controller->avatarPath.listen(this, [this](const QString&) { rebuild(); });
    }
    rebuild();
}

// The types in display order: 0, 1, 2, 3, 4 for a manager and 0, 2, 3, 4 for other users.
QList<int> BrGroupChatHeaderWidget::itemTypes() const {
    QList<int> types;
    for (const auto& [type, button] : m_items) {
        types << type;
    }
    return types;
}

// Null when the type has no button, such as 1 for a user who is no manager. The pointer holds only
// until the next rebuild, which replaces every button.
ThrottleButton* BrGroupChatHeaderWidget::item(int type) const {
    for (const auto& [itemType, button] : m_items) {
        if (itemType == type) {
            return button;
        }
    }
    return nullptr;
}

// Drops the whole header and builds it again from the controller's present values. The pointers
// are reset along with the layout, because the old widgets are only waiting for deletion and would
// otherwise still be handed out. Without a controller the header stays empty.
void BrGroupChatHeaderWidget::rebuild() {
    brEmptyLayout(m_column);
    m_items.clear();
    m_avatar = m_badge = m_name = m_edit = m_description = nullptr;
    m_nameLabel = m_descriptionLabel = nullptr;
    GroupChatManagerController* owner = m_controller;
    if (!owner) {
        return;
    }
    const bool manager = owner->isManager();
    const std::optional<GroupModel>& record = owner->groupModel;

    // The avatar: the picked or uploaded picture while there is one, else the group's.
    const int side = qRound(kBrAvatarSide);
    auto* avatarBox = new QWidget(this);
    // The side rounds to 57, so the box is 63 square. The picture starts 6 down, and the 18-wide
    // badge starts at 57 - 12 = 45 and ends at 63, so it overlaps the picture's upper right corner
    // and just fits the box.
    avatarBox->setFixedSize(side + 6, side + 6);
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    options.isGroup = true;
    const QString picked = owner->avatarPath.value();
    m_avatarAddress = !picked.isEmpty() ? picked : record ? record->groupAvatar.value_or(QString()) : QString();
    // Follows the same test as the address above, so the loader is told of an own file exactly
    // when the picked path is in use.
    options.ownFile = !picked.isEmpty();
    auto* picture = new ImageLoad(m_avatarAddress, options, avatarBox);
    picture->setObjectName(QStringLiteral("groupHeaderAvatar"));
    picture->setGeometry(0, 6, side, side);
    // Mouse events pass through the picture to the widgets behind it, so the press reaches the
    // button around the box. The badge needs the same.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (manager) {
        auto* badge = new AssetPicture(QStringLiteral("br_group_avatar_add"), QSizeF(18, 18), std::nullopt, avatarBox);
        badge->setObjectName(QStringLiteral("groupAvatarBadge"));
        badge->setGeometry(side - 12, 0, 18, 18);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_badge = badge;
    }
    // Every user gets this button; modifyGroupAvatar decides between the sheet and a notice.
    auto* avatarButton = new ThrottleButton([this] { modifyGroupAvatar(); }, avatarBox, this);
    avatarButton->setObjectName(QStringLiteral("groupHeaderAvatarButton"));
    avatarButton->setFixedSize(side + 6, side + 6);
    m_avatar = avatarButton;
    m_column->addWidget(avatarButton, 0, Qt::AlignHCenter);
    m_column->addSpacing(10);

    // The name row, at most the screen width minus 100.
    auto* nameRow = new QWidget;
    auto* nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(6);
    // A missing record, a missing name and an empty name all fall back to the controller's default
    // name.
    const QString name = record && record->chatGroupName && !record->chatGroupName->isEmpty()
                             ? *record->chatGroupName
                             : owner->defaultGroupName;
    const QFont nameFont = uiFont(17, 600);
    const QScreen* screen = window() && window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1000;
    // A screen 1920 wide allows 1820, and with no screen the assumed 1000 allows 900. The floor of
    // 40 takes over on screens narrower than 140, where the difference would become too small or
    // negative.
    const int maxName = std::max(40, screenWidth - 100);
    // QLabel cuts long text off without a mark, so the name is shortened beforehand. The label
    // therefore holds the shortened text, which need not be the group's full name.
    m_nameLabel = makePlainLabel(QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, maxName), nameFont,
                                 QColor(kBrText), Qt::AlignCenter, nameRow);
    m_nameLabel->setObjectName(QStringLiteral("groupHeaderName"));
    m_nameLabel->setMaximumWidth(maxName);
    nameLine->addWidget(m_nameLabel);
    if (manager) {
        auto* edit = new AssetPicture(QStringLiteral("ic_edit"), QSizeF(16, 16), QColor(kBrGrey), nameRow);
        edit->setObjectName(QStringLiteral("groupNameEdit"));
        nameLine->addWidget(edit);
        m_edit = edit;
    }
    // Turns null when the controller is destroyed, so a tap that comes later does nothing. The
    // name and description buttons share it.
    QPointer<GroupChatManagerController> guarded(owner);
    auto* nameButton = new ThrottleButton(
        [guarded] {
            if (guarded) {
                guarded->jumpToModifyName();
            }
        },
        nameRow, this);
    nameButton->setObjectName(QStringLiteral("groupHeaderNameButton"));
    m_name = nameButton;
    m_column->addWidget(nameButton, 0, Qt::AlignHCenter);
    m_column->addSpacing(16);

    // The action row.
    auto* actions = new QWidget(this);
    auto* actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(14);
    actionLine->addStretch(1);
    const int voiceState = owner->isVoiceOn.value() ? 1 : 2;
    // The first number is the item's type, which headerItemWidget turns into its icon, label and
    // action; the order here is the order on screen.
    const QList<std::pair<int, QColor>> shown{{0, QColor(0xFF6715FF)}, {1, QColor(0xFF3D7BFF)},
                                              {2, QColor(0xFF00B578)}, {3, QColor(0xFFFF8F1F)},
                                              {4, QColor(0xFF8E8E93)}};
    for (const auto& [type, color] : shown) {
        if (type == 1 && !manager) {
            continue;
        }
        actionLine->addWidget(headerItemWidget(type, type == 0 ? voiceState : 1, color));
    }
    actionLine->addStretch(1);
    m_column->addWidget(actions);
    m_column->addSpacing(16);

    // The description box.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("groupDescriptionBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QWidget#groupDescriptionBox{border:1px solid #E8E8EE;border-radius:10px;}"));
    auto* boxLine = new QVBoxLayout(box);
    boxLine->setContentsMargins(14, 12, 14, 12);
    const QString description = record ? record->description.value_or(QString()) : QString();
    // The placeholder covers a missing record, a missing description and an empty one alike; its
    // grey tells it apart from a text somebody wrote.
    m_descriptionLabel = makePlainLabel(description.isEmpty() ? text("group_no_introduce") : description, uiFont(13),
                                        QColor(description.isEmpty() ? kBrGrey : kBrText), Qt::AlignLeft, box);
    m_descriptionLabel->setObjectName(QStringLiteral("groupHeaderDescription"));
    m_descriptionLabel->setWordWrap(true);
    boxLine->addWidget(m_descriptionLabel);
    auto* descriptionButton = new ThrottleButton(
        [guarded] {
            // Other users' taps do nothing.
            if (guarded && guarded->isManager()) {
                guarded->jumpToGroupDescription();
            }
        },
        box, this);
    descriptionButton->setObjectName(QStringLiteral("groupDescriptionButton"));
    m_description = descriptionButton;
    m_column->addWidget(descriptionButton);
}

// Makes one action item and appends it to m_items, so the list has to be cleared before a new
// round. The type is looked up twice, once for the face and once for the tap, and in both an
// unlisted type falls through to the "more" item; a new type needs a case in each switch. Only
// type 0 looks at the state.
QWidget* BrGroupChatHeaderWidget::headerItemWidget(int type, int state, const QColor& color) {
    struct Face {
        const char* icon;
        const char* label;
    };
    Face face{"ic_more_s", "group_more"};
    switch (type) {
    case 0:
        // The face names what a tap will do, not how things stand: with voice on (state 1) it
        // offers to close it, with voice off (state 2) to open it.
        face = state == 1 ? Face{"ic_mute_", "close_voice"} : Face{"ic_unmut", "open_voice"};
        break;
    case 1:
        face = {"ic_setting", "group_settings"};
        break;
    case 2:
        face = {"ic_chat_history", "chat_history"};
        break;
    case 3:
        face = {"ic_desippiring", "chat_time_limited_message"};
        break;
    default:
        break;
    }
    auto* content = new QWidget;
    content->setFixedWidth(60);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* square = new QWidget(content);
    square->setObjectName(QStringLiteral("headerItemSquare"));
    square->setFixedSize(40, 40);
    square->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the colour from spreading to the icon inside. QColor::name()
    // gives the form "#6715ff", without alpha, which is enough for these opaque colours.
    square->setStyleSheet(QStringLiteral("QWidget#headerItemSquare{background:%1;border-radius:12px;}").arg(color.name()));
    auto* icon = new AssetPicture(QString::fromLatin1(face.icon), QSizeF(20, 20), QColor(Qt::white), square);
    icon->setGeometry(10, 10, 20, 20);
    column->addWidget(square, 0, Qt::AlignHCenter);
    auto* label = makePlainLabel(text(face.label), uiFont(11), QColor(kBrText), Qt::AlignHCenter | Qt::AlignTop, content);
    label->setObjectName(QStringLiteral("headerItemLabel"));
    label->setWordWrap(true);
    column->addWidget(label);
    QPointer<GroupChatManagerController> guarded(m_controller);
    // The button is made without a parent; the action row's layout gives it one when rebuild adds
    // it.
    auto* button = new ThrottleButton(
        [guarded, type] {
            if (!guarded) {
                return;
            }
            switch (type) {
            case 0:
                // The voice value is read at the tap, not when the button was built, so the
                // controller is given the current one.
                framework::startTask(guarded->modifyGroupVoice(guarded->isVoiceOn.value()),
                                     QStringLiteral("group voice"));
                return;
            case 1:
                // Asked again at the tap, since the role may have changed after the item was
                // built.
                if (!guarded->isManager()) {
                    UserNotices::toastTextCenter(text("not_group_manager"));
                    return;
                }
                if (framework::Navigator* navigator = framework::Navigator::instance()) {
                    framework::RoutePage page;
                    page.page = [] { return new GroupManagerMemberView; };
                    navigator->openPage(std::move(page));
                }
                return;
            case 2:
                guarded->searchHistoryMessage();
                return;
            case 3:
                guarded->openTimeLimited();
                return;
            default:
                guarded->openGroupSettingPage();
                return;
            }
        },
        content, nullptr, kBrItemThrottle);
    button->setObjectName(QStringLiteral("headerItem%1").arg(type));
    m_items.append({type, button});
    return button;
}

// Shows a manager the sheet with the camera and the album, and other users a notice that only the
// owner may edit. Without an overlay host or a controller nothing happens.
void BrGroupChatHeaderWidget::modifyGroupAvatar() {
    OverlayHost* host = OverlayHost::current();
    GroupChatManagerController* owner = m_controller;
    if (!host || !owner) {
        return;
    }
    if (!owner->isManager()) {
        auto* notice = new ZavezozorAlterDialog(text("group_chat_only_owner_edit_group_name"), text("chat_know"));
        notice->setObjectName(QStringLiteral("groupAvatarOnlyOwner"));
        host->showOverlay(notice);
        return;
    }
    OverlayOptions options;
    options.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    // The sheet's buttons need the id of the overlay they sit in, but that id exists only once the
    // finished sheet is shown. So they get a shared cell that starts at 0 and is filled when
    // showOverlay returns; they read it at the tap, long after this method has ended.
    auto shown = std::make_shared<OverlayHost::Id>(0);
    *shown = host->showOverlay(brAvatarSheet(owner, shown), std::move(options));
}

// ---- Member section ----

BrGroupMemberWidget::BrGroupMemberWidget(GroupChatManagerController* controller, std::function<double()> scrollOffset,
                                         std::function<void(double, int)> scrollTo, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_offset(std::move(scrollOffset))
    , m_scrollTo(std::move(scrollTo)) {
    setObjectName(QStringLiteral("brGroupMembers"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty strip whose height follows memberListTop. Once the header is scrolled away, 30 more
    // pixels of scrolling make it 30 high, which cancels the movement: the search box keeps its
    // place in the view until the maximum is reached, and from there on it scrolls with the page.
    m_inset = new QWidget(this);
    m_inset->setFixedHeight(0);
    column->addWidget(m_inset);

    auto* searchBox = new QWidget(this);
    searchBox->setObjectName(QStringLiteral("groupMemberSearchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground, true);
    searchBox->setStyleSheet(
        QStringLiteral("QWidget#groupMemberSearchBox{background:#F2F2F5;border-radius:18px;}"));
    searchBox->setFixedHeight(36);
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(12, 0, 12, 0);
    searchLine->setSpacing(8);
    searchLine->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(16, 16), QColor(kBrGrey), searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("groupMemberSearch"));
    m_search->setPlaceholderText(text("search"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    // The line edit handles the mouse press itself, so the section sees it only through a filter.
    m_search->installEventFilter(this);
    searchLine->addWidget(m_search, 1);
    auto* searchHolder = new QWidget(this);
    auto* holderLine = new QHBoxLayout(searchHolder);
    holderLine->setContentsMargins(16, 8, 16, 8);
    holderLine->addWidget(searchBox);
    column->addWidget(searchHolder);

    m_buttons = new QWidget(this);
    auto* buttonsLine = new QHBoxLayout(m_buttons);
    buttonsLine->setContentsMargins(16, 4, 16, 4);
    buttonsLine->setSpacing(12);
    // The kind travels with the button into addRemoveAssistant: 0 adds members, 1 removes them.
    const auto button = [&](const char* key, const char* icon, int kind) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(8);
        line->addWidget(new AssetPicture(QString::fromLatin1(icon), QSizeF(22, 22), QColor(kBrPurple)));
        line->addWidget(
            makePlainLabel(text(key), uiFont(14, 600), QColor(kBrText), Qt::AlignLeft | Qt::AlignVCenter, content), 1);
        auto* tap = new ThrottleButton([this, kind] { addRemoveAssistant(kind); }, content, m_buttons);
        tap->setObjectName(QString::fromLatin1(key));
        buttonsLine->addWidget(tap, 1);
        return tap;
    };
    m_add = button("add", "ic_add_member", 0);
    m_remove = button("remove_members", "ic_remove_member", 1);
    column->addWidget(m_buttons);

    auto* list = new QWidget(this);
    m_members = new QVBoxLayout(list);
    m_members->setContentsMargins(0, 0, 0, 0);
    m_members->setSpacing(0);
    column->addWidget(list);
    // Takes up the spare height, so a short list stays at the top of the section.
    column->addStretch(1);

    if (controller) {
        // Typing goes to the controller alone. Nothing is filtered here: the rows are drawn again
        // when the controller changes its search key or its items.
        connect(m_search, &QLineEdit::textChanged, this,
                [controller](const QString& typed) { controller->searchController.buildTextSpan(typed); });
        controller->groupVersion.listen(this, [this](int) { rebuildButtons(); });
        // The key matters even when the items stay the same, because each row highlights it in the
        // member's name.
        controller->searchKey.listen(this, [this](const QString&) { rebuildMembers(); });
        controller->pagingData.items.listen(this, [this](const QList<Members>&) { rebuildMembers(); });
        controller->memberListTop.listen(this, [this](double top) { m_inset->setFixedHeight(qRound(top)); });
    }
    rebuildButtons();
    rebuildMembers();
}

// Only watches the press and passes it on, so the field still takes the focus and places its
// cursor.
bool BrGroupMemberWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::MouseButtonPress) {
        searchTapped();
    }
    return QWidget::eventFilter(watched, event);
}

// Both callbacks come from the page around the section; if either is missing, the tap does no more
// than focus the field. The target is the offset at which the header has just gone and the strip
// above the search box is still 0 high.
void BrGroupMemberWidget::searchTapped() {
    // Below the trigger the header is still in view: it scrolls away so the list has the room.
    if (m_offset && m_scrollTo && m_offset() < BrGroupChatGeometry::kSearchScrollTrigger) {
        m_scrollTo(BrGroupChatGeometry::kHeaderScrollExtent, BrGroupChatGeometry::kSearchScrollMs);
    }
}

void BrGroupMemberWidget::addRemoveAssistant(int kind) {
    if (m_controller) {
        m_controller->addRemoveAssistant(kind == 1);
    }
}

void BrGroupMemberWidget::rebuildButtons() {
    // Hidden for everyone but managers, and also while there is no controller to ask.
    m_buttons->setVisible(m_controller && m_controller->isManager());
}

// The rows in the order of the controller's items. The pointers are good until the next
// rebuildMembers, which replaces all of them.
QList<ThrottleButton*> BrGroupMemberWidget::memberRows() const {
    QList<ThrottleButton*> rows;
    for (int index = 0; index < m_members->count(); ++index) {
        if (auto* row = qobject_cast<ThrottleButton*>(m_members->itemAt(index)->widget())) {
            rows << row;
        }
    }
    return rows;
}

// Replaces every row, not just the new ones, so after a further page has loaded the earlier
// members are built again too.
void BrGroupMemberWidget::rebuildMembers() {
    brEmptyLayout(m_members);
    if (!m_controller) {
        return;
    }
    for (const Members& member : m_controller->pagingData.items.value()) {
        m_members->addWidget(memberViewItem(member));
    }
}

QWidget* BrGroupMemberWidget::memberViewItem(const Members& member) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    ImageLoadOptions options;
    options.width = kBrMemberAvatar;
    options.height = kBrMemberAvatar;
    options.radius = kBrMemberAvatar;
    auto* avatar = new ImageLoad(member.avatar.value_or(QString()), options, content);
    avatar->setFixedSize(kBrMemberAvatar, kBrMemberAvatar);
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString remark = member.friendRemark.value_or(QString());
    // The user's own remark for a friend wins over the nickname; a member with neither gets an
    // empty title, not a placeholder.
    const QString name = !remark.isEmpty() ? remark : member.nickName.value_or(QString());
    const QString key = m_controller ? m_controller->searchKey.value() : QString();
    auto* title = new LightText(name, key, TextStyle{uiFont(14), QColor(kBrText)},
                                TextStyle{uiFont(14, 600), QColor(kBrPurple)}, 1, TextOverflow::ellipsis, content);
    title->setObjectName(QStringLiteral("groupMemberName"));
    texts->addWidget(title);
    // A missing type counts as 0 and shows no role line, like every value other than 1 (owner) and
    // 3 (manager).
    const qint64 type = member.memberType.value_or(0);
    if (type == 1 || type == 3) {
        auto* role = makePlainLabel(text(type == 1 ? "group_owner" : "group_manage"), uiFont(11), QColor(kBrGrey),
                                    Qt::AlignLeft, content);
        role->setObjectName(QStringLiteral("groupMemberRole"));
        texts->addWidget(role);
    }
    line->addLayout(texts, 1);
    column->addLayout(line);
    column->addWidget(brDivider(content));
    QPointer<GroupChatManagerController> guarded(m_controller);
    // The handler keeps its own copy of the member, so the tap still has its data when the
    // controller's list has been replaced in the meantime.
    auto* row = new ThrottleButton(
        [guarded, member] {
            if (guarded) {
                guarded->brMemberJumpToInfo(member);
            }
        },
        content, nullptr, kBrItemThrottle);
    row->setObjectName(QStringLiteral("groupMemberRow"));
    return row;
}

// ---- Settings page ----

BrGroupChatManagerView::BrGroupChatManagerView(QWidget* parent)
    : QWidget(parent)
    , m_controller(brRegisteredSettings()) {
    // The controller has to be set before this call, because build() hands it to the header and
    // the member section.
    build();
}

// Only the controller's address is kept; the caller goes on owning it.
BrGroupChatManagerView::BrGroupChatManagerView(GroupChatManagerController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    build();
}

double BrGroupChatManagerView::scrollOffset() const {
    return m_scroll->verticalScrollBar()->value();
}

// Starts from where the page stands now, so a second tap during a run turns smoothly towards the
// new target. Both ends are doubles, as QVariantAnimation interpolates only between values of one
// type. A target past the end is cut to the bar's maximum by the bar itself.
void BrGroupChatManagerView::animateScrollTo(double offset, int durationMs) {
    m_animation->stop();
    m_animation->setStartValue(scrollOffset());
    m_animation->setEndValue(offset);
    m_animation->setDuration(durationMs);
    m_animation->start();
}

void BrGroupChatManagerView::build() {
    setObjectName(QStringLiteral("brGroupChatManagerView"));
    reportUsage(QStringLiteral("aac***001"));
    QVBoxLayout* column = brPageColumn(this, text("group_chat_information"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("groupChatManagerScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("groupChatManagerBody"));
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(new PubnubNetStatusAniView(nullptr, body));
    m_header = new BrGroupChatHeaderWidget(m_controller, body);
    inner->addWidget(m_header);
    // The two callbacks run only when the search field is pressed, so it does not matter that
    // m_animation is created further down.
    m_members = new BrGroupMemberWidget(
        m_controller, [this] { return scrollOffset(); },
        [this](double offset, int durationMs) { animateScrollTo(offset, durationMs); }, body);
    // With setWidgetResizable the body fills at least the view; the stretch gives the height left
    // over to the member section and not to the header.
    inner->addWidget(m_members, 1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(qRound(value.toDouble())); });
    // The wheel, a dragged bar and the animation all change the bar's value, so this one
    // connection covers every kind of scrolling.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &BrGroupChatManagerView::scrolled);
    // A scroll area gets its wheel events on the viewport, so the filter has to sit there and not
    // on the area.
    m_scroll->viewport()->installEventFilter(this);
}

// Stands in for pulling the list down: turning the wheel up while the page is already at the top
// reloads the members. The event is passed on in either case, so normal scrolling is unaffected.
bool BrGroupChatManagerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && m_controller) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // hasRefresher is asked first, and refresher() is touched only when it says yes; without
        // one the state counts as not refreshing.
        const bool refreshing = m_controller->hasRefresher() &&
                                m_controller->refresher().refreshState() == RefreshLoadControl::Refresh::refreshing;
        // A positive y angle means the wheel turns away from the user. One turn sends several such
        // events, and the refreshing test keeps the later ones from starting a reload while the
        // first is shown as running.
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() == 0 && !refreshing) {
            framework::startTask(m_controller->refreshData(), QStringLiteral("group members refresh"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs for every change of the bar. It stores the offset in the controller, sets the gap through
// memberListTop, which the member section listens to, and then looks for the end of the list.
void BrGroupChatManagerView::scrolled(int value) {
    GroupChatManagerController* owner = m_controller;
    if (!owner) {
        return;
    }
    owner->scrollController = value;
    owner->memberListTop.setValue(BrGroupChatGeometry::memberListTop(value));
    // The end of the list loads the next page while there is one.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // A page too short to scroll has a maximum of 0 and so always stands at its end; the test for
    // a value above 0 keeps it from loading there. With a maximum of 800, the load starts on
    // reaching 800.
    if (value > 0 && value >= bar->maximum() && owner->pagingData.hasMore.value()) {
        framework::startTask(owner->loadMoreData(), QStringLiteral("group members more"));
    }
}

// ---- "More" page ----

BrGroupSettingView::BrGroupSettingView(QWidget* parent)
    : QWidget(parent)
    , m_controller(brRegisteredSettings()) {
    build();
}

BrGroupSettingView::BrGroupSettingView(GroupChatManagerController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    build();
}

// Serves as the button's label and as the title of the question. The role is asked at each call,
// so the wording follows a change of creator; without a controller the wording for ordinary
// members is used.
QString BrGroupSettingView::leaveText() const {
    return text(m_controller && m_controller->isCreator() ? "delete_and_dismiss" : "delete_and_exit");
}

QString BrGroupSettingView::leaveMessage() const {
    return text(m_controller && m_controller->isCreator() ? "remove_and_dismiss" : "remove_and_leave");
}

void BrGroupSettingView::build() {
    setObjectName(QStringLiteral("brGroupSettingView"));
    QVBoxLayout* column = brPageColumn(this, text("group_more"));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(16, 14, 16, 14);
    line->setSpacing(12);
    auto* square = new QWidget(content);
    square->setObjectName(QStringLiteral("clearRecordSquare"));
    square->setFixedSize(32, 32);
    square->setAttribute(Qt::WA_StyledBackground, true);
    square->setStyleSheet(QStringLiteral("QWidget#clearRecordSquare{background:#FF4D4F;border-radius:9px;}"));
    auto* icon = new AssetPicture(QStringLiteral("ic_delete_"), QSizeF(18, 18), QColor(Qt::white), square);
    icon->setGeometry(7, 7, 18, 18);
    line->addWidget(square);
    line->addWidget(makePlainLabel(text("clear_chat_record"), uiFont(15), QColor(kBrText),
                                   Qt::AlignLeft | Qt::AlignVCenter, content),
                    1);
    line->addWidget(makePlainLabel(QStringLiteral("›"), uiFont(20), QColor(kBrGrey), Qt::AlignCenter, content));
    QPointer<GroupChatManagerController> guarded(m_controller);
    m_clear = new ThrottleButton(
        [guarded] {
            reportUsage(QStringLiteral("afl***001"));
            // The group's own conversation, whichever one is open.
            const QString channel =
                guarded && guarded->groupModel ? guarded->groupModel->groupChannelName.value_or(QString()) : QString();
            // Without a controller, a group record or a channel name the text is empty, and the
            // tap clears nothing.
            if (!channel.isEmpty()) {
                CommonDialog::instance().clearHistoryMessage(channel);
            }
        },
        content, this);
    m_clear->setObjectName(QStringLiteral("clearChatRecord"));
    column->addWidget(m_clear);
    column->addStretch(1);

    // Starts empty; relabel at the end of this method puts in the first text.
    m_leaveLabel = makePlainLabel(QString(), uiFont(15, 600), QColor(Qt::white), Qt::AlignCenter);
    m_leaveLabel->setObjectName(QStringLiteral("groupLeaveLabel"));
    m_leaveLabel->setFixedHeight(46);
    m_leaveLabel->setAttribute(Qt::WA_StyledBackground, true);
    m_leaveLabel->setStyleSheet(QStringLiteral("background:#FF4D4F;border-radius:12px;"));
    m_leave = new ThrottleButton(
        [this] {
            reportUsage(QStringLiteral("afl***002"));
            // The question can stay open longer than the controller lives, so its callback holds a
            // guarded pointer of its own and does nothing once the controller is gone.
            QPointer<GroupChatManagerController> owner(m_controller);
            const QString title = leaveText();
            // The group is left only from the callback passed here, not from the tap itself.
            // Creator and member go through the same controller call; this page changes just the
            // words.
            showMyPopUp(text("confirm"), text("cancel"), title, leaveMessage(), [owner] {
                if (owner) {
                    framework::startTask(owner->initiativeDeleteGroup(), QStringLiteral("leave group"));
                }
            });
        },
        m_leaveLabel, this);
    m_leave->setObjectName(QStringLiteral("groupLeaveButton"));
    auto* holder = new QWidget(this);
    auto* holderLine = new QHBoxLayout(holder);
    holderLine->setContentsMargins(16, 8, 16, 24);
    holderLine->addWidget(m_leave);
    column->addWidget(holder);
    const auto relabel = [this] { m_leaveLabel->setText(leaveText()); };
    if (m_controller) {
        // A new group version can bring another creator, and the label has to match the question
        // that the next tap opens.
        m_controller->groupVersion.listen(this, [relabel](int) { relabel(); });
    }
    relabel();
}

namespace {
// Runs during static initialisation, so the route has its page before the app's entry point. The
// widget is made only when the route's function is called, by the default constructor, and so
// takes the controller registered at that moment.
const bool kGroupSettingPageRegistered =
    PageSources::registerPage(QStringLiteral("/groupSettingPage"), {[]() -> QWidget* { return new BrGroupSettingView; }, {}});
} // namespace

} // namespace app
