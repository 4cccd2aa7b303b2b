#include "app/contacts/contacts_new_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/add_channel_view.h"
#include "app/contacts/contact_colors.h"
#include "app/contacts/contact_glyph.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/pc_add_channel_right_view.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/contacts/pc_contacts_grouping_view.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/contacts/pc_verify_friend_view.h"
#include "app/contacts/registered_controller.h"
#include "app/contacts/search_message_row.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/expansion_tile.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kSelected = 0xFFF0ECFB;
constexpr QRgb kAccent = 0xFF7B5CF5;
constexpr QRgb kBadgeRed = 0xFFF5455C;
constexpr int kThrottleMs = 300;
constexpr int kSectionGap = 8;

ContactsNewController& contactsController() {
    return registeredOrNewController<ContactsNewController>();
}
ContactsSearchController& searchController() {
    return registeredOrNewController<ContactsSearchController>();
}

QLabel* label(const QString& shown, int pixelSize, QRgb color, QWidget* parent, int weight = 400) {
    return makePlainLabel(shown, uiFont(pixelSize, weight), QColor::fromRgba(color),
                          Qt::AlignLeft | Qt::AlignVCenter, parent);
}

// One row of a list: avatar, name, an optional second line and an optional tag; light while selected.
class ContactRow final : public TapArea {
public:
    ContactRow(const QString& avatar, bool isGroup, const QString& name, const QString& second, bool selected,
               std::function<void()> onTap, QWidget* parent, const QString& tag = {}, const QString& redSuffix = {})
        : TapArea({}, parent)
        , m_name(name) {
        // One tap per 300 ms.
        setOnTap([this, onTap = std::move(onTap)] {
            if (onTap) {
                throttle(kThrottleInterval, this, onTap);
            }
        });
        setObjectName(QStringLiteral("contactRow"));
        setAttribute(Qt::WA_StyledBackground);
        setFixedHeight(second.isEmpty() ? 56 : 62);
        setCursor(Qt::PointingHandCursor);
        if (selected) {
            setStyleSheet(QStringLiteral("#contactRow{background:#%1;}")
                              .arg(kSelected & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        }
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 6, 16, 6);
        row->setSpacing(12);
        ImageLoadOptions options;
        options.width = 40;
        options.height = 40;
        options.radius = 21;
        options.isGroup = isGroup;
        auto* picture = new ImageLoad(avatar, options, this);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(picture);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        QLabel* nameLabel = label(name, 14, kContactDarkText, this);
        nameLabel->setMaximumWidth(260);
        nameRow->addWidget(nameLabel);
        if (!redSuffix.isEmpty()) {
            nameRow->addWidget(label(redSuffix, 13, kBadgeRed, this));
        }
        if (!tag.isEmpty()) {
            QLabel* tagLabel = label(tag, 11, kAccent, this);
            tagLabel->setStyleSheet(QStringLiteral("background:#EDE7FE;border-radius:4px;padding:1px 5px;"));
            nameRow->addWidget(tagLabel);
        }
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        if (!second.isEmpty()) {
            QLabel* secondLabel = label(second, 12, kContactGreyText, this);
            secondLabel->setMaximumWidth(300);
            texts->addWidget(secondLabel);
        }
        row->addLayout(texts, 1);
    }
    [[nodiscard]] const QString& name() const { return m_name; }

private:
    QString m_name;
};

// The title row of a section: the title, its count, and the fold arrow when it folds.
class SectionHeader final : public TapArea {
public:
    SectionHeader(const QString& title, QWidget* badge, bool foldable, bool expanded,
                  std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent)
        , m_title(title) {
        setObjectName(QStringLiteral("sectionHeader"));
        setFixedHeight(44);
        setCursor(foldable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(6);
        if (foldable) {
            row->addWidget(new ContactGlyph(
                expanded ? ContactGlyph::Kind::arrowDown : ContactGlyph::Kind::arrowRight, 14, this));
        }
        row->addWidget(label(title, 14, kContactDarkText, this, 500));
        row->addStretch(1);
        if (badge) {
            badge->setParent(this);
            row->addWidget(badge);
        }
    }
    [[nodiscard]] const QString& title() const { return m_title; }

private:
    QString m_title;
};

// The texts of a list from top to bottom: rows by name, headers, letters and keys as "[text]", message
// hits as "title: snippet"; looks into sections, their open rows and the grouped list.
void collectTexts(const QLayout* rows, QStringList& texts) {
    for (int i = 0; i < rows->count(); ++i) {
        QLayoutItem* item = rows->itemAt(i);
        QWidget* widget = item->widget();
        if (!widget) {
            if (const QLayout* inner = item->layout()) {
                collectTexts(inner, texts);
            }
            continue;
        }
        if (auto* row = dynamic_cast<ContactRow*>(widget)) {
            texts << row->name();
        } else if (auto* header = dynamic_cast<SectionHeader*>(widget)) {
            texts << QLatin1Char('[') + header->title() + QLatin1Char(']');
        } else if (auto* hit = qobject_cast<SearchMessageRow*>(widget)) {
            texts << hit->rowText();
        } else if (auto* letter = qobject_cast<QLabel*>(widget)) {
            if (!letter->objectName().isEmpty()) {
                texts << QLatin1Char('[') + letter->text() + QLatin1Char(']');
            }
        } else if (auto* tile = qobject_cast<MExpansionTile*>(widget)) {
            if (auto* title = tile->header()->findChild<QLabel*>(QStringLiteral("sectionTitle"))) {
                texts << QLatin1Char('[') + title->text() + QLatin1Char(']');
            }
            if (QWidget* box = tile->itemsBox(); box && tile->isExpanded() && box->layout()) {
                collectTexts(box->layout(), texts);
            }
        } else if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            if (scroll->widget() && scroll->widget()->layout()) {
                collectTexts(scroll->widget()->layout(), texts);
            }
        } else if (widget->layout()) {
            collectTexts(widget->layout(), texts);
        }
    }
}

QStringList textsOf(QVBoxLayout* rows) {
    QStringList texts;
    collectTexts(rows, texts);
    return texts;
}

// The red point of the request section: nothing for none, the count up to 99, "..." from 100 on, white in a
// red circle of 22.
QWidget* redPoint(int count) {
    if (count <= 0) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("redPoint"));
        none->setFixedSize(1, 1);
        return none;
    }
    auto* point = new QLabel(BuildContactsWidget::badgeText(count));
    point->setObjectName(QStringLiteral("redPoint"));
    point->setTextFormat(Qt::PlainText);
    point->setAlignment(Qt::AlignCenter);
    point->setFont(uiFont(count > 99 ? 10 : 11, 600));
    point->setFixedSize(22, 22);
    point->setStyleSheet(QStringLiteral("#redPoint{color:white;background:#%1;border-radius:11px;}")
                             .arg(kBadgeRed & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return point;
}

// The header of a folding section: its picture and its title in the app's font.
QWidget* contactSectionTitle(const QString& image, const QString& title) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* picture = new QLabel(box);
    picture->setPixmap(uiAssetPixmap(image, QSize(36, 36)));
    picture->setFixedSize(36, 36);
    row->addWidget(picture);
    QFont font = uiFont(14, 600);
    font.setFamilies({QStringLiteral("MANROPE"), font.family()});
    QLabel* name = makePlainLabel(title, font, QColor::fromRgba(kContactDarkText), Qt::AlignLeft | Qt::AlignVCenter, box);
    name->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(name, 1);
    return box;
}

