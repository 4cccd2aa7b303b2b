/*
 * Draws the friend-request page and turns a tap on a waiting row into the opening of its review.
 * The page listens to both groups and the keyword, and on a change discards its rows and builds
 * them again from the controller's current values. A row is a snapshot of one request; only its
 * shading follows the contacts controller while it exists. The search header makes sure a list
 * controller is registered, though the page gets its own by reference. A static registration ties
 * the route to the page's factory and to the binding that supplies its controllers.
 */
#include "app/contacts/new_friends_list_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/contact_glyph.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/new_friends_list_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr int kNewFriendAvatarSide = 44;

// The request states as the list reports them.
constexpr qint64 kWaiting = 1;
constexpr qint64 kAgreed = 2;

struct Badge {
    const char* key;
    QColor color;
};

// The key is looked up as translated text by the row. A missing status is read as 0 and, like all
// values but 1 and 2, gets the refused badge.
Badge badgeOf(const FriendList& request) {
    const qint64 status = request.status.value_or(0);
    if (status == kWaiting) {
        return {"wait_add", QColor(0xFF6715FF)};
    }
    if (status == kAgreed) {
        return {"agreed", QColor(0xFF34C759)};
    }
    return {"refused_label", QColor(0xFFFF3B30)};
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, QColor(0xFFF0F0F5));
    return line;
}

} // namespace

