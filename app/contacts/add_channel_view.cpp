/*
 * Draws the add-friend search column from the shared controller's state and passes the user's
 * presses back to it. The constructor builds the fixed top bar once and listens to six controller
 * values; a change in one of them calls showResult, which rebuilds the area below as a result row,
 * an empty state or blank space. Presses on empty ground reach mousePressEvent and leave the
 * search through tapBlank. The buttons and the rim of the search box keep their presses to
 * themselves.
 */
#include "app/contacts/add_channel_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// These are opaque ARGB values; QColor::name() writes them into the style sheets without the
// alpha, so 0xFFF3F3F6 becomes "#f3f3f6".
constexpr QRgb kSearchBoxGround = 0xFFF3F3F6;
constexpr QRgb kFieldText = 0xFF1A1A1A;
constexpr QRgb kCancelGrey = 0xFF8E8E93;
constexpr QRgb kRowGround = 0xFFF7F7FC;

// Back to the contact list with nothing found.
void leave(AddChannelController& controller) {
    pcMainContactController().showLeftContact();
    controller.candidate.setValue(FriendList{});
    controller.found.setValue(false);
}

} // namespace

// With no screen scaling, a 900-high window gives 450 - 220 = 230. A 400-high one would give -20,
// and the max turns that into 0, as a fixed height can't be negative.
int AddChannelView::emptyStateTop(int windowHeight) {
    return std::max(0, qRound(windowHeight / 2.0 - adaptHeight(kEmptyStateRise)));
}

AddChannelView::AddChannelView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&addChannelController()) {
    setObjectName(QStringLiteral("AddChannelView"));
    fillBackground(this, Qt::white);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    // The button callbacks capture this QPointer by value and test it, because the registry owns
    // the controller and may drop it while the view still exists.
    QPointer<AddChannelController> controller = m_controller;
    // Presses that no control takes reach the view: they are the taps beside the controls.
    auto* pane = new QWidget(this);
    whole->addWidget(pane);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(pane);
    m_header->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 0, kCancelRightInset, 0);
    row->setSpacing(16);
    auto* box = new QWidget(m_header);
    box->setObjectName(QStringLiteral("addFriendSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#addFriendSearchBox{background:%1;border-radius:18px;}").arg(QColor(kSearchBoxGround).name()));
    box->setFixedHeight(36);
    // The box is the field's own: a press on its rim focuses the field, never counts as beside the controls.
    box->installEventFilter(this);
    m_box = box;
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 10, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(16, 16), std::nullopt, box));
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("addFriendSearchField"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(16));
    m_field->setPlaceholderText(text("search"));
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;color:%1;}").arg(QColor(kFieldText).name()));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(kCancelGrey));
    m_field->setPalette(palette);
    bindTextInput(m_field, m_controller->searchController);
    m_controller->searchFocus = m_field;
    // Binds the shared focus node to this field, so hasFocus reports this panel's box from now on.
    addFriendSearchFocus(m_field);
    boxRow->addWidget(m_field, 1);
    m_clear = new CommonDeleteWidget(
        [controller] {
            if (controller) {
                reportUsage(QStringLiteral("abq***002"));
                controller->requestText.setValue(QString());
                controller->searchController.setValue(QString());
            }
        },
        box);
    m_clear->setObjectName(QStringLiteral("addFriendSearchClear"));
    boxRow->addWidget(m_clear);
    row->addWidget(box, 1);
    m_cancel = new ThrottleButton(
        [controller] {
            if (controller) {
                reportUsage(QStringLiteral("abq***005"));
                leave(*controller);
                // Setting searched to false matters here: with found false and searched still
                // true, showResult would pick the empty state. Emptying the search text at the end
                // also makes a late reply to the old text fail the controller's comparison.
                controller->searched.setValue(false);
                controller->requestText.setValue(QString());
                controller->searchController.setValue(QString());
            }
        },
        makePlainLabel(text("cancel"), uiFont(16), QColor(kCancelGrey), Qt::AlignCenter, nullptr), m_header);
    m_cancel->setObjectName(QStringLiteral("addFriendSearchCancel"));
    row->addWidget(m_cancel);
    column->addWidget(m_header);

    m_result = new QVBoxLayout;
    m_result->setContentsMargins(16, 0, 16, 16);
    m_result->setSpacing(0);
    column->addLayout(m_result, 1);

    // The listened values carry bool, FriendList and QString, so the lambda takes whatever
    // arguments come and ignores them; showResult reads the current state from the controller
    // instead.
    const auto again = [this](auto&&...) { showResult(); };
    m_controller->showSearchBar.listen(this, again);
    m_controller->searchEmpty.listen(this, again);
    m_controller->found.listen(this, again);
    m_controller->searched.listen(this, again);
    m_controller->candidate.listen(this, again);
    m_controller->requestText.listen(this, again);
    // The controller may have been registered earlier and already hold a result, so the first
    // drawing can't wait for a change.
    showResult();
}

