/*
 * Checks how method calls reach a handler and come back as replies, and what an engine does
 * without a loaded app. The channel tests each build their own messenger and wait for replies
 * through the test support's event loop helpers. The engine tests use an empty project, or a
 * folder that does not exist, so they need no app code.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using engine::BinaryMessenger;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResponse;
using engine::MethodResult;
using testing_support::await;

namespace {

TEST(MethodChannel, RepliesCarryValueErrorOrNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, QStringLiteral("probe"));
    // The three method names lead to the three outcomes: an answer with a value, an answer with an
    // error, and a result destroyed without an answer.
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("echo")) {
            result.success(call.arguments);
        } else if (call.method == QLatin1String("fail")) {
            result.error(QStringLiteral("E1"), QStringLiteral("broken"), 42);
        }
        // Anything else: the result is dropped unanswered.
    });

    const MethodResponse echoed = await(channel.invokeMethod(QStringLiteral("echo"), QStringLiteral("hi")));
    EXPECT_EQ(echoed.kind, MethodResponse::Kind::Success);
    EXPECT_EQ(echoed.value.toString(), QStringLiteral("hi"));

    const MethodResponse failed = await(channel.invokeMethod(QStringLiteral("fail")));
    EXPECT_EQ(failed.kind, MethodResponse::Kind::Error);
    EXPECT_EQ(failed.errorCode, QStringLiteral("E1"));
    EXPECT_EQ(failed.errorMessage, QStringLiteral("broken"));
    EXPECT_EQ(failed.errorDetails.toInt(), 42);

    // A handler that never answers must not leave the caller waiting.
    EXPECT_EQ(await(channel.invokeMethod(QStringLiteral("other"))).kind, MethodResponse::Kind::NotImplemented);
}

TEST(MethodChannel, ChannelWithoutHandlerAnswersNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, QStringLiteral("nobody"));
    EXPECT_EQ(await(channel.invokeMethod(QStringLiteral("anything"))).kind, MethodResponse::Kind::NotImplemented);
}

TEST(MethodChannel, CallsAreDeliveredOnALaterTurnAndAnsweredOnce)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, QStringLiteral("late"));
    int calls = 0;
    channel.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        ++calls;
        result.success(1);
        result.success(2); // ignored: the first answer counts
    });
    // Sending through the messenger with a callback lets the test count replies; a single awaited
    // result could not show a second one.
    std::vector<MethodResponse> replies;
    messenger.send(QStringLiteral("late"), MethodCall{QStringLiteral("m"), {}},
                   [&](MethodResponse response) { replies.push_back(response); });
    // Checked before the event loop has run again, so a handler called directly by send would
    // already have raised the count to 1.
    EXPECT_EQ(calls, 0) << "the handler ran inside send";
    ASSERT_TRUE(testing_support::waitUntil([&] { return !replies.empty(); }));
    // One more turn of the loop gives a wrongly sent second reply time to arrive before the count
    // is checked.
    testing_support::spin();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().value.toInt(), 1);
}

TEST(Engine, RegistrarsArePerNameInFirstRequestOrder)
{
    engine::Engine host(engine::Project{}, nullptr);
    auto& first = host.registrarForPlugin(QStringLiteral("b"));
    host.registrarForPlugin(QStringLiteral("a"));
    // Asking again for "b" must give the same object and add no name. Requesting "b" before "a"
    // tells request order from sorted order.
    EXPECT_EQ(&host.registrarForPlugin(QStringLiteral("b")), &first);
    EXPECT_EQ(host.registrarNames(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(Engine, FrameCallbacksWaitForAppContent)
{
    engine::Engine host(engine::Project{}, nullptr);
    bool called = false;
    host.runAfterNextFrame([&] { called = true; });
    // Something that must not happen can only be watched for a while: the loop runs for 20 ms with
    // no root widget set.
    testing_support::spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(called) << "a frame without app content";
    host.setRootWidget(new QWidget);
    EXPECT_TRUE(testing_support::waitUntil([&] { return called; }));
    EXPECT_TRUE(host.hasRenderedFrame());
}

TEST(Engine, CreateFailsClearlyWithoutTheAppCode)
{
    // The folder does not exist, so create must return null and name the file it lacks in the
    // error text.
    engine::Project project = engine::Project::forProgramFolder(QStringLiteral("/nonexistent/murvel"));
    QString error;
    EXPECT_EQ(engine::Engine::create(project, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("app.so"))) << error.toStdString();
}

} // namespace
