#include "app/contacts/add_channel_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/keyword_highlight.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

namespace {

// Back to the contact list with nothing found.
void leave(AddChannelController& controller) {
    pcMainContactController().showLeftContact();
    controller.candidate.setValue(FriendList{});
    controller.found.setValue(false);
}

} // namespace

AddChannelView::AddChannelView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&addChannelController()) {
    setObjectName(QStringLiteral("AddChannelView"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_header = new QWidget(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* box = new QWidget(m_header);
    box->setObjectName(QStringLiteral("addFriendSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#addFriendSearchBox{background:#F3F3F6;border-radius:8px;}"));
    box->setFixedHeight(34);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 6, 0);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("addFriendSearchField"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(13));
    m_field->setPlaceholderText(text("search"));
    m_field->setStyleSheet(QStringLiteral("background:transparent;"));
    bindTextInput(m_field, m_controller->searchController);
    m_controller->searchFocus = m_field;
    addFriendSearchFocus(m_field);
    boxRow->addWidget(m_field, 1);
    QPointer<AddChannelController> controller = m_controller;
    m_clear = new ThrottleButton(
        [controller] {
            if (controller) {
                reportUsage(QStringLiteral("abq***002"));
                controller->searchController.setValue(QString());
                controller->requestText.setValue(QString());
            }
        },
        makePlainLabel(QStringLiteral("✕"), uiFont(12), QColor(0xFF8E8E93), Qt::AlignCenter, nullptr), box);
    m_clear->setObjectName(QStringLiteral("addFriendSearchClear"));
    boxRow->addWidget(m_clear);
    row->addWidget(box, 1);
    m_cancel = new ThrottleButton(
        [controller] {
            if (controller) {
                reportUsage(QStringLiteral("abq***005"));
                leave(*controller);
                controller->searched.setValue(false);
                controller->searchController.setValue(QString());
                controller->requestText.setValue(QString());
            }
        },
        makePlainLabel(text("cancel"), uiFont(13), QColor(0xFF3A7BFF), Qt::AlignCenter, nullptr), m_header);
    m_cancel->setObjectName(QStringLiteral("addFriendSearchCancel"));
    row->addWidget(m_cancel);
    column->addWidget(m_header);

    m_result = new QVBoxLayout;
    m_result->setSpacing(0);
    column->addLayout(m_result, 1);

    const auto again = [this](auto&&...) { showResult(); };
    m_controller->showSearchBar.listen(this, again);
    m_controller->searchEmpty.listen(this, again);
    m_controller->found.listen(this, again);
    m_controller->searched.listen(this, again);
    m_controller->candidate.listen(this, again);
    m_controller->requestText.listen(this, again);
    showResult();
}

void AddChannelView::showResult() {
    clearLayout(m_result);
    m_row = nullptr;
    m_name = nullptr;
    m_empty = nullptr;
    if (!m_controller) {
        return;
    }
    m_header->setVisible(m_controller->showSearchBar.value());
    m_clear->setVisible(!m_controller->searchEmpty.value());
    if (m_controller->found.value()) {
        const FriendList shown = m_controller->candidate.value();
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        ImageLoadOptions round;
        round.width = 45;
        round.height = 45;
        round.radius = 88;
        line->addWidget(new ImageLoad(shown.avatar.value_or(QString()), round, content));
        const QString name = shown.friendRemark && !shown.friendRemark->isEmpty() ? *shown.friendRemark
                                                                                 : shown.nickName.value_or(QString());
        m_name = new QLabel(highlightedName(name, m_controller->requestText.value()), content);
        m_name->setObjectName(QStringLiteral("addFriendResultName"));
        m_name->setTextFormat(Qt::RichText);
        m_name->setFont(uiFont(14));
        line->addWidget(m_name, 1);
        QPointer<AddChannelController> controller = m_controller;
        m_row = new ThrottleButton(
            [controller] {
                if (controller) {
                    reportUsage(QStringLiteral("abq***001"));
                    pcMainContactController().showAddFriendPage(controller->candidate.value());
                }
            },
            content, this);
        m_row->setObjectName(QStringLiteral("addFriendResultRow"));
        m_result->addWidget(m_row);
        m_result->addStretch(1);
    } else if (m_controller->searched.value()) {
        m_result->addStretch(1);
        m_empty = new NoDataView(false, this);
        m_result->addWidget(m_empty);
        m_result->addStretch(1);
    } else {
        m_result->addStretch(1);
    }
}

} // namespace app