// Rebuilds the whole result area each time. The member pointers are nulled right after the layout
// is cleared, so that the accessors and placeEmptyState don't reach widgets of the previous build.
// They are filled again only in the branch that is taken: found wins over searched, and with
// neither set the area stays blank.
void AddChannelView::showResult() {
    clearLayout(m_result);
    m_row = nullptr;
    m_name = nullptr;
    m_empty = nullptr;
    m_emptyTop = nullptr;
    if (!m_controller) {
        return;
    }
    // The bar is hidden when the controller started with a record from the route, as there is
    // nothing to search for then.
    m_header->setVisible(m_controller->showSearchBar.value());
    m_clear->setVisible(!m_controller->searchEmpty.value());
    if (m_controller->found.value()) {
        const FriendList shown = m_controller->candidate.value();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("addFriendResultGround"));
        content->setAttribute(Qt::WA_StyledBackground);
        content->setStyleSheet(QStringLiteral("#addFriendResultGround{background:%1;border-radius:%2px;}")
                                   .arg(QColor(kRowGround).name())
                                   .arg(kRowRadius));
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        ImageLoadOptions round;
        round.width = kAvatarSide;
        round.height = kAvatarSide;
        round.radius = 88;
        line->addWidget(new ImageLoad(shown.avatar.value_or(QString()), round, content));
        // A remark that is set but empty counts as none, so the nickname is shown; with neither,
        // the name is empty.
        const QString name = shown.friendRemark && !shown.friendRemark->isEmpty() ? *shown.friendRemark
                                                                                 : shown.nickName.value_or(QString());
        m_name = new LightText(name, m_controller->requestText.value(), TextStyle{uiFont(16), Qt::black},
                               TextStyle{uiFont(16, 700), primaryColor()}, 1, TextOverflow::ellipsis, content);
        m_name->setObjectName(QStringLiteral("addFriendResultName"));
        line->addWidget(m_name, 1);
        QPointer<AddChannelController> controller = m_controller;
        m_row = new ThrottleButton(
            [controller] {
                if (controller) {
                    reportUsage(QStringLiteral("abq***001"));
                    // The candidate is read at the press, not when the row was built, so the page
                    // opens with the controller's current record.
                    pcMainContactController().showAddFriendPage(controller->candidate.value());
                }
            },
            content, this);
        m_row->setObjectName(QStringLiteral("addFriendResultRow"));
        m_result->addWidget(m_row);
        m_result->addStretch(1);
    } else if (m_controller->searched.value()) {
        m_emptyTop = new QWidget(this);
        // The spacer and the picture let the mouse through, so a press on them still counts as a
        // press beside the controls.
        m_emptyTop->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_result->addWidget(m_emptyTop);
        m_empty = new NoDataView(false, this);
        m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_result->addWidget(m_empty, 0, Qt::AlignHCenter);
        m_result->addStretch(1);
        placeEmptyState();
    } else {
        m_result->addStretch(1);
    }
}

void AddChannelView::placeEmptyState() {
    if (m_emptyTop) {
        // Measured against the whole window, since the column's own height leaves out whatever
        // lies above or below it. The view's own height is only a fallback.
        const QWidget* shown = window();
        m_emptyTop->setFixedHeight(emptyStateTop(shown ? shown->height() : height()));
    }
}

bool AddChannelView::eventFilter(QObject* watched, QEvent* event) {
    // Only presses on the box itself come here; its children handle their own. Returning true
    // stops the press from climbing to mousePressEvent, which would leave the search.
    if (watched == m_box && event->type() == QEvent::MouseButtonPress) {
        m_field->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddChannelView::tapBlank() {
    const qint64 now = uiTimers().nowMs();
    // Zero means no tap has counted yet. With a 300 ms interval and a counted tap at 1000, one at
    // 1200 is dropped and one at 1300 counts. A dropped tap doesn't move the stored time, so
    // steady tapping can't block the way back for good.
    if (m_lastBlankTap != 0 && now - m_lastBlankTap < kThrottleInterval.count()) {
        return;
    }
    m_lastBlankTap = now;
    if (m_controller) {
        reportUsage(QStringLiteral("abq***003"));
        leave(*m_controller);
    }
}

void AddChannelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        tapBlank();
    }
    QWidget::mousePressEvent(event);
}

// The spacer's height is fixed, so it has to be worked out again when the view changes size.
void AddChannelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeEmptyState();
}

} // namespace app
