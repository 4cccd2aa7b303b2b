#pragma once

#include "app/account/country_table.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

class RepositoryImpl;

// One area the service accepts: its dial code without "+".
struct CountryModel {
    QString area;

    // Reads "area"; "id" and "status" must be integers and "countryCode" text where present (the record
    // keeps none of them). Anything else throws std::invalid_argument.
    static CountryModel fromJson(const nlohmann::ordered_json& json);
};

// The accepted areas of the reply's "list"; absent when the key is.
struct CountryModelList {
    std::optional<QList<CountryModel>> list;

    static CountryModelList fromJson(const nlohmann::ordered_json& json);
};

// The area-code list: the country table matched against the areas the server accepts, and the filter.
// A plain controller: its one request shows no loading state and no toast.
class AreaController final : public framework::Controller {
    Q_OBJECT
public:
    // The repository registered under "Repository".
    AreaController();
    explicit AreaController(RepositoryImpl& repository);

    TextInput searchInput{QString()};
    framework::Rx<QString> searchText{QString()};
    framework::Rx<bool> searchNonEmpty{false};
    std::optional<QString> currentArea;
    QList<CountryCode> countries;
    framework::Rx<bool> loaded{false};
    QList<CountryCode> acceptedList;
    framework::RxList<CountryCode> shownList;

    // Sets the current area instead of the route argument (the list shown in a dialog has no route).
    void setCurrentArea(std::optional<QString> area) { currentArea = std::move(area); }
    // Asks for the accepted areas and shows those the table knows; a failure leaves the list empty and
    // reaches the caller.
    QCoro::Task<> getAllCounter();
    // Applies the search input's text when it differs from the last one applied.
    void applySearch(const QString& text);
    // The row text of an entry: its name without "[" and "]", cut before its first ",".
    [[nodiscard]] static QString rowLabel(const CountryCode& entry);
    // Whether the entry's dial code is "+" and the current area.
    [[nodiscard]] bool isCurrent(const CountryCode& entry) const;

protected:
    void onInit() override;
    void onReady() override;

private:
    RepositoryImpl* m_repository;
};

// Registers a lazily created AreaController.
class AreaSelectBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The end of one visit of "/area_select": the entry picked, or none when the page closed otherwise.
class AreaSelectOutcome final : public QObject {
    Q_OBJECT
public:
    static AreaSelectOutcome& instance();
    void finish(std::optional<CountryCode> entry) { emit finished(entry); }
signals:
    void finished(std::optional<CountryCode> entry);
};

// Opens "/area_select" with the current area and completes with the entry the user picked there.
QCoro::Task<std::optional<CountryCode>> openAreaSelect(QString currentArea);

} // namespace app
