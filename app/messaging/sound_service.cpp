#include "app/messaging/sound_service.h"

#include "app/core/console_log.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_sync.h"
#include "app/service/files/image_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFileInfo>

#include <algorithm>

namespace app {

namespace {

bool soundPreference(const char* key, bool fallback)
{
    return PreferencesStore::instance().getBool(QString::fromLatin1(key), fallback);
}

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString stateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::detached:
        return QStringLiteral("AppLifecycleState.detached");
    case AppLifecycleState::resumed:
        return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("AppLifecycleState.hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("AppLifecycleState.paused");
    }
    return {};
}

// The desktop has no vibrator.
bool canVibrate() { return false; }

} // namespace

// ---- SoundService ----

SoundService::SoundService()
    : m_player(makeAudioPlayer())
{
}

SoundService::~SoundService() = default;

SoundService& SoundService::registered()
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* service = registry.tryFind<SoundService>()) {
        return *service;
    }
    return registry.put<SoundService>(std::make_unique<SoundService>(), {}, true);
}

QCoro::Task<SoundService*> SoundService::initService()
{
    ConsoleLog::write(QStringLiteral("init SoundService"));
    co_return this;
}

void SoundService::playAssetsAudio(const QString& asset, std::function<void()> atEnd)
{
    m_player->setVolume(kAssetVolume);
    const QString file = ImageUtils::assetFile(asset);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ConsoleLog::write(QStringLiteral("Audio play error: ") + asset + QStringLiteral(" is missing"));
        if (atEnd) {
            atEnd();
        }
        return;
    }
    m_player->play(file, false, std::move(atEnd));
}

void SoundService::playAudio(std::function<void()> onComplete, const QString& path)
{
    m_player->play(path, false, std::move(onComplete));
}

QCoro::Task<> SoundService::stopPlayAudio(std::function<void()> then)
{
    m_player->stop();
    if (then) {
        then();
    }
    co_return;
}

QCoro::Task<bool> SoundService::getPlaybackStatusReady() const { co_return isPlaybackReady(); }

void SoundService::onInit() { ConsoleLog::write(QStringLiteral("SoundService  onInit====>")); }
void SoundService::onReady() { ConsoleLog::write(QStringLiteral("SoundService  onReady====>")); }
void SoundService::onClose() { ConsoleLog::write(QStringLiteral("SoundService  onClose====>")); }

// ---- SoundPlayer ----

SoundPlayer& SoundPlayer::instance()
{
    static SoundPlayer player;
    return player;
}

void SoundPlayer::playOnce(const QString& asset)
{
    auto service = std::make_unique<SoundService>();
    SoundService* playing = service.get();
    m_playing.push_back(std::move(service));
    playing->playAssetsAudio(asset, [this, playing] {
        std::erase_if(m_playing, [playing](const std::unique_ptr<SoundService>& one) { return one.get() == playing; });
    });
}

void SoundPlayer::playerSend(std::optional<QString> path)
{
    if (soundPreference(prefs::kSendSound, true)) {
        playOnce(path.value_or(SoundsUtil::sendMessage));
        return;
    }
    ConsoleLog::write(QStringLiteral("playerSend 没有播放：铃声设置=>") +
                      flagText(soundPreference(prefs::kFloatingSound, true)));
}

void SoundPlayer::playerReceiver()
{
    const AppLifecycleState state = AppState::instance().state.value();
    const bool background = state == AppLifecycleState::paused || state == AppLifecycleState::hidden;
    const bool sound = soundPreference(prefs::kFloatingSound, true);
    if (sound && !background) {
        playOnce(SoundsUtil::receiveMessage);
    } else {
        ConsoleLog::write(QStringLiteral("playerReceiver 没有播放：铃声设置=>") + flagText(sound) +
                          QStringLiteral(" 后台状态=>") + stateName(state));
    }
    if (soundPreference(prefs::kFloatingShock, false)) {
        if (canVibrate()) {
            return;
        }
        ConsoleLog::write(QStringLiteral("不能振动"));
    }
}

// ---- VoicePlayManage ----

namespace {

void clearPlaying(MessageManagementService& store)
{
    for (const ChatMessagePtr& message : store.playingVoices) {
        message->isPlaying.setValue(false);
    }
}

} // namespace

QCoro::Task<> VoicePlayManage::startPlayAudio(MessageManagementService& store, QString path, ChatMessagePtr message,
                                              std::function<void()> onComplete, std::function<void()> onStart)
{
    if (!message) {
        co_return;
    }
    SoundService& service = SoundService::registered();
    if (service.isPlaybackReady() && !message->isPlaying.value()) {
        clearPlaying(store);
        store.playingVoices.clear();
        auto stopping = service.stopPlayAudio([&store, &service, path, message, onComplete, onStart] {
            store.playingVoices.push_back(message);
            message->isPlaying.setValue(true);
            if (onStart) {
                onStart();
            }
            service.playAudio(
                [message, onComplete] {
                    message->isPlaying.setValue(false);
                    ConsoleLog::write(QStringLiteral("执行多次吗？？？？？？ "));
                    if (onComplete) {
                        onComplete();
                    }
                },
                path);
        });
        co_await stopping;
        co_return;
    }
    // Recording, or a tap on the message that plays: whatever plays stops, without its completion.
    if (!store.playingVoices.empty()) {
        clearPlaying(store);
        auto stopping = service.stopPlayAudio();
        co_await stopping;
        store.playingVoices.clear();
    }
}

void VoicePlayManage::stopAudio(MessageManagementService& store)
{
    if (store.playingVoices.empty()) {
        return;
    }
    clearPlaying(store);
    framework::startTask(SoundService::registered().stopPlayAudio(), QStringLiteral("stopPlayAudio"));
}

void VoicePlayManage::voiceMessageStopPlay(MessageManagementService& store, const ChatMessagePtr& message)
{
    if (message && message->isPlaying.value()) {
        stopAudio(store);
    }
}

} // namespace app
