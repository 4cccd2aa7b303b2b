#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace app {

class RepositoryImpl;

// "/user-account-complaint": the reasons ticked in order and a free text about the reported user, sent as
// text only. The route's parameters say whether he was reached from a group ("chat_type" "group") and
// which one ("group_chat_channel").
class AccountComplaintController final : public BaseController {
    Q_OBJECT
public:
    // The reason numbers with their text keys, in display order.
    struct Reason {
        int number;
        const char* key;
    };
    static const QList<Reason>& reasons();
    static constexpr int kDescriptionLimit = 500;

    // The current route's arguments (the reported user) and parameters.
    AccountComplaintController();
    AccountComplaintController(RepositoryImpl& repository, std::optional<FriendList> arguments,
                               QMap<QString, QString> parameters);

    QList<int> selected;
    TextInput descriptionController{QString()};
    framework::Rx<QString> description{QString()};
    int chatType = 1;
    QString groupChatChannel;
    std::optional<FriendList> friendInfo;
    QMap<QString, QString> routeParameters;

    void onItemChecked(int reason, bool ticked);
    QCoro::Task<> submitAccountComplaint();

signals:
    void submitted();

protected:
    void onInit() override;
    void onClose() override;
};

class AccountComplaintBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
