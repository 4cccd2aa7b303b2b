#include "runner/arguments.h"

#include <QStringDecoder>

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#endif

namespace runner {

QString decodeArgument(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {};
    }
    return text;
}

#ifdef _WIN32
namespace {
// Strict UTF-16 to UTF-8: an unpaired surrogate makes the whole argument empty.
QString fromWide(const wchar_t* wide)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    QByteArray utf8(length - 1, Qt::Uninitialized);
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), length, nullptr, nullptr) == 0) {
        return {};
    }
    return QString::fromUtf8(utf8);
}
} // namespace

QStringList commandLineArguments(int, char**)
{
    QStringList arguments;
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!split) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.append(fromWide(split[i]));
    }
    ::LocalFree(split);
    return arguments;
}
#else
QStringList commandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(decodeArgument(QByteArrayView(argv[i])));
    }
    return arguments;
}
#endif

} // namespace runner