QScrollArea* scrollOf(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click in the lists leaves the keyboard focus (and so the search mode) where it is.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
    // The palette, not a style sheet: a sheet without a selector would paint every label of a tinted
    // (selected) row white as well.
    fillBackground(content, Qt::white);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// ---- The search head ----

PCSearchHeadFocusController::PCSearchHeadFocusController(std::shared_ptr<FocusNode> node)
    : focusNode(std::move(node)) {
    if (focusNode) {
        hasFocus.setValue(focusNode->hasFocus.value());
        focusNode->hasFocus.listen(this, [this](bool focused) { hasFocus.setValue(focused); });
    }
}

ContactsHead::ContactsHead(QWidget* parent)
    : QWidget(parent) {
    ContactsSearchController& search = searchController();
    m_contacts = &contactsController();
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PCSearchHeadFocusController>()) {
        registry.put(std::make_unique<PCSearchHeadFocusController>(search.focusNode.value()));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("contactsSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#contactsSearchBox{background:#F3F3F6;border-radius:8px;}"));
    box->setFixedHeight(34);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 10, 0);
    boxRow->setSpacing(6);
    boxRow->addWidget(new ContactGlyph(ContactGlyph::Kind::search, 14, box));
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("contactsSearchField"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(13));
    m_field->setPlaceholderText(text("search"));
    m_field->setStyleSheet(QStringLiteral("background:transparent;"));
    m_field->setText(search.textController.value());
    m_field->installEventFilter(this);
    boxRow->addWidget(m_field, 1);
    row->addWidget(box, 1);
    m_cancel = new ThrottleButton(
        [] {
            contactsController().isSearching.setValue(false);
            searchController().statusCancel();
        },
        label(text("cancel"), 13, kAccent, nullptr), this);
    m_cancel->setObjectName(QStringLiteral("contactsSearchCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_cancel);

    // The page's search mode follows the first node; this field is bound to it while no other field is.
    if (const std::shared_ptr<FocusNode>& node = search.focusNode.value(); node && !node->field()) {
        node->bind(m_field);
    }
    QPointer<ContactsSearchController> shared(&search);
    connect(m_field, &QLineEdit::textChanged, this, [shared](const QString& typed) {
        if (shared) {
            shared->textController.setValue(typed);
        }
    });
    search.textController.listen(this, [this](const QString& shown) {
        if (m_field->text() != shown) {
            m_field->setText(shown);
        }
    });
    m_cancel->setVisible(m_contacts->isSearching.value());
    m_contacts->isSearching.listen(this, [this](bool searching) { m_cancel->setVisible(searching); });
}

bool ContactsHead::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::MouseButtonPress && m_contacts) {
        m_contacts->isSearching.setValue(true);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The sections ----

BuildContactsWidget::BuildContactsWidget(int index, QWidget* parent)
    : QWidget(parent)
    , m_index(index) {
    setObjectName(QStringLiteral("contactsSection%1").arg(index));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_contacts = &contactsController();
    ContactsNewController& contacts = *m_contacts;
    const auto again = [this](const auto&) { rebuild(); };
    contacts.refreshKey.listen(this, again);
    switch (index) {
    case ContactsNewController::requests:
        contacts.newFriendsList.listen(this, again);
        contacts.expandNewFriends.listen(this, again);
        contacts.selectedNewFriend.listen(this, again);
        break;
    case ContactsNewController::groups:
        contacts.expandGroups.listen(this, again);
        break;
    case ContactsNewController::services:
        contacts.expandServices.listen(this, again);
        break;
    default:
        contacts.groupedContacts.listen(this, again);
        contacts.selectedContact.listen(this, again);
        break;
    }
    rebuild();
}

QString BuildContactsWidget::badgeText(int count) {
    return count > 99 ? QStringLiteral("...") : QString::number(count);
}

QStringList BuildContactsWidget::rowTexts() const {
    return textsOf(m_rows);
}

void BuildContactsWidget::rebuild() {
    clearLayout(m_rows);
    if (!m_contacts) {
        return;
    }
    ContactsNewController& contacts = *m_contacts;
    // A folding section is made anew whenever its flag changes and starts as the flag says.
    const auto tile = [&](const QString& image, const QString& title, QWidget* trailing, bool expanded,
                          ExpansionItemsBuilder items, int topSpace) {
        MExpansionTileOptions options;
        options.title = contactSectionTitle(image, title);
        if (trailing) {
            // Clear of the list's scroll bar.
            auto* box = new QWidget;
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 14, 0);
            row->addWidget(trailing);
            trailing = box;
        }
        options.trailing = trailing;
        options.startExpanded = expanded;
        options.items = std::move(items);
        options.itemsPadding = QMargins(0, topSpace, 0, 0);
        const int section = m_index;
        options.onToggle = [section](bool open) { contactsController().changeExpand(section, open); };
        auto* made = new MExpansionTile(std::move(options), this);
        made->setObjectName(QStringLiteral("sectionTile%1").arg(section));
        m_rows->addWidget(made);
        return made;
    };
    switch (m_index) {
    case ContactsNewController::requests: {
        const QList<FriendList> requests = contacts.newFriendsList.value();
        const FriendList selected = contacts.selectedNewFriend.value();
        tile(QStringLiteral("new_friends"), text("new_friend"), redPoint(int(requests.size())), contacts.expandNewFriends.value(),
             [requests, selected] {
                 QList<QWidget*> rows;
                 for (const FriendList& request : requests) {
                     const bool isSelected = selected.id && selected.id == request.id;
                     rows << new ContactRow(
                         request.avatar.value_or(QString()), false, request.nickName.value_or(QString()),
                         request.desc, isSelected,
                         [request] {
                             ContactsNewController& page = contactsController();
                             page.selectedNewFriend.setValue(request);
                             page.selectedContact.setValue(FriendList{});
                             page.goAudit(request);
                         },
                         nullptr, text("wait_add"));
                 }
                 return rows;
             },
             0);
        break;
    }
    case ContactsNewController::groups: {
        const std::vector<GroupModel> groups = contacts.groupsModel();
        QLabel* count = label(QString::number(groups.size()), 12, kContactGreyText, nullptr);
        MExpansionTile* made = tile(
            QStringLiteral("groups"), text("group_chat"), count, contacts.expandGroups.value(),
            [groups] {
                QList<QWidget*> rows;
                for (const GroupModel& group : groups) {
                    const QString name = group.chatGroupName.value_or(group.defaultGroupName());
                    rows << new ContactRow(
                        group.groupAvatar.value_or(QString()), true, name, {}, false,
                        [group] {
                            framework::startTask(contactsController().gotoGroupChat(group),
                                                 QStringLiteral("group chat"));
                        },
                        nullptr);
                }
                return rows;
            },
            groups.empty() ? 0 : kSectionGap);
        made->setAttribute(Qt::WA_StyledBackground);
        made->setStyleSheet(QStringLiteral("#sectionTile1{background:#FAF8FF;}"));
        break;
    }
    case ContactsNewController::services: {
        const std::vector<ServiceModel> services = contacts.servicesModel();
        tile(QStringLiteral("br_contact_list_service"), text("service_number"), nullptr, contacts.expandServices.value(),
             [services] {
                 QList<QWidget*> rows;
                 for (const ServiceModel& service : services) {
                     rows << new ContactRow(service.serviceAvatar.value_or(QString()), false,
                                            service.serviceName.value_or(QString()), {}, false,
                                            [service] { contactsController().updateServiceInfo(service); },
                                            nullptr);
                 }
                 return rows;
             },
             services.empty() ? 0 : kSectionGap);
        break;
    }
    default: {
        const FriendList selected = contacts.selectedContact.value();
        GroupedItems<FriendList> grouped;
        for (const ContactLetterGroup& group : contacts.groupedContacts.value()) {
            grouped.append({group.letter, group.friends});
        }
        auto* list = new PCContactsGroupingView<FriendList>(
            grouped,
            [selected](QWidget* parent, const FriendList& member) -> QWidget* {
                const bool isSelected = selected.userUUid && selected.userUUid == member.userUUid;
                const QString closed =
                    member.isCancelAccount
                        ? QStringLiteral("（") + text("account_canceled") + QStringLiteral("）")
                        : QString();
                return new ContactRow(
                    member.avatar.value_or(QString()), false, member.showName(), {}, isSelected,
                    [member] {
                        ContactsNewController& page = contactsController();
                        FriendList record = member;
                        record.isFriend = 1;
                        page.selectedContact.setValue(record);
                        page.selectedNewFriend.setValue(FriendList{});
                        page.changeCurrentUserInfo(record);
                    },
                    parent, {}, closed);
            },
            QColor(Qt::white), this);
        list->setFitsContent(true);
        m_rows->addWidget(list);
        break;
    }
    }
}

