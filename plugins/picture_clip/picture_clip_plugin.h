#pragma once

#include "engine/plugin_registrar.h"

#include <QString>

#include <functional>

#if defined(_WIN32)
#if defined(PICTURE_CLIP_BUILDING)
#define PICTURE_CLIP_EXPORT __declspec(dllexport)
#else
#define PICTURE_CLIP_EXPORT __declspec(dllimport)
#endif
#else
#define PICTURE_CLIP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PICTURE_CLIP_EXPORT void PictureClipPluginCApiRegisterWithRegistrar(EngineRegistrarRef registrar);

namespace picture_clip {

inline constexpr char kChannelName[] = "picture_clip";

class PICTURE_CLIP_EXPORT PictureClipPlugin : public engine::Plugin {
public:
    static void RegisterWithRegistrar(engine::PluginRegistrar& registrar);

    void HandleMethodCall(const engine::MethodCall& call, engine::MethodResult result) const;
};

// "Windows " followed by the newest of 10+, 8 and 7 that the system reaches; the check is given
// (major, minor, service-pack major) and answers whether the system is at least that version.
PICTURE_CLIP_EXPORT QString windowsVersionText(const std::function<bool(int, int, int)>& isAtLeast);

// The answer to "getPlatformVersion" on the running system.
PICTURE_CLIP_EXPORT QString platformVersion();

} // namespace picture_clip
