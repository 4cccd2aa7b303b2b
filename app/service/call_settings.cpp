#include "app/service/call_settings.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"

#include <QStringList>

namespace app {

QString storedAinsMode() {
    static const QStringList known{QStringLiteral("ainsModeBalanced"), QStringLiteral("ainsModeAggressive"),
                                   QStringLiteral("ainsModeUltralowlatency")};
    const QString stored = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kAinsMode));
    return known.contains(stored) ? stored : QStringLiteral("ainsModeAggressive");
}

} // namespace app
