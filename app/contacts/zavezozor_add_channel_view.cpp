/*
 * Draws the add-friend page: a search field on top and below it a single result cell, a list of
 * friend requests, or a no-result text. Edits in the field start the controller's search; its
 * observable values call rebuild, which throws the list away and makes it anew from the
 * controller's state, so this page does not update a row in place. Taps on a result cell go back
 * to the controller, with a dialog as the question before a follow. At load time the page and its
 * argument parser are registered for the route.
 */
#include "app/contacts/zavezozor_add_channel_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/contact_glyph.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/keyword_highlight.h"
#include "app/contacts/new_friends_list_view.h"
#include "app/contacts/zavezozor_add_channel_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app {

// ---- The result cell ----

namespace {

constexpr QRgb kCellGround = 0xFFF7F7FC;
constexpr QRgb kCellName = 0xFF333333;
constexpr QRgb kCellKeyword = 0xFFA57BFF;
constexpr QRgb kCellAccent = 0xFF6715FF;
constexpr QRgb kPaleLilac = 0xFFEFE8FF;
constexpr QRgb kLightGrey = 0xFFB0B0B8;

int rounded(qreal size) {
    return qRound(size);
}

} // namespace

// The label is a translation key, not the shown text. Only isFriend equal to 1 gives the pale
// look, so a missing value falls to the accent one: type 1 with isFriend 1 gives "attentioned",
// type 1 without it "attention", and a person "add_tip" or "add".
ZavezozorAddChannelListCell::ButtonLook ZavezozorAddChannelListCell::buttonLook(const FriendList& record) {
    const bool service = record.type.value_or(0) == 1;
    if (record.isFriend == 1) {
        return {service ? "attentioned" : "add_tip", kPaleLilac, kLightGrey};
    }
    return {service ? "attention" : "add", kCellAccent, 0xFFFFFFFF};
}

