/*
 * Matches the areas the server accepts against the local country table and filters the result as
 * the user types. onInit loads the table, then onReady subscribes to the search input and starts
 * the request. The reply fills acceptedList, the unfiltered base from which applySearch derives
 * shownList. openAreaSelect opens the page and waits for AreaSelectOutcome to report how the visit
 * ended.
 */
#include "app/account/area_select_controller.h"

#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QCoroSignal>

#include <stdexcept>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// A missing or null key passes; only a present value of the wrong type throws, for example with:
// area record: "id" is not an integer.
void requireType(const Json& json, const char* key, bool (Json::*test)() const noexcept, const char* what)
{
    const auto found = json.find(key);
    if (found != json.end() && !found->is_null() && !((*found).*test)()) {
        throw std::invalid_argument(std::string("area record: \"") + key + "\" is not " + what);
    }
}

} // namespace

CountryModel CountryModel::fromJson(const Json& json)
{
    if (!json.is_object()) {
        throw std::invalid_argument("area record: not a map");
    }
    requireType(json, "id", &Json::is_number_integer, "an integer");
    requireType(json, "countryCode", &Json::is_string, "text");
    requireType(json, "status", &Json::is_number_integer, "an integer");
    requireType(json, "area", &Json::is_string, "text");
    CountryModel model;
    // The checks above leave text, null or a missing key here, and the last two keep the area
    // empty.
    if (const auto area = json.find("area"); area != json.end() && area->is_string()) {
        model.area = QString::fromStdString(area->get<std::string>());
    }
    return model;
}

// A reply that is no object, or whose "list" is missing or null, gives an absent list, while []
// gives a present but empty one. One bad entry throws and rejects the whole reply.
CountryModelList CountryModelList::fromJson(const Json& json)
{
    CountryModelList result;
    if (!json.is_object()) {
        return result;
    }
    const auto list = json.find("list");
    if (list == json.end() || list->is_null()) {
        return result;
    }
    if (!list->is_array()) {
        throw std::invalid_argument("area list: \"list\" is not a list");
    }
    QList<CountryModel> models;
    for (const Json& entry : *list) {
        models.append(CountryModel::fromJson(entry));
    }
    result.list = std::move(models);
    return result;
}

AreaController::AreaController()
    : m_repository(&framework::Registry::instance().find<RepositoryImpl>(QString::fromLatin1(Repository::kTag)))
{
}

AreaController::AreaController(RepositoryImpl& repository)
    : m_repository(&repository)
{
}

void AreaController::onInit() { countries = countryTable(); }

void AreaController::onReady()
{
    // The route's argument is there once the page is on the stack.
    if (!currentArea) {
        if (framework::Navigator* navigator = framework::Navigator::instance();
            navigator && navigator->currentName() == QLatin1String("/area_select")) {
            const QVariant argument = navigator->arguments();
            if (argument.typeId() == QMetaType::QString) {
                currentArea = argument.toString();
            }
        }
    }
    // Subscribed before the request starts, so text typed while it runs is recorded.
    searchInput.listen(this, [this](const QString& text) { applySearch(text); });
    framework::startTask(getAllCounter(), QStringLiteral("area list"));
}

QCoro::Task<> AreaController::getAllCounter()
{
    // The controller may be destroyed while the request is pending, so the guard is taken first
    // and checked before any member is touched again.
    const framework::LifeGuard alive = guard();
    auto request = m_repository->queryAllAreaCode();
    const Json data = co_await std::move(request);
    if (!alive) {
        co_return;
    }
    const QList<CountryModel> areas = CountryModelList::fromJson(data).list.value_or(QList<CountryModel>());
    QList<CountryCode> matched;
    for (const CountryModel& area : areas) {
        for (const CountryCode& entry : countries) {
            // "+86" splits into "" and "86", and the last part is compared with the server's "86".
            // The break keeps only the first table row where several share a code, and the result
            // follows the server's order.
            if (entry.dialCode.split(QLatin1Char('+')).constLast() == area.area) {
                matched.append(entry);
                break;
            }
        }
    }
    acceptedList = matched;
    loaded.setValue(true);
    shownList.assign(matched);
    if (!searchText.value().isEmpty()) {
        // A filter typed while the request ran applies to what arrived.
        const QString typed = searchText.value();
        // applySearch ignores text equal to the last applied, so that memory is cleared first.
        // Without this the typed filter would be skipped and the full list would stay.
        searchText.setValue(QString());
        applySearch(typed);
    }
}

void AreaController::applySearch(const QString& text)
{
    if (text == searchText.value()) {
        return;
    }
    searchText.setValue(text);
    searchNonEmpty.setValue(!text.isEmpty());
    if (text.isEmpty()) {
        shownList.assign(acceptedList);
        return;
    }
    QList<CountryCode> shown;
    for (const CountryCode& entry : acceptedList) {
        // A plain, case-sensitive substring test on either field: "86" and "+8" both find "+86".
        if (entry.dialCode.contains(text) || entry.name.contains(text)) {
            shown.append(entry);
        }
    }
    shownList.assign(shown);
}

QString AreaController::rowLabel(const CountryCode& entry)
{
    // For example, "[Name, Rest]" becomes "Name".
    QString label = entry.name;
    label.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const qsizetype comma = label.indexOf(QLatin1Char(','));
    return comma < 0 ? label : label.left(comma);
}

bool AreaController::isCurrent(const CountryCode& entry) const
{
    // The current area is held without its plus sign, so "86" matches the entry "+86". With no
    // current area no row matches.
    return currentArea && entry.dialCode == QLatin1Char('+') + *currentArea;
}

void AreaSelectBinding::dependencies()
{
    framework::Registry::instance().lazyPut<AreaController>([] { return std::make_unique<AreaController>(); });
}

AreaSelectOutcome& AreaSelectOutcome::instance()
{
    // The page and the waiting coroutine must share one sender, or the signal would not reach the
    // waiter.
    static AreaSelectOutcome outcome;
    return outcome;
}

QCoro::Task<std::optional<CountryCode>> openAreaSelect(QString currentArea)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return std::nullopt;
    }
    // The wait begins only after open returns, so finish() has to be called later than that. It is
    // also needed when the page closes without a pick, because the coroutine stays suspended until
    // the signal comes.
    navigator->open(QStringLiteral("/area_select"), currentArea);
    const std::optional<CountryCode> result =
        co_await qCoro(&AreaSelectOutcome::instance(), &AreaSelectOutcome::finished);
    co_return result;
}

} // namespace app
