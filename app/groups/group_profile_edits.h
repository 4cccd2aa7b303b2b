#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace app {

// The text a group's edit page saved before it closed, kept by the page's route name until the page that
// opened it takes it. A page closed with the back arrow leaves none.
class GroupEditResults final {
public:
    static void set(const QString& route, const QString& text);
    [[nodiscard]] static std::optional<QString> take(const QString& route);
    static void clear(const QString& route);
};

// The group rename page's controller ("/group-chat-manager-name"): the name field over the group record of
// the route. The name is sent as typed; an empty one is never sent.
class GroupModifyNameController final : public BaseController {
    Q_OBJECT
public:
    static constexpr char kRoute[] = "/group-chat-manager-name";

    GroupModifyNameController() = default;
    explicit GroupModifyNameController(RepositoryImpl& repository);

    TextInput textController{QString()};
    framework::Rx<bool> hasText{false};
    framework::Rx<bool> canSubmit{false};
    QString userId;
    std::optional<GroupModel> groupModel;

    // Where the record comes from when not from the route (tests); how the page closes with its text when
    // not through the navigator.
    std::function<QVariant()> routeArgument;
    std::function<void(const QString& saved)> closeWith;

    void setClick();
    // deniedAction runs for a user who may not rename the group.
    QCoro::Task<> modifyName(std::function<void()> deniedAction);

protected:
    void onInit() override;
    void onReady() override;

private:
    void close(const QString& saved);

    framework::Registry::RouteId m_route = 0;
};

// The group description page's controller ("/group-chat-manager-description"). At most 100 UTF-16 units
// are sent; an empty description is never sent.
class GroupModifyDescriptionController final : public BaseController {
    Q_OBJECT
public:
    static constexpr char kRoute[] = "/group-chat-manager-description";
    static constexpr int kMaxLength = 100;

    GroupModifyDescriptionController() = default;
    explicit GroupModifyDescriptionController(RepositoryImpl& repository);

    TextInput textController{QString()};
    framework::Rx<bool> canSubmit{false};
    QString userId;
    std::optional<GroupModel> groupModel;

    std::function<QVariant()> routeArgument;
    std::function<void(const QString& saved)> closeWith;

    void setClick();
    QCoro::Task<> modifyDescription();

protected:
    void onInit() override;
    void onReady() override;

private:
    void close(const QString& saved);

    framework::Registry::RouteId m_route = 0;
};

class GroupModifyNameBinding final : public framework::Binding {
public:
    void dependencies() override;
};

class GroupModifyDescriptionBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
