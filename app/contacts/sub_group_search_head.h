#pragma once

#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/ui_kit/focus_node.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace app {

// The search head above the group and service-account sub-lists of the group list page: it works on that
// page's search controller (registered here when the page has not) with a focus node of its own. Its field
// and look come with the group list page.
class ZavezozorSubGroupContactSearchHeadView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorSubGroupContactSearchHeadView(QWidget* parent = nullptr);

    [[nodiscard]] ContactGroupChatSearchListController* controller() const { return m_controller; }
    [[nodiscard]] FocusNode& focusNode() const { return *m_focus; }

private:
    QPointer<ContactGroupChatSearchListController> m_controller;
    std::unique_ptr<FocusNode> m_focus = std::make_unique<FocusNode>();
};

} // namespace app
