#pragma once

#include "app/core/translation_service.h"

#include <QLocale>
#include <QString>

namespace app {

// The start locale chosen from the preferences store and the system locale.
StartLocale chooseStartLocale(const QLocale& device = QLocale::system());
// Chooses the start locale and makes it the translations' current (and fallback) locale.
StartLocale applyStartLocale(const QLocale& device = QLocale::system());

// The language switch: stores the language under "language" and "last_language" and the country under
// "country_code" and "last_country_code", then switches the app's locale.
void saveLanguageSwitch(const QString& language, const QString& country);

} // namespace app
