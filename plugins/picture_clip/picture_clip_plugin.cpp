/*
 * Answers the picture_clip method channel, whose one known method, getPlatformVersion, returns the
 * system's name and version as text. The C entry point turns its handle into a registrar and
 * passes it on to RegisterWithRegistrar.
 */
#include "plugins/picture_clip/picture_clip_plugin.h"

#include <QSysInfo>

#ifdef _WIN32
#include <VersionHelpers.h>
#include <windows.h>
#endif

namespace picture_clip {

void PictureClipPlugin::RegisterWithRegistrar(engine::PluginRegistrar& registrar)
{
    auto plugin = std::make_unique<PictureClipPlugin>();
    // Taken before the unique_ptr is moved away. The object itself stays where it is, so the
    // pointer holds for as long as the registrar keeps the plug-in.
    const PictureClipPlugin* handler = plugin.get();
    engine::MethodChannel(registrar.messenger(), QString::fromLatin1(kChannelName))
        .setMethodCallHandler([handler](const engine::MethodCall& call, engine::MethodResult result) {
            handler->HandleMethodCall(call, std::move(result));
        });
    registrar.addPlugin(std::move(plugin));
}

void PictureClipPlugin::HandleMethodCall(const engine::MethodCall& call, engine::MethodResult result) const
{
    if (call.method == QLatin1String("getPlatformVersion")) {
        result.success(platformVersion());
    } else {
        result.notImplemented();
    }
}

QString windowsVersionText(const std::function<bool(int, int, int)>& isAtLeast)
{
    QString text = QStringLiteral("Windows ");
    // The checks mean "at least", so the newest must come first: 6.3 fails the first, passes 6.2
    // and gives "Windows 8". Below 6.1 only "Windows " remains.
    if (isAtLeast(10, 0, 0)) {
        text += QStringLiteral("10+");
    } else if (isAtLeast(6, 2, 0)) {
        text += QStringLiteral("8");
    } else if (isAtLeast(6, 1, 0)) {
        text += QStringLiteral("7");
    }
    return text;
}

QString platformVersion()
{
#ifdef _WIN32
    return windowsVersionText([](int major, int minor, int servicePack) {
        return IsWindowsVersionOrGreater(static_cast<WORD>(major), static_cast<WORD>(minor),
                                         static_cast<WORD>(servicePack));
    });
#else
    // This system's own name and version take the place of the Windows one.
    return QSysInfo::prettyProductName();
#endif
}

} // namespace picture_clip

void PictureClipPluginCApiRegisterWithRegistrar(EngineRegistrarRef registrar)
{
    picture_clip::PictureClipPlugin::RegisterWithRegistrar(engine::fromHandle(registrar));
}
