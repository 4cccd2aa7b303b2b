/*
 * Builds the texts and MD5 digests that serve as request keys. Equal keys depend on byte-for-byte
 * equal text, so a change to the formatting or byte conversion here makes stored entries
 * unreachable under their old keys.
 */
#include "app/service/http/md5_util.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace app {

QString MD5Util::generateMd5(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar unit : text) {
        // Characters above U+00FF lose their high byte: U+4E2D feeds 0x2D.
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString keyTextForm(const nlohmann::ordered_json& value)
{
    if (value.is_object()) {
        QString text = QStringLiteral("{");
        bool first = true;
        // Entry order is part of the text, so the same entries inserted in another order give
        // another key.
        for (const auto& [key, item] : value.items()) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += QString::fromStdString(key) + QStringLiteral(": ") + keyTextForm(item);
        }
        return text + QLatin1Char('}');
    }
    if (value.is_array()) {
        QString text = QStringLiteral("[");
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += keyTextForm(item);
        }
        return text + QLatin1Char(']');
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    // Numbers, booleans and null take their JSON spelling, such as 1.5, true or null.
    return QString::fromStdString(value.dump());
}

} // namespace app
