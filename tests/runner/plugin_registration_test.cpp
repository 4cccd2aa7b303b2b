#include "plugins/picture_clip/picture_clip_plugin.h"
#include "runner/plugin_registrant.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using engine::MethodResponse;
using testing_support::await;

namespace {

TEST(PluginRegistration, RegistersAllPluginsInTableOrderEachWithItsOwnRegistrar)
{
    engine::Engine host(engine::Project{}, nullptr);
    runner::RegisterPlugins(host);

    QStringList expected;
    for (const auto& entry : runner::kPluginRegistrations) {
        expected.append(QString::fromLatin1(entry.name));
    }
    EXPECT_EQ(host.registrarNames(), expected);
    EXPECT_EQ(host.registrarNames().size(), 26);
    EXPECT_EQ(host.registrarNames().at(3), QStringLiteral("PictureClipPluginCApi"));
    for (const auto& name : host.registrarNames()) {
        // Exactly one plug-in per registrar: none may register twice or under the name of another.
        EXPECT_EQ(host.registrarForPlugin(name).plugins().size(), 1u) << name.toStdString();
    }
    EXPECT_NE(host.findPlugin<picture_clip::PictureClipPlugin>(), nullptr);
}

TEST(PluginRegistration, KindsWithoutANativeSideAnswerNotImplemented)
{
    engine::Engine host(engine::Project{}, nullptr);
    runner::RegisterPlugins(host);
    engine::MethodChannel tray(host.messenger(), QStringLiteral("tray"));
    EXPECT_EQ(await(tray.invokeMethod(QStringLiteral("setIcon"))).kind, MethodResponse::Kind::NotImplemented);
}

class PictureClip : public ::testing::Test {
protected:
    void SetUp() override { runner::RegisterPlugins(host); }

    MethodResponse call(const QString& method, const QVariant& arguments = {})
    {
        engine::MethodChannel channel(host.messenger(), QStringLiteral("picture_clip"));
        return await(channel.invokeMethod(method, arguments));
    }

    // A new engine for every test; SetUp must register the plug-ins on it before call() can get an
    // answer.
    engine::Engine host{engine::Project{}, nullptr};
};

TEST_F(PictureClip, AnswersPlatformVersionWhateverTheArguments)
{
    for (const QVariant& arguments : {QVariant(), QVariant(QStringLiteral("x")), QVariant(QVariantMap{{"a", 1}})}) {
        const MethodResponse reply = call(QStringLiteral("getPlatformVersion"), arguments);
        ASSERT_EQ(reply.kind, MethodResponse::Kind::Success);
        EXPECT_EQ(reply.value.toString(), picture_clip::platformVersion());
        EXPECT_FALSE(reply.value.toString().isEmpty());
    }
}

TEST_F(PictureClip, OtherMethodsAreNotImplemented)
{
    // Near misses in case, length and leading space show that the method name is matched exactly.
    for (const char* method : {"GetPlatformVersion", "getplatformversion", "getPlatformVersion2", "getPlatformVersio",
                               " getPlatformVersion", ""}) {
        EXPECT_EQ(call(QString::fromLatin1(method)).kind, MethodResponse::Kind::NotImplemented) << method;
    }
}

TEST(PictureClipVersion, WindowsAnswerNamesTheNewestVersionReached)
{
    struct Case {
        int major, minor;
        const char* expected;
    };
    for (const Case& c : {Case{10, 0, "Windows 10+"}, Case{6, 3, "Windows 8"}, Case{6, 2, "Windows 8"},
                          Case{6, 1, "Windows 7"}, Case{6, 0, "Windows "}}) {
        // Plays a system of version c that is asked whether it is at least the given version. For
        // 6.3 the question 6.2 gets true and 10.0 gets false; a question about any service pack
        // other than 0 gets false.
        const QString text = picture_clip::windowsVersionText([&](int major, int minor, int servicePack) {
            return servicePack == 0 && (c.major > major || (c.major == major && c.minor >= minor));
        });
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.major << "." << c.minor;
    }
}

} // namespace
