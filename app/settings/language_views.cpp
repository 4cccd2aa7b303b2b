#include "app/settings/language_views.h"

#include "app/core/translation_service.h"
#include "app/service/language_preferences.h"
#include "app/settings/language_controller.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"
#include "framework/translations.h"

namespace app {

namespace {

LanguageController& languageController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<LanguageController>()) {
        registry.lazyPut<LanguageController>([] { return std::make_unique<LanguageController>(); });
    }
    return registry.find<LanguageController>();
}

// The rows of the server's list (one for every entry) or, while none has arrived, of the fixed options.
QList<SettingsChoiceRow> languageRows(LanguageController* controller, MeController* me,
                                      std::initializer_list<int> fixedOptions, bool newerLayout)
{
    QList<SettingsChoiceRow> rows;
    if (!controller) {
        return rows;
    }
    if (controller->isLoaded.value()) {
        QPointer<LanguageController> target(controller);
        const QList<LanguageList>& list = controller->languages.value();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int index = static_cast<int>(i);
            rows.append({LanguageController::rowLabel(list.at(i), newerLayout), index == controller->selectedIndex.value(),
                         [target, index] {
                             if (target) {
                                 target->chooseServerLanguage(index);
                             }
                         }});
        }
        return rows;
    }
    QPointer<MeController> settingsHome(me);
    for (const int option : fixedOptions) {
        rows.append({currentText(option), isCheck(option), [settingsHome, option] {
                         chooseLanguage(option);
                         if (settingsHome) {
                             settingsHome->changeLocal();
                         }
                     }});
    }
    return rows;
}

// Rows are made again when the list, its state or the app's locale (the fixed options' checks) changes.
void followLanguage(QObject* view, LanguageController& controller, const std::function<void()>& again)
{
    controller.isLoaded.listen(view, [again](const bool&) { again(); });
    controller.languages.listen(view, [again](const QList<LanguageList>&) { again(); });
    controller.selectedIndex.listen(view, [again](const int&) { again(); });
    QObject::connect(&framework::Translations::instance(), &framework::Translations::localeChanged, view, again);
}

} // namespace

ZavezozorLanguageView::ZavezozorLanguageView(QWidget* parent)
    : SettingsChoiceView(text("settingLanguage"), QStringLiteral("ic_lang"), SettingsChoiceLayout::newerPage, 10,
                         parent)
    , m_controller(&languageController())
    , m_me(framework::Registry::instance().tryFind<MeController>())
{
    setObjectName(QStringLiteral("ZavezozorLanguageView"));
    rebuild();
    followLanguage(this, *m_controller, [this] { rebuild(); });
}

void ZavezozorLanguageView::rebuild() { showRows(languageRows(m_controller, m_me, {1, 2, 3, 4}, true)); }

PCLanguageView::PCLanguageView(QWidget* parent)
    : SettingsChoiceView(text("settingLanguage"), QStringLiteral("ic_lang"), SettingsChoiceLayout::desktopPane, 0,
                         parent)
    , m_controller(&languageController())
    , m_me(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("PCLanguageView"));
    rebuild();
    followLanguage(this, *m_controller, [this] { rebuild(); });
}

void PCLanguageView::rebuild() { showRows(languageRows(m_controller, m_me, {0, 1, 2, 3}, false)); }

namespace {
const bool kLanguagePageRegistered = PageSources::registerPage(
    QStringLiteral("/language"),
    {[]() -> QWidget* { return new ZavezozorLanguageView; }, std::make_shared<LanguageBinding>()});
const bool kLanguagePaneRegistered = [] {
    PCSettingsView::registerPane(SettingsPane::language, [] { return new PCLanguageView; });
    return true;
}();
} // namespace

} // namespace app