// The contacts controller may be null. The row then gets no shading, and the tap of a waiting
// request goes to the PC main contact controller instead.
ZavezozorBuildNewFriendsItemWidget::ZavezozorBuildNewFriendsItemWidget(ContactsNewController* contacts,
                                                                       const FriendList& request,
                                                                       const QString& keyword,
                                                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("newFriendRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);
    ImageLoadOptions round;
    // The avatar follows the screen adaptation's scale.
    const int side = int(std::lround(kNewFriendAvatarSide * kAdaptHeightScale));
    round.width = side;
    round.height = side;
    // Twice the side is far more than the half a circle needs: a side of 44 gives a radius of 88
    // where 22 would do. It therefore holds at whatever scale the side was rounded from.
    round.radius = side * 2;
    row->addWidget(new ImageLoad(request.avatar.value_or(QString()), round, content));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    // Every exact occurrence of the search text, case kept, in the accent colour.
    m_name = new LightText(request.nickName.value_or(QString()), keyword, {uiFont(15, 500), QColor(0xFF1C1C1E)},
                           {uiFont(15, 500), primaryColor()}, 1, TextOverflow::ellipsis, content);
    m_name->setObjectName(QStringLiteral("newFriendName"));
    lines->addWidget(m_name);
    auto* desc = makePlainLabel(request.desc, uiFont(12), QColor(0xFF8E8E93), Qt::AlignLeft, content);
    desc->setObjectName(QStringLiteral("newFriendDesc"));
    // With no minimum and an ignored size hint, a long verification text cannot widen the row and
    // push the badge out; it gets the width that is left.
    desc->setMinimumWidth(0);
    desc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(desc);
    row->addLayout(lines, 1);
    const Badge state = badgeOf(request);
    // The state's colour tints the badge; its text stays grey.
    m_badge = makePlainLabel(text(state.key), uiFont(12, 500), QColor(0xFF8E8E93), Qt::AlignCenter, content);
    m_badge->setObjectName(QStringLiteral("newFriendBadge"));
    QColor tint = state.color;
    // 0x24 is 36 of 255, about 14 percent opacity. Only the copy is thinned, so the border and
    // badgeColor keep the full colour.
    tint.setAlpha(0x24);
    // The selector matches by object name, so the name set above and the one in this string must
    // change together. The background is written with its alpha first, #246715ff for a waiting
    // request, and the border without alpha.
    m_badge->setStyleSheet(QStringLiteral("#newFriendBadge{color:#8E8E93;background:%1;border:1px solid %2;"
                                          "border-radius:10px;padding:2px 8px;}")
                               .arg(tint.name(QColor::HexArgb), state.color.name(QColor::HexRgb)));
    m_badgeColor = state.color;
    row->addWidget(m_badge);
    // Redrawn when the contacts page's chosen request changes: the chosen one is shaded.
    const qint64 ownId = request.id.value_or(-1);
    QPointer<QWidget> shaded(content);
    const auto shade = [shaded, ownId](const FriendList& chosen) {
        if (shaded) {
            fillBackground(shaded, chosen.id && *chosen.id == ownId ? QColor(0xFFF2EDFF) : QColor(Qt::white));
        }
    };
    if (contacts) {
        // The content widget is the listener's context, so the connection ends with the row.
        // Listening reports later changes only, hence the direct call that paints the present
        // choice.
        contacts->selectedNewFriend.listen(content, shade);
        shade(contacts->selectedNewFriend.value());
    }
    // An answered request has nothing to open: the content goes into the layout without a button
    // around it, and m_tap stays null.
    if (request.status.value_or(0) != kWaiting) {
        outer->addWidget(content);
        return;
    }
    QPointer<ContactsNewController> page(contacts);
    // A copy, because the tap comes long after the constructor's reference may have ended, and the
    // list it came from can be replaced meanwhile.
    const FriendList tapped = request;
    m_tap = new ThrottleButton(
        [page, tapped] {
            // Empty both when the row was built without a contacts controller and when that
            // controller has since been destroyed.
            if (page) {
                page->selectedNewFriend.setValue(tapped);
                // An empty record drops the chosen contact, so that a contact and a request are
                // not selected side by side. Both selections are set before the review opens.
                page->selectedContact.setValue(FriendList{});
                page->goAudit(tapped);
            } else {
                pcMainContactController().showVerifyFriendPage(tapped);
            }
        },
        content, this);
    outer->addWidget(m_tap);
}

ZavezozorSubNewFriendContactSearchHeadView::ZavezozorSubNewFriendContactSearchHeadView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("newFriendSearchHead"));
    // The page's searches: the header's own and the request list, registered here when the page has not.
    framework::Registry& registry = framework::Registry::instance();
    // May stay null: unlike the list controller below, the header's search is not created when it
    // is missing.
    m_search = registry.tryFind<NewFriendsSearchListController>();
    m_list = registry.tryFind<NewFriendsListController>();
    if (!m_list) {
        // The registry takes ownership, and this widget keeps only a weak pointer that turns null
        // if the controller is removed.
        m_list = &registry.put(std::make_unique<NewFriendsListController>());
    }
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 10, 16, 10);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("newFriendSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#newFriendSearchBox{background:#F3F3F6;border-radius:10px;}"));
    box->setFixedHeight(36);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new ContactGlyph(ContactGlyph::Kind::search, 14, box));
    row->addWidget(
        makePlainLabel(text("search"), uiFont(14), QColor(0xFF8E8E93), Qt::AlignLeft | Qt::AlignVCenter, box),
        1);
    m_field = new ThrottleButton(
        [] {
            // After the tap has finished, so that the page opens over a settled list.
            QTimer::singleShot(0, [] {
                // Looked up when the timer fires, not at the tap. The callback captures nothing,
                // so it does not depend on this header still existing.
                if (framework::Navigator* navigator = framework::Navigator::instance()) {
                    navigator->open(QStringLiteral("/add-channel"),
                                    QVariantMap{{QStringLiteral("type"), QStringLiteral("add_apply")}});
                }
            });
        },
        box, this);
    m_field->setObjectName(QStringLiteral("newFriendSearchField"));
    outer->addWidget(m_field);
}

NewFriendsSearchListController* ZavezozorSubNewFriendContactSearchHeadView::searchController() const {
    return m_search;
}

NewFriendsListController* ZavezozorSubNewFriendContactSearchHeadView::listController() const { return m_list; }

