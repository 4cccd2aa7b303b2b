#include "app/calls/call_room.h"

#include "app/core/console_log.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The banner's surface: a tap anywhere outside its buttons opens the call.
class CallBanner final : public QWidget {
public:
    explicit CallBanner(VoiceCallNotificationScreen::Request request)
        : m_request(std::move(request))
    {
        setObjectName(QStringLiteral("voiceCallBanner"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#voiceCallBanner { background:#2B2B36; border-radius:12px; }"
                                     "QLabel { color:white; }"));
        setFixedSize(360, 84);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto* texts = new QVBoxLayout;
        auto* name = makePlainLabel(m_request.nickName, uiFont(16, 600), Qt::white, Qt::AlignLeft, this);
        name->setObjectName(QStringLiteral("bannerNickName"));
        texts->addWidget(name);
        auto* users = makePlainLabel(QString(), uiFont(12), QColor(0xFFB0B0BC), Qt::AlignLeft, this);
        users->setObjectName(QStringLiteral("bannerRoomUsers"));
        texts->addWidget(users);
        row->addLayout(texts, 1);
        if (const auto* list = m_request.roomUsers) {
            const auto showUsers = [users](const QList<ChatUserModel>& all) {
                QStringList names;
                for (const ChatUserModel& user : all) {
                    names.append(user.nickName);
                }
                users->setText(names.join(QStringLiteral(", ")));
            };
            showUsers(list->value());
            list->listen(users, showUsers);
        }
        auto* decline = new QPushButton(framework::translate(QStringLiteral("decline_call")), this);
        decline->setObjectName(QStringLiteral("bannerDecline"));
        decline->setStyleSheet(QStringLiteral("background:#F9003C; color:white; border-radius:6px; padding:6px 12px;"));
        auto* answer = new QPushButton(framework::translate(QStringLiteral("answer_call")), this);
        answer->setObjectName(QStringLiteral("bannerAnswer"));
        answer->setStyleSheet(QStringLiteral("background:#1DB954; color:white; border-radius:6px; padding:6px 12px;"));
        row->addWidget(decline);
        row->addWidget(answer);
        connect(answer, &QPushButton::clicked, this, [this] { act(m_request.onAnswer); });
        connect(decline, &QPushButton::clicked, this, [this] { act(m_request.onDecline); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint())) {
            act(m_request.onOpen);
        }
    }

private:
    void act(const std::function<void()>& callback)
    {
        // The callback may close the banner itself; keep it alive until it returns.
        const auto call = callback;
        if (call) {
            call();
        }
        VoiceCallNotificationScreen::handleClose();
    }

    VoiceCallNotificationScreen::Request m_request;
};

struct BannerState {
    bool showing = false;
    OverlayHost::Id overlay = 0;
    QPointer<QWidget> widget;
};

BannerState& bannerState()
{
    static BannerState state;
    return state;
}

} // namespace

SingleAudioPlayer& SingleAudioPlayer::instance()
{
    static SingleAudioPlayer player;
    return player;
}

void SingleAudioPlayer::startAudioPlay(const QString& sound, bool isLoop)
{
    const QString file = ImageUtils::assetFile(sound);
    const bool playable = !file.isEmpty() && QFileInfo::exists(file);
    if (!isLoop) {
        // The one-shot sound leaves the shared ring alone and frees its player at its end.
        if (!playable) {
            return;
        }
        auto player = makeAudioPlayer();
        AudioPlayer* playing = player.get();
        m_oneShots.push_back(std::move(player));
        playing->play(file, false, [this, playing] {
            std::erase_if(m_oneShots, [playing](const std::unique_ptr<AudioPlayer>& one) { return one.get() == playing; });
        });
        return;
    }
    m_sound = sound;
    if (!playable) {
        ConsoleLog::write(QStringLiteral("Audio play error: ") + sound + QStringLiteral(" is missing"));
        return;
    }
    if (!m_player) {
        m_player = makeAudioPlayer();
    }
    m_player->play(file, true, {});
}

void SingleAudioPlayer::stopAudioPlay()
{
    if (m_player) {
        m_player->stop();
        m_player->release();
        m_player.reset();
    }
    m_sound.clear();
}

namespace {
CallRing* ringing = nullptr;
} // namespace

CallRing::~CallRing()
{
    if (ringing == this) {
        ringing = nullptr;
    }
}

void CallRing::cancelRinging()
{
    if (ringing) {
        ringing->cancelTimer();
    }
}

void CallRing::start(std::function<void()> onTimeout, realtime::Scheduler* scheduler)
{
    ringing = this;
    m_timer = LifecycleTimer::periodic(
        std::chrono::seconds(1),
        [this, onTimeout = std::move(onTimeout)](LifecycleTimer&) {
            countdown -= 1;
            if (countdown <= 0) {
                // cancelTimer() destroys the timer that runs this callback: keep what is needed first.
                const auto timeout = onTimeout;
                cancelTimer();
                if (timeout) {
                    timeout();
                }
            }
        },
        scheduler);
}

void CallRing::cancelTimer()
{
    if (ringing == this) {
        ringing = nullptr;
    }
    SingleAudioPlayer::instance().stopAudioPlay();
    countdown = kRingSeconds;
    if (m_timer) {
        // Only disposed: this may run inside the timer's own tick; the next start() replaces it.
        m_timer->dispose();
    }
}

void VoiceCallNotificationScreen::show(Request request)
{
    BannerState& state = bannerState();
    if (state.showing) {
        return;
    }
    state.showing = true;
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    auto* banner = new CallBanner(std::move(request));
    state.widget = banner;
    OverlayOptions options;
    options.tag = QStringLiteral("voice_call_banner");
    options.clickMaskDismiss = false;
    options.maskColor = Qt::transparent;
    options.alignment = Qt::AlignHCenter | Qt::AlignTop;
    state.overlay = host->showOverlay(banner, options);
}

void VoiceCallNotificationScreen::handleClose()
{
    BannerState& state = bannerState();
    if (!state.showing) {
        return;
    }
    state.showing = false;
    if (OverlayHost* host = OverlayHost::current(); host && state.overlay != 0) {
        host->dismissId(state.overlay);
    }
    state.overlay = 0;
    state.widget.clear();
}

bool VoiceCallNotificationScreen::isShowing() { return bannerState().showing; }

QWidget* VoiceCallNotificationScreen::banner() { return bannerState().widget; }

} // namespace app
