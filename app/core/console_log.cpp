#include "app/core/console_log.h"

#include "app/core/redaction.h"

#include <cstdio>
#include <optional>

namespace app {

namespace {
ConsoleLog::Sink& sink()
{
    static ConsoleLog::Sink instance;
    return instance;
}

std::optional<bool>& developmentOverride()
{
    static std::optional<bool> value;
    return value;
}

QString tag() { return QString::fromLatin1(IMLogUtil::kTag); }

const QString& frameLine(bool start)
{
    static const QString startLine =
        QStringLiteral(" — — — — — — — — — — — — — — — — st — — — — — — — — — — — — — — — —");
    static const QString endLine =
        QStringLiteral(" — — — — — — — — — — — — — — — — ed — — — — — — — — — — — — — — — —");
    return start ? startLine : endLine;
}
} // namespace

void ConsoleLog::setSink(Sink next) { sink() = std::move(next); }

void ConsoleLog::write(const QString& line, bool isError)
{
    const QString safe = redactText(line);
    if (sink()) {
        sink()(safe, isError);
        return;
    }
    const QByteArray bytes = safe.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

bool ConsoleLog::isDevelopmentBuild()
{
    if (developmentOverride()) {
        return *developmentOverride();
    }
#ifdef NDEBUG
    static const bool development = qEnvironmentVariableIntValue("MURVEL_DEVELOPMENT") == 1;
    return development;
#else
    return true;
#endif
}

void ConsoleLog::setDevelopmentBuild(bool development) { developmentOverride() = development; }

void LogUtil::d(const QString& message)
{
    if (ConsoleLog::isDevelopmentBuild()) {
        ConsoleLog::write(QStringLiteral("[D] ") + message, false);
    }
}

void LogUtil::e(const QString& message)
{
    if (ConsoleLog::isDevelopmentBuild()) {
        ConsoleLog::write(QStringLiteral("[E] ") + message, true);
    }
}

void IMLogUtil::e(const QString& original)
{
    constexpr qsizetype kPiece = 128;
    // Masked before it is cut, so that no secret escapes split over two pieces.
    const QString text = redactText(original);
    const QString prefix = tag() + QStringLiteral(" e ");
    if (text.size() <= kPiece) {
        ConsoleLog::write(prefix + QStringLiteral(" ") + text, true);
        return;
    }
    ConsoleLog::write(prefix + frameLine(true), true);
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        ConsoleLog::write(prefix + QStringLiteral("| ") + text.mid(at, kPiece), true);
    }
    ConsoleLog::write(prefix + frameLine(false), true);
}

void IMLogUtil::d(const QString& text) { ConsoleLog::write(tag() + QStringLiteral(" d | ") + text, false); }

void localLogWriter(const QString& text, bool isError)
{
    if (isError) {
        IMLogUtil::e(QStringLiteral("main log print：true ") + text);
    } else {
        IMLogUtil::d(QStringLiteral("main log print：") + text);
    }
}

} // namespace app
