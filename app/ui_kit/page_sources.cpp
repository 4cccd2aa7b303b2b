/*
 * Keeps page factories and bindings in one process-wide hash by route name, where a repeated name
 * replaces the earlier entry.
 */
#include "app/ui_kit/page_sources.h"

#include <QHash>

namespace app {

namespace {
QHash<QString, PageSources::PageSource>& registeredPages()
{
    // Built on the first call, so a static registration that runs early still finds a constructed
    // map.
    static QHash<QString, PageSources::PageSource> map;
    return map;
}
} // namespace

bool PageSources::registerPage(const QString& name, PageSource source)
{
    registeredPages().insert(name, std::move(source));
    return true;
}

PageSources::PageSource PageSources::find(const QString& name) { return registeredPages().value(name); }

} // namespace app
