/*
 * Builds a rounded search box from a glyph and a frameless line edit, and ties that edit to the
 * search text of the group list's controller. The controller is looked up in the registry first
 * and created there when absent, so the typed text lives in the controller rather than in this
 * widget. Nothing is filtered here.
 */
#include "app/groups/sub_group_search_head.h"

#include "app/contacts/contact_glyph.h"
#include "app/core/translation_service.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace app {

ZavezozorSubGroupContactSearchHeadView::ZavezozorSubGroupContactSearchHeadView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupChatSearchHead"));
    framework::Registry& registry = framework::Registry::instance();
    m_controller = registry.tryFind<ContactGroupChatSearchListController>();
    if (!m_controller) {
        // put() gives the registry the controller and returns a reference to it; m_controller
        // borrows it through a QPointer, which turns null once the controller is destroyed.
        m_controller = &registry.put(std::make_unique<ContactGroupChatSearchListController>());
    }
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 10, 16, 10);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("groupChatSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#groupChatSearchBox{background:#F3F3F6;border-radius:10px;}"));
    box->setFixedHeight(36);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new ContactGlyph(ContactGlyph::Kind::search, 14, box));
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("groupChatSearchField"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(14));
    m_field->setPlaceholderText(text("search"));
    m_field->setStyleSheet(QStringLiteral("background:transparent;"));
    row->addWidget(m_field, 1);
    outer->addWidget(box);
    if (m_controller) {
        bindTextInput(m_field, m_controller->searchController);
    }
}

} // namespace app