// ---- The search results ----

SearchResultWidget::SearchResultWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactsSearchResults"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_search = &searchController();
    ContactsSearchController& search = *m_search;
    const auto again = [this](const auto&) { rebuild(); };
    search.resultList.listen(this, again);
    search.friendCount.listen(this, again);
    search.groupCount.listen(this, again);
    search.serviceCount.listen(this, again);
    search.messageResults.listen(this, again);
    rebuild();
}

QStringList SearchResultWidget::rowTexts() const {
    return textsOf(m_rows);
}

void SearchResultWidget::rebuild() {
    clearLayout(m_rows);
    if (!m_search) {
        return;
    }
    const ContactsSearchController& search = *m_search;
    const QList<MessageBodyPtr> results = search.resultList.value();
    const int total = int(results.size());
    const int friends = qBound(0, search.friendCount.value(), total);
    const int groups = qBound(0, search.groupCount.value(), total - friends);
    const int services = qBound(0, search.serviceCount.value(), total - friends - groups);
    const struct {
        QString title;
        int first;
        int count;
        int kind;
    } sections[] = {
        {text("my_friends"), 0, friends, 0},
        {text("my_group_chats"), friends, groups, 1},
        {text("my_service_accounts"), friends + groups, services, 2},
    };
    for (const auto& section : sections) {
        if (section.count == 0) {
            continue;
        }
        // The first header sits at the top, the others a small gap below the section before.
        if (m_rows->count() > 0) {
            m_rows->addSpacing(kSectionGap);
        }
        m_rows->addWidget(new SectionHeader(section.title, nullptr, false, true, {}, this));
        for (int i = section.first; i < section.first + section.count; ++i) {
            const MessageBodyPtr hit = results.at(i);
            if (!hit) {
                continue;
            }
            const QString name =
                hit->isContainRemarkName() ? *hit->remarkName : hit->nickName.value_or(QString());
            const int kind = section.kind;
            m_rows->addWidget(new ContactRow(
                hit->avatar.value_or(QString()), kind == 1, name, {}, false,
                [hit, kind] {
                    ContactsNewController& page = contactsController();
                    if (kind == 0) {
                        if (auto found = page.getFriend(hit->uuid)) {
                            page.changeCurrentUserInfo(*found);
                        }
                    } else if (kind == 1) {
                        ChatListEvent open;
                        open.type = ChatListEventType::goChatView;
                        open.messageBody = hit;
                        IMEventBus::instance().fire(std::move(open));
                        pcMainContactController().gotoChat();
                    } else {
                        for (const ServiceModel& service : page.servicesModel()) {
                            if (service.serviceUuid == hit->uuid) {
                                page.updateServiceInfo(service);
                                break;
                            }
                        }
                    }
                },
                this));
        }
    }
    const QList<SearchChatMessage> hits = search.messageResults.value();
    if (!hits.isEmpty()) {
        if (m_rows->count() > 0) {
            m_rows->addSpacing(kSectionGap);
        }
        m_rows->addWidget(new SectionHeader(text("message"), nullptr, false, true, {}, this));
        for (const SearchChatMessage& hit : hits) {
            m_rows->addWidget(messageWidget(hit, search.searchText.value(), {}, this));
        }
    }
    m_rows->addStretch(1);
}

