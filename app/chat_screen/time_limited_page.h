#pragma once

#include "framework/navigator.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class TimeLimitedMessageController;
class ZavezozorCommonSingleChooseItem;
class CommonSettingsItem;

// Provides the page's controller lazily, made when the page first asks for it.
class TimeLimitedMessageBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The page of "/time_limited": the retention period of a conversation's messages and, for a group's owner
// opened from the group's settings, who else may change it. Everything is read from and sent through the
// registered TimeLimitedMessageController.
class ZavezozorTimeLimitedMessageView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorTimeLimitedMessageView(QWidget* parent = nullptr);

    [[nodiscard]] QList<ZavezozorCommonSingleChooseItem*> optionRows() const { return m_options; }
    [[nodiscard]] QWidget* permissionSection() const { return m_permissions; }
    [[nodiscard]] CommonSettingsItem* managerRow() const { return m_manager; }
    [[nodiscard]] CommonSettingsItem* memberRow() const { return m_member; }
    [[nodiscard]] QLabel* relationLine() const { return m_relation; }

private:
    void buildOptions();
    void buildPermissions();

    QPointer<TimeLimitedMessageController> m_controller;
    QLabel* m_relation = nullptr;
    QWidget* m_optionBox = nullptr;
    QVBoxLayout* m_optionLayout = nullptr;
    QList<ZavezozorCommonSingleChooseItem*> m_options;
    QWidget* m_permissions = nullptr;
    QWidget* m_permissionBox = nullptr;
    CommonSettingsItem* m_manager = nullptr;
    CommonSettingsItem* m_member = nullptr;
};

} // namespace app
