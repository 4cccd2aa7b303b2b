#pragma once

#include "app/shell/base_controller.h"
#include "framework/rx.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace app {

// One line of the real-time service, as the API lists it (snake-case keys). Only name and customOrigin
// are used: the label shown and the origin used once the line is chosen.
struct Networklink {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> apiUrl;
    std::optional<QString> customOrigin;
    nlohmann::ordered_json openSsl;
    std::optional<qint64> status;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<QString> description;
    std::optional<qint64> sort;
    nlohmann::ordered_json opId;

    // A key of another type than its field's counts as absent.
    static Networklink fromJson(const nlohmann::ordered_json& map);
    // Camel-case keys; nothing reads this form back.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const Networklink& other) const { return toJson() == other.toJson(); }
};

// The line list of a reply's data: absent when the data has no "networklink" list.
struct NetworkLinkModel {
    std::optional<QList<Networklink>> networklink;

    static NetworkLinkModel fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// Controller of the line-switching page: loads the list, the stored copy first and then the network's.
class SwitchLineController : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    // The signed-in user's id ("userId") by default.
    void setUserIdSource(std::function<QString()> source) { m_userId = std::move(source); }

    // Every failure is silent: the list keeps what it had.
    QCoro::Task<> queryNetworkLinks();

    const framework::RxList<Networklink>& lines() const { return m_lines; }

protected:
    void onInit() override;

private:
    void take(const nlohmann::ordered_json& data);

    framework::RxList<Networklink> m_lines;
    std::function<QString()> m_userId;
};

} // namespace app