ZavezozorAddChannelListCell::ZavezozorAddChannelListCell(FriendList record, ZavezozorAddChannelController& controller,
                                                         QString searchText, QWidget* parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_controller(&controller) {
    setObjectName(QStringLiteral("addChannelResultRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, 0, kInset);
    outer->setSpacing(0);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addChannelCellGround"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#addChannelCellGround{background:%1;}")
                               .arg(QColor(kCellGround).name()));
    content->setFixedHeight(rounded(kHeight));
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(kInset, 0, kButtonRightInset, 0);
    line->setSpacing(12);
    ImageLoadOptions round;
    round.width = rounded(kAvatar);
    round.height = rounded(kAvatar);
    round.radius = 88;
    line->addWidget(new ImageLoad(m_record.avatar.value_or(QString()), round, content));
    m_name = new LightText(m_record.showName(), searchText, TextStyle{uiFont(15, 700), QColor(kCellName)},
                           TextStyle{uiFont(15, 700), QColor(kCellKeyword)}, 1, TextOverflow::ellipsis, content);
    m_name->setObjectName(QStringLiteral("addChannelResultName"));
    line->addWidget(m_name, 1);
    const ButtonLook look = buttonLook(m_record);
    auto* label = makePlainLabel(text(look.label), uiFont(10, 500), QColor(look.text), Qt::AlignCenter, nullptr);
    label->setObjectName(QStringLiteral("addChannelCellButtonText"));
    auto* button = new ThrottleButton([this] { tap(); }, label, content);
    button->setObjectName(QStringLiteral("addChannelCellButton"));
    button->setAttribute(Qt::WA_StyledBackground);
    // A radius beyond half the height draws as the full pill, as the style sheets need it said.
    button->setStyleSheet(QStringLiteral("#addChannelCellButton{background:%1;border-radius:%2px;}")
                              .arg(QColor(look.background).name())
                              .arg(std::min(kButtonRadius, kButtonHeight / 2)));
    button->setFixedSize(rounded(kButtonWidth), kButtonHeight);
    m_button = button;
    line->addWidget(button);
    // The whole row is a button as well, with the same handler as the small one, so a tap beside
    // the button does the same.
    auto* row = new ThrottleButton([this] { tap(); }, content, this);
    outer->addWidget(row);
}

// Finds the label by the object name set in the constructor; the two names have to stay the same.
// Gives an empty text when there is no button or label.
QString ZavezozorAddChannelListCell::buttonText() const {
    auto* label = m_button ? m_button->findChild<QLabel*>(QStringLiteral("addChannelCellButtonText")) : nullptr;
    return label ? label->text() : QString();
}

void ZavezozorAddChannelListCell::tap() {
    if (!m_controller) {
        return;
    }
    // The question is only handed over here: cellClick calls it for a service account not yet
    // followed and ignores it otherwise. The dialog gets the follow as its onSure action.
    m_controller->cellClick(m_record, [](const QString& question, std::function<void()> follow) {
        CommonDialogOptions options;
        options.onSure = std::move(follow);
        ZavezozorCommonDialog::show(question, std::move(options));
    });
}

// ---- The page ----

ZavezozorAddChannelView::ZavezozorAddChannelView(ZavezozorAddChannelController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("zavezozorAddChannelView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 12, 12, 12);
    top->setSpacing(10);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("addChannelSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#addChannelSearchBox{background:#F3F3F6;border-radius:18px;}"));
    box->setFixedHeight(36);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 12, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new ContactGlyph(ContactGlyph::Kind::search, 14, box));
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("addChannelSearchField"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(14));
    m_field->setStyleSheet(QStringLiteral("background:transparent;"));
    m_field->setPlaceholderText(text("search_add"));
    bindTextInput(m_field, controller.searchController);
    controller.searchFocus->bind(m_field);
    QPointer<ZavezozorAddChannelController> owner = m_controller;
    // textEdited reports the user's edits only; a setText from code does not start a search, as it
    // would with textChanged.
    connect(m_field, &QLineEdit::textEdited, this, [owner](const QString& typed) {
        if (owner) {
            framework::startTask(owner->searchValueChanged(typed),
                                 QStringLiteral("ZavezozorAddChannelController.searchValueChanged"));
        }
    });
    boxRow->addWidget(m_field, 1);
    top->addWidget(box, 1);
    m_cancel = new ThrottleButton(
        [] {
            reportUsage(QStringLiteral("abu***002"));
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->back();
            }
        },
        makePlainLabel(text("cancel"), uiFont(14), QColor(0xFF6715FF), Qt::AlignCenter, nullptr), this);
    m_cancel->setObjectName(QStringLiteral("addChannelCancel"));
    top->addWidget(m_cancel);
    page->addLayout(top);
    page->addWidget(new PubnubNetStatusAniView(nullptr, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the size of the viewport, which the stretches in rebuild need to
    // place their widgets.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    fillBackground(m_content, Qt::white);
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(m_content);
    page->addWidget(m_scroll, 1);
    // The keyboard goes away once per drag of the list.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Reacts to a drag of the scroll bar's slider; wheel scrolling does not emit this signal. The
    // flag is put back on release, so the next drag clears the focus again.
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        if (m_controller && !m_controller->keyboardHidden) {
            m_field->clearFocus();
            m_controller->keyboardHidden = true;
        }
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
        if (m_controller) {
            m_controller->keyboardHidden = false;
        }
    });

    // Takes any arguments, so one lambda serves values of different types. A reply that changes
    // two of them can rebuild twice, and the last run settles the picture. keyword is not listened
    // to: the highlighted text changes when one of these values does.
    const auto again = [this](auto&&...) { rebuild(); };
    controller.refreshCount.listen(this, again);
    controller.candidate.listen(this, again);
    controller.requests.listen(this, again);
    controller.noResult.listen(this, again);
    // A record passed with the route may already be in the candidate before the page listens, so
    // the first drawing is asked for directly.
    rebuild();
    // Waits for the event loop, so the focus is set after the page was put together and not from
    // inside its constructor. The field as context cancels the call if it is deleted first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void ZavezozorAddChannelView::rebuild() {
    clearLayout(m_list);
    // These refer to widgets of the layout just cleared, so they have to be reset before the early
    // returns below.
    m_noResult = nullptr;
    m_rows.clear();
    if (!m_controller) {
        return;
    }
    const int count = m_controller->getFriendLength();
    if (count == 0) {
        // Zero rows has two meanings: noResult tells a search that found nothing from one not yet
        // made or answered, which leaves the list blank.
        if (m_controller->noResult.value()) {
            // One part of the free height goes above the text and two below: of 300 free pixels,
            // 100 and 200.
            m_list->addStretch(1);
            m_noResult = makePlainLabel(text("no_search_result"), uiFont(14), QColor(0xFF8E8E93),
                                        Qt::AlignCenter, m_content);
            m_noResult->setObjectName(QStringLiteral("noSearchResult"));
            m_list->addWidget(m_noResult);
            m_list->addStretch(2);
        } else {
            m_list->addStretch(1);
        }
        return;
    }
    if (m_controller->isRequestMode()) {
        auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>();
        const QList<FriendList> requests = m_controller->requests.value();
        for (const FriendList& request : requests) {
            auto* row = new ZavezozorBuildNewFriendsItemWidget(contacts, request,
                                                               m_controller->keyword.value(), m_content);
            m_rows << row;
            m_list->addWidget(row);
        }
    } else {
        m_rows << new ZavezozorAddChannelListCell(m_controller->candidate.value(), *m_controller,
                                                  m_controller->keyword.value(), m_content);
        m_list->addWidget(m_rows.last());
    }
    m_list->addStretch(1);
}

// Gets the presses that no child widget has taken; a press beside the field ends its editing.
void ZavezozorAddChannelView::mousePressEvent(QMouseEvent* event) {
    m_field->clearFocus();
    QWidget::mousePressEvent(event);
}

namespace {

// Development runs: {"type": "add_apply"} opens the request search, a contact record shows that account.
OpenArguments addChannelArguments(const QString& json) {
    OpenArguments opened;
    // With exceptions off, broken input gives a discarded value; it is no object, so the page
    // opens without arguments.
    const auto document = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (!document.is_object()) {
        return opened;
    }
    if (document.contains("type") && document["type"].is_string()) {
        opened.arguments = QVariantMap{
            {QStringLiteral("type"), QString::fromStdString(document["type"].get<std::string>())}};
    } else {
        // Stored as a FriendList, which is the type onInit tests for first. A "type" that is a
        // number lands here too, so {"type": 1, "randomNo": "55"} is read as a record and not as a
        // mode.
        opened.arguments = QVariant::fromValue(FriendList::fromJson(document));
    }
    return opened;
}

// A constant only so that its initialiser runs at load time; the registration is the side effect
// that counts.
const bool kZavezozorAddChannelViewRegistered = [] {
    registerOpenArgument(QStringLiteral("/add-channel"), addChannelArguments);
    return PageSources::registerPage(
        QStringLiteral("/add-channel"),
        {[]() -> QWidget* {
             auto* controller = framework::Registry::instance().tryFind<ZavezozorAddChannelController>();
             return controller ? static_cast<QWidget*>(new ZavezozorAddChannelView(*controller))
                               : new QWidget;
         },
         std::make_shared<ZavezozorAddChannelBinding>()});
}();

} // namespace

} // namespace app
