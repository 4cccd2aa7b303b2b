#include "app/settings/line_views.h"

#include "app/core/translation_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/settings/switch_line_controller.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

namespace app {

namespace {

SwitchLineController& lineController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<SwitchLineController>()) {
        registry.lazyPut<SwitchLineController>([] { return std::make_unique<SwitchLineController>(); });
    }
    return registry.find<SwitchLineController>();
}

// The switch to a line: the settings home shows it at once, then stores it and reconnects unless it is
// the stored one already. An absent name or origin is passed on as the empty text.
void chooseLine(const QPointer<MeController>& me, const Networklink& line, bool withUsageCode)
{
    if (withUsageCode) {
        reportUsage(QStringLiteral("aef***001"));
    }
    if (!me) {
        return;
    }
    const QString origin = line.customOrigin.value_or(QString());
    const QString name = line.name.value_or(QString());
    me->currentOrigin.setValue(origin);
    me->currentLineName.setValue(name);
    me->changePubnubServerLine(origin, name);
}

// checked(position, line) says which rows are checked.
QList<SettingsChoiceRow> lineRows(SwitchLineController* controller, MeController* me, bool withUsageCode,
                                  const std::function<bool(qsizetype, const Networklink&)>& checked)
{
    QList<SettingsChoiceRow> rows;
    if (!controller) {
        return rows;
    }
    const QList<Networklink>& lines = controller->lines().value();
    QPointer<MeController> settingsHome(me);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Networklink line = lines.at(i);
        rows.append({line.name.value_or(QString()), checked(i, line),
                     [settingsHome, line, withUsageCode] { chooseLine(settingsHome, line, withUsageCode); }});
    }
    return rows;
}

// The line in use: the one the settings home names, else the stored one, else the list's first (the
// default line, which the settings home calls "default" until a line is chosen).
std::function<bool(qsizetype, const Networklink&)> isLineInUse(const QString& current) {
    const bool named = !current.isEmpty() && current != QLatin1String("default");
    const QString inUse =
        named ? current : PreferencesStore::instance().getString(QString::fromLatin1(prefs::kPubnubOriginLabel));
    return [inUse](qsizetype position, const Networklink& line) {
        return inUse.isEmpty() ? position == 0 : line.name.value_or(QString()) == inUse;
    };
}

} // namespace

ZavezozorSwitchLineView::ZavezozorSwitchLineView(QWidget* parent)
    : SettingsChoiceView(text("setting_pub_origin"), QStringLiteral("ic_switch_line"), SettingsChoiceLayout::newerPage,
                         0, parent)
    , m_controller(&lineController())
    , m_me(framework::Registry::instance().tryFind<MeController>())
{
    setObjectName(QStringLiteral("ZavezozorSwitchLineView"));
    rebuild();
    m_controller->lines().listen(this, [this](const QList<Networklink>&) { rebuild(); });
}

void ZavezozorSwitchLineView::rebuild()
{
    showRows(lineRows(m_controller, m_me, true, isLineInUse(QString())));
}

PCSwitchLineView::PCSwitchLineView(QWidget* parent)
    : SettingsChoiceView(text("setting_pub_origin"), QStringLiteral("ic_switch_line"),
                         SettingsChoiceLayout::desktopPane, 0, parent)
    , m_controller(&lineController())
    , m_me(&findOrCreateMeController())
{
    setObjectName(QStringLiteral("PCSwitchLineView"));
    rebuild();
    m_controller->lines().listen(this, [this](const QList<Networklink>&) { rebuild(); });
    m_me->currentLineName.listen(this, [this](const QString&) { rebuild(); });
}

void PCSwitchLineView::rebuild()
{
    showRows(
        lineRows(m_controller, m_me, false, isLineInUse(m_me ? m_me->currentLineName.value() : QString())));
}

namespace {
const bool kSwitchLinePageRegistered = PageSources::registerPage(
    QStringLiteral("/switch-line"),
    {[]() -> QWidget* { return new ZavezozorSwitchLineView; }, std::make_shared<SwitchLineBinding>()});
const bool kSwitchLinePaneRegistered = [] {
    PCSettingsView::registerPane(SettingsPane::switchLine, [] { return new PCSwitchLineView; });
    return true;
}();
} // namespace

} // namespace app
