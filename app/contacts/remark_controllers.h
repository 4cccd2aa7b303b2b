#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace app {

class RepositoryImpl;

// "/change-remark": the remark of one friend, saved on the server and applied here, on the shown contact
// pages and on the user's other clients.
class ChangeRemarkController final : public BaseController {
    Q_OBJECT
public:
    static constexpr char kUsageOk[] = "aej***001";

    // The current route's arguments: the friend's record.
    ChangeRemarkController();
    ChangeRemarkController(RepositoryImpl& repository, std::optional<FriendList> arguments);

    QString userId;
    TextInput remarkController{QString()};
    // The field differs from the record's remark; a record without one differs from every text.
    framework::Rx<bool> isChanged{false};
    std::optional<FriendList> friendInfo;

    // The title bar's OK: saves a changed text, does nothing otherwise.
    void ok();
    QCoro::Task<> changeMobileRemark();

signals:
    // The page closes with the saved record.
    void finished(const app::FriendList& record);

protected:
    void onInit() override;
    void onClose() override;
};

class ChangeRemarkBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// "/edit-mark": a mark text of at most 20 characters handed back to the page that opened it; nothing is
// sent. Its parameter "pre_mark" is the initial text.
class EditMarkController final : public BaseController {
    Q_OBJECT
public:
    static constexpr char kUsageOk[] = "abv***001";
    static constexpr char kPreMark[] = "pre_mark";
    static constexpr int kMaxLength = 20;

    // The current route's parameters.
    EditMarkController();
    EditMarkController(RepositoryImpl& repository, QMap<QString, QString> parameters);

    framework::Rx<bool> canSave{false};
    TextInput markController{QString()};
    framework::Rx<bool> hasText{false};

    // Closes the page with the text, when there is one.
    void updateMark();

signals:
    void finished(const QString& mark);

protected:
    void onInit() override;
    void onClose() override;

private:
    QMap<QString, QString> m_parameters;
};

class EditMarkBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
