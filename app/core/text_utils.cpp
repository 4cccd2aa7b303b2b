#include "app/core/text_utils.h"

#include <QRegularExpression>

namespace app {

bool isEmojis(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == 0x00A9 || unit == 0x00AE || (unit >= 0x2000 && unit <= 0x3300)) {
            return true;
        }
        if ((unit == 0xD83C || unit == 0xD83D || unit == 0xD83E) && i + 1 < text.size()) {
            const char16_t next = text.at(i + 1).unicode();
            if (next >= 0xD000 && next <= 0xDFFF) {
                return true;
            }
        }
    }
    return false;
}

bool isUrl(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((http|ftp|https)://([\w_-]+(?:\.[\w_-]+)+)([\w.,@?^=%&:/~+#-]*[\w@?^=%&/~+#-])?)"));
    return pattern.match(text).hasMatch();
}

bool isSimpleUrl(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(([\w_-]+(?:\.[\w_-]+)+)([\w.,@?^=%&:/~+#-]*[\w@?^=%&/~+#-])?)"));
    return pattern.match(text).hasMatch();
}

namespace {
double parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        throw FormatException("not a number: " + text.left(64).toStdString());
    }
    return value;
}
} // namespace

std::optional<double> getDouble(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    const QVariant& value = it.value();
    switch (value.typeId()) {
    case QMetaType::QString:
        return parseNumber(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<double> getDouble(const nlohmann::ordered_json& map, const std::string& key)
{
    if (!map.is_object()) {
        return std::nullopt;
    }
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return parseNumber(QString::fromStdString(it->get<std::string>()));
    }
    if (it->is_number()) {
        return it->get<double>();
    }
    return std::nullopt;
}

BubbleCorners getBorderRadius(bool flag)
{
    return BubbleCorners{flag ? 10.0 : 2.0, 10.0, 10.0, flag ? 2.0 : 10.0};
}

QString exceptionText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace app
