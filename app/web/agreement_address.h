#pragma once

#include <QString>
#include <QUrl>

namespace app {

// The agreement documents: type "1" the privacy policy, "2" the user agreement, each in the document
// language "cn" (Chinese interface), "en" (English) or "ru" (every other language).
[[nodiscard]] QString agreementLanguageCode(const QString& appLanguage);
// "<agreement address>/<privacy|user>_<language>.html" under the deployment's https agreement address;
// empty when the setting is not an https address or the type is unknown.
[[nodiscard]] QUrl agreementAddress(const QString& type, const QString& languageCode);

} // namespace app
