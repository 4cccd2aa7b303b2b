#pragma once

#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/ui_kit/focus_node.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace app {

// The search box above the group and service-number lists: its field is the group list's search (registered
// here when the page has not), with a focus node of its own.
class ZavezozorSubGroupContactSearchHeadView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorSubGroupContactSearchHeadView(QWidget* parent = nullptr);

    [[nodiscard]] ContactGroupChatSearchListController* controller() const { return m_controller; }
    [[nodiscard]] FocusNode& focusNode() const { return *m_focus; }
    [[nodiscard]] QLineEdit* field() const { return m_field; }

private:
    QPointer<ContactGroupChatSearchListController> m_controller;
    std::unique_ptr<FocusNode> m_focus = std::make_unique<FocusNode>();
    QLineEdit* m_field = nullptr;
};

} // namespace app