// ---- The page ----

ContactsNewView::ContactsNewView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactsNewView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#contactsNewView{background:white;}"));
    ContactsNewController& contacts = contactsController();
    (void)searchController();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(10);
    QLabel* title = label(text("Address Book"), 18, kContactDarkText, this, 600);
    title->setObjectName(QStringLiteral("contactsTitle"));
    title->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title);
    auto* headRow = new QHBoxLayout;
    headRow->setContentsMargins(16, 0, 16, 4);
    headRow->setSpacing(10);
    m_head = new ContactsHead(this);
    headRow->addWidget(m_head, 1);
    auto* plus = new ContactGlyph(ContactGlyph::Kind::plus, 20, nullptr);
    m_addFriend = new ThrottleButton([this] { tapAddFriend(); }, plus, this);
    m_addFriend->setObjectName(QStringLiteral("contactsAddFriend"));
    m_addFriend->setFixedSize(34, 34);
    m_addFriend->setCursor(Qt::PointingHandCursor);
    m_addFriend->setStyleSheet(QStringLiteral("background:#F3F3F6;border-radius:8px;"));
    headRow->addWidget(m_addFriend);
    column->addLayout(headRow);

    m_results = new SearchResultWidget;
    m_resultScroll = scrollOf(m_results, this);
    column->addWidget(m_resultScroll, 1);
    auto* sections = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(0);
    for (int index = 0; index < 4; ++index) {
        m_sections[index] = new BuildContactsWidget(index, sections);
        sectionColumn->addWidget(m_sections[index]);
    }
    sectionColumn->addStretch(1);
    m_sectionScroll = scrollOf(sections, this);
    column->addWidget(m_sectionScroll, 1);

    showMode(contacts.isSearching.value());
    contacts.isSearching.listen(this, [this](bool searching) { showMode(searching); });
    connect(&contacts, &ContactsNewController::updateViews, this, [this, &contacts](const QString& id) {
        if (id == QLatin1String(ContactsNewController::kSearchBarUpdateId)) {
            showMode(contacts.isSearching.value());
        }
    });
}

