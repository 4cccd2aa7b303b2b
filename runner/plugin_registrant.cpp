#include "runner/plugin_registrant.h"

#include "platform/clipboard_files.h"
#include "platform/hot_keys.h"
#include "platform/multi_window.h"
#include "platform/screen_capture.h"
#include "platform/unavailable_plugin.h"
#include "platform/window_manager.h"
#include "plugins/picture_clip/picture_clip_plugin.h"

#include <cstring>

namespace runner {

const std::array<PluginRegistration, 26> kPluginRegistrations{{
    {"RtcEnginePlugin", "rtc_engine"},
    {"AudioPlayerPlugin", "audio_player"},
    {"ConnectivityPlugin", "connectivity"},
    {"PictureClipPluginCApi", "picture_clip"},
    {"DropTargetPlugin", "drop_target"},
    {"WindowLifecyclePlugin", "window_lifecycle"},
    {"MultiWindowPlugin", "multi_window"},
    {"WebviewWindowPlugin", "webview_window"},
    {"VideoThumbnailPlugin", "video_thumbnail"},
    {"FileSelectorPlugin", "file_selector"},
    {"AnalyticsCorePlugin", nullptr},
    {"HotKeyPlugin", "hot_key"},
    {"RtcChannelPlugin", "rtc_channel"},
    {"LocalNotifierPlugin", "local_notifier"},
    {"ClipboardPlugin", "clipboard"},
    {"PermissionPlugin", "permission"},
    {"AudioRecorderPlugin", "audio_recorder"},
    {"ScreenCapturePlugin", "screen_capture"},
    {"ScreenInfoPlugin", "screen_info"},
    {"FileRevealPlugin", "file_reveal"},
    {"OneTimeCodePlugin", "one_time_code"},
    {"FileThumbnailPlugin", "file_thumbnail"},
    {"TrayPlugin", "tray"},
    {"UrlLauncherPlugin", "url_launcher"},
    {"WindowManagerPlugin", "window_manager"},
    {"TaskbarPlugin", "taskbar"},
}};

void RegisterPlugins(engine::Engine& engine)
{
    for (const auto& entry : kPluginRegistrations) {
        auto& registrar = engine.registrarForPlugin(QString::fromLatin1(entry.name));
        if (entry.channel == nullptr) {
            // Linked and registered, never started by the app.
            platform::registerInertPlugin(registrar);
        } else if (std::strcmp(entry.channel, picture_clip::kChannelName) == 0) {
            PictureClipPluginCApiRegisterWithRegistrar(engine::toHandle(registrar));
        } else if (std::strcmp(entry.channel, "window_manager") == 0) {
            platform::registerWindowManagerPlugin(registrar);
        } else if (std::strcmp(entry.channel, "multi_window") == 0) {
            platform::registerMultiWindowPlugin(registrar);
        } else if (std::strcmp(entry.channel, "screen_capture") == 0) {
            platform::registerScreenCapturePlugin(registrar);
        } else if (std::strcmp(entry.channel, "hot_key") == 0) {
            platform::registerHotKeyPlugin(registrar);
        } else if (std::strcmp(entry.channel, "clipboard") == 0) {
            platform::registerClipboardPlugin(registrar);
        } else {
            platform::registerUnavailablePlugin(registrar, QString::fromLatin1(entry.channel));
        }
    }
}

} // namespace runner
