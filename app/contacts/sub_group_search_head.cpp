/*
 * Builds a search head that shares the search controller already in the registry or, when none is
 * found, puts a new one there, which the registry then owns.
 */
#include "app/contacts/sub_group_search_head.h"

#include "app/groups/contact_group_chat_search_list_controller.h"
#include "framework/registry.h"

namespace app {

ZavezozorSubGroupContactSearchHeadView::ZavezozorSubGroupContactSearchHeadView(QWidget* parent)
    : QWidget(parent) {
    framework::Registry& registry = framework::Registry::instance();
    m_controller = registry.tryFind<ContactGroupChatSearchListController>();
    if (!m_controller) {
        m_controller = &registry.put(std::make_unique<ContactGroupChatSearchListController>());
    }
}

} // namespace app