ZavezozorNewFriendsListView::ZavezozorNewFriendsListView(NewFriendsListController& controller,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("newFriendsListView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(text("new_friend"), this));
    page->addWidget(new PubnubNetStatusAniView(nullptr, this));
    page->addWidget(new ZavezozorSubNewFriendContactSearchHeadView(this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    fillBackground(m_content, Qt::white);
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(m_content);
    page->addWidget(scroll, 1);
    // Takes whatever arguments a listener is given, so one handler serves the request lists and
    // the text keyword alike.
    const auto again = [this](auto&&...) { rebuild(); };
    controller.recentRequests.listen(this, again);
    controller.olderRequests.listen(this, again);
    controller.keyword.listen(this, again);
    // The listeners report changes only, so the values already in the controller have to be drawn
    // here.
    rebuild();
}

void ZavezozorNewFriendsListView::rebuild() {
    // The old widgets leave with the layout, so the pointers and headings that describe them are
    // reset right after it and before the early returns. If the controller is gone, the page stays
    // blank.
    clearLayout(m_list);
    m_noResult = nullptr;
    m_rows.clear();
    m_headings.clear();
    if (!m_controller) {
        return;
    }
    const QList<FriendList> recent = m_controller->recentRequests.value();
    const QList<FriendList> older = m_controller->olderRequests.value();
    if (recent.isEmpty() && older.isEmpty()) {
        // One part of stretch above and two below place the text a third of the way down the free
        // space: of 300 spare pixels, 100 lie above it and 200 below.
        m_list->addStretch(1);
        m_noResult = makePlainLabel(text("no_search_result"), uiFont(14), QColor(0xFF8E8E93), Qt::AlignCenter,
                                    m_content);
        m_noResult->setObjectName(QStringLiteral("noSearchResult"));
        m_list->addWidget(m_noResult);
        m_list->addStretch(2);
        return;
    }
    // Looked up on every rebuild, so a contacts controller registered after the page opened is
    // picked up the next time the rows are built.
    auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>();
    const QString keyword = m_controller->keyword.value();
    // Fills the number into both headings. It is fixed text, not derived from kRecentDays, so a
    // change to that limit needs a change here too.
    const QStringList three{text("Three")};
    // Appends one heading and its rows to the layout, and records both in the members. Dividers go
    // in front of each row but the first, so three requests get two lines and none touches the
    // heading.
    const auto section = [&](const char* key, const QList<FriendList>& requests) {
        m_headings << framework::translateArgs(QString::fromLatin1(key), three);
        // The older requests' heading is in the secondary text colour.
        const QColor colour = qstrcmp(key, "XdayAgo") == 0 ? QColor(0xFF8E8E93) : QColor(0xFF1C1C1E);
        auto* heading = makePlainLabel(m_headings.last(), uiFont(13, 500), colour, Qt::AlignLeft, m_content);
        heading->setObjectName(QStringLiteral("newFriendHeading"));
        heading->setContentsMargins(20, 14, 20, 6);
        m_list->addWidget(heading);
        for (qsizetype index = 0; index < requests.size(); ++index) {
            if (index > 0) {
                m_list->addWidget(divider(m_content));
            }
            m_rows << new ZavezozorBuildNewFriendsItemWidget(contacts, requests.at(index), keyword,
                                                             m_content);
            m_list->addWidget(m_rows.last());
        }
    };
    // A group without requests gets no heading either. At least one of the two is filled at this
    // point, as the case with neither has returned above.
    if (!recent.isEmpty()) {
        section("nearXDay", recent);
    }
    if (!older.isEmpty()) {
        section("XdayAgo", older);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading over
    // the page.
    m_list->addStretch(1);
}

namespace {

// The constant exists for its initializer, which registers the page when the program's statics are
// set up, before a route can be opened.
const bool kNewFriendsListViewRegistered = PageSources::registerPage(
    QStringLiteral("/new_friends_list"),
    {[]() -> QWidget* {
         framework::Registry& registry = framework::Registry::instance();
         auto* list = registry.tryFind<NewFriendsListController>();
         // The header's search is looked up with it; the page itself reads the list.
         (void)registry.tryFind<NewFriendsSearchListController>();
         // Without a list controller the route gives an empty widget, since the view needs a
         // controller to refer to.
         return list ? static_cast<QWidget*>(new ZavezozorNewFriendsListView(*list)) : new QWidget;
     },
     std::make_shared<NewFriendsListBinding>()});

} // namespace

} // namespace app