QWidget* ContactsNewView::sectionsArea() const {
    return m_sectionScroll;
}

void ContactsNewView::showMode(bool searching) {
    m_addFriend->setVisible(!searching);
    m_resultScroll->setVisible(searching);
    m_sectionScroll->setVisible(!searching);
}

void ContactsNewView::tapAddFriend() {
    reportUsage(QStringLiteral("aay***002"));
    contactsController().addFriends([] {
        CommonDialogOptions options;
        options.isShowCancelBtn = false;
        ZavezozorCommonDialog::show(text("max_number_friends"), options);
    });
}

void ContactsNewView::tapBackground() {
    const qint64 now = uiTimers().nowMs();
    if (m_lastBackgroundTap != 0 && now - m_lastBackgroundTap < kThrottleMs) {
        return;
    }
    m_lastBackgroundTap = now;
    reportUsage(QStringLiteral("aay***001"));
    if (QWidget* focused = focusWidget(); focused && focused != this) {
        focused->clearFocus();
    }
    contactsController().isSearching.setValue(false);
    searchController().resultList.clear();
}

void ContactsNewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        tapBackground();
    }
    QWidget::mousePressEvent(event);
}

// ---- The desktop pane ----

QWidget* makeAddFriendSearchPanel(QWidget* parent) {
    return new AddChannelView(parent);
}
QWidget* makeContactDetailPanel(QWidget* parent) {
    return new PcContactsDetailsView(parent);
}
QWidget* makeAddFriendResultPanel(QWidget* parent) {
    return new PcAddChannelRightView(parent);
}
QWidget* makeVerifyFriendPanel(QWidget* parent) {
    return new PcVerifyFriendView(parent);
}

