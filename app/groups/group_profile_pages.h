#pragma once

#include <QPointer>
#include <QWidget>

namespace app {

class ActionButton;
class GroupModifyDescriptionController;
class GroupModifyNameController;
class InputBoxWidget;

// The group rename page of "/group-chat-manager-name": "ok" over the labelled name box. A user who may not
// rename the group gets the only-owner notice from "ok".
class ZavezozorGroupChatModifyName final : public QWidget {
    Q_OBJECT
public:
    // The registered controller of the route.
    explicit ZavezozorGroupChatModifyName(QWidget* parent = nullptr);
    explicit ZavezozorGroupChatModifyName(GroupModifyNameController& controller, QWidget* parent = nullptr);

    [[nodiscard]] ActionButton* okButton() const { return m_ok; }
    [[nodiscard]] InputBoxWidget* inputBox() const { return m_box; }
    void ok();

private:
    void build();

    QPointer<GroupModifyNameController> m_controller;
    ActionButton* m_ok = nullptr;
    InputBoxWidget* m_box = nullptr;
};

// The group description page of "/group-chat-manager-description": "ok" over the labelled box.
class ZavezozorGroupChatModifyDescription final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorGroupChatModifyDescription(QWidget* parent = nullptr);
    explicit ZavezozorGroupChatModifyDescription(GroupModifyDescriptionController& controller,
                                                 QWidget* parent = nullptr);

    [[nodiscard]] ActionButton* okButton() const { return m_ok; }
    [[nodiscard]] InputBoxWidget* inputBox() const { return m_box; }
    void ok();

private:
    void build();

    QPointer<GroupModifyDescriptionController> m_controller;
    ActionButton* m_ok = nullptr;
    InputBoxWidget* m_box = nullptr;
};

} // namespace app
