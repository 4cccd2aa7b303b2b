#pragma once

#include "app/service/http/api_response.h"
#include "app/service/records/language_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// The interface language of the settings: the languages the server lists for the client (asked again after
// each choice, so the list follows the new language), which of them is the current one, and the choice.
// A language can be chosen only when the app had its translation table when the controller was made.
class LanguageController final : public BaseController {
    Q_OBJECT
public:
    LanguageController();
    explicit LanguageController(RepositoryImpl& repository);

    // True when the last reply listed at least one language.
    framework::Rx<bool> isLoaded{false};
    // The languages of the last reply, in the server's order.
    framework::RxList<LanguageList> languages;
    // The position of the current language in the list.
    framework::Rx<int> selectedIndex{0};
    // The key of the app's current locale (localeKeyFor).
    framework::Rx<QString> currentLocaleKey{QStringLiteral("en_US")};

    // Whether the app had a table for the locale key when the controller was made.
    [[nodiscard]] bool hasTable(const QString& localeKey) const { return m_tables.contains(localeKey); }

    // Asks the server for its languages in currentLang (the app's current locale key when none): the list,
    // the loaded flag, the index of the first entry with the controller's current key and, with its label,
    // "country_label" and a ChangeLanguageEvent. A failure shows its toast and changes nothing.
    QCoro::Task<> getAllSupportLang(std::optional<QString> currentLang = std::nullopt);
    // A server row: ignored without a table for its key; otherwise applies its codes ("en" and "US" standing
    // in for missing ones), asks for the list again in its key and takes that key at once.
    void chooseServerLanguage(int index);
    // What a server row shows: the label, "Traditional Chinese" reading "Chinese" in the newer layout.
    [[nodiscard]] static QString rowLabel(const LanguageList& entry, bool newerLayout);

protected:
    void onInit() override;
    void onReady() override;

private:
    void takeReply(const ApiResponse& reply);

    QSet<QString> m_tables;
};

// The binding of "/language": the controller, made on its first look-up.
class LanguageBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