PcMainContactPage::PcMainContactPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcMainContactPage"));
    PcMainContactController& pane = pcMainContactController();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new QStackedWidget(this);
    m_left->setFixedWidth(400);
    m_contacts = new ContactsNewView(m_left);
    m_addFriendSearch = makeAddFriendSearchPanel(m_left);
    m_left->addWidget(m_contacts);
    m_left->addWidget(m_addFriendSearch);
    row->addWidget(m_left);
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background:#E8E8EC;"));
    row->addWidget(divider);
    m_right = new QStackedWidget(this);
    m_default = new PcRightDefaultView(m_right);
    m_default->setObjectName(QStringLiteral("PcRightDefaultView"));
    m_detail = makeContactDetailPanel(m_right);
    m_addFriendResult = makeAddFriendResultPanel(m_right);
    m_verify = makeVerifyFriendPanel(m_right);
    for (QWidget* panel : {m_default, m_detail, m_addFriendResult, m_verify}) {
        m_right->addWidget(panel);
    }
    row->addWidget(m_right, 1);
    const auto again = [this](bool) { showPanels(); };
    pane.showAddFriendList.listen(this, again);
    pane.showContactDetail.listen(this, again);
    pane.showAddFriendDetail.listen(this, again);
    pane.showVerifyFriend.listen(this, again);
    showPanels();
}

void PcMainContactPage::showPanels() {
    const PcMainContactController& pane = pcMainContactController();
    m_left->setCurrentWidget(pane.showAddFriendList.value() ? m_addFriendSearch
                                                            : static_cast<QWidget*>(m_contacts));
    // Stacked in this order, the later panel covers the earlier ones.
    QWidget* shown = m_default;
    if (pane.showAddFriendDetail.value() && !pane.showContactDetail.value()) {
        shown = m_addFriendResult;
    }
    if (pane.showContactDetail.value()) {
        shown = m_detail;
    }
    if (pane.showVerifyFriend.value()) {
        shown = m_verify;
    }
    m_right->setCurrentWidget(shown);
}

QString PcMainContactPage::leftShown() const {
    return m_left->currentWidget()->objectName();
}
QString PcMainContactPage::rightShown() const {
    return m_right->currentWidget()->objectName();
}

ContactPage::ContactPage(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ContactsNewView(this));
}

namespace {

class ContactsNewBinding final : public framework::Binding {
public:
    void dependencies() override {
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<ContactsNewController>()) {
            registry.lazyPut<ContactsNewController>([] { return std::make_unique<ContactsNewController>(); });
        }
    }
};

const bool kPaneRegistered =
    PageSources::registerPage(QStringLiteral("pcMainContactPage"),
                              {[] { return static_cast<QWidget*>(new PcMainContactPage); }, nullptr});
const bool kContactsNewViewTabRegistered = PageSources::registerPage(
    QStringLiteral("contactPage"), {[] { return static_cast<QWidget*>(new ContactPage); }, nullptr});
const bool kRouteRegistered = PageSources::registerPage(
    QStringLiteral("/contacts-new"),
    {[] { return static_cast<QWidget*>(new ContactsNewView); }, std::make_shared<ContactsNewBinding>()});

} // namespace

} // namespace app
