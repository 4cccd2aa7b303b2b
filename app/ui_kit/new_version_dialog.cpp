#include "app/ui_kit/new_version_dialog.h"

#include "app/core/app_theme.h"
#include "app/core/console_log.h"
#include "app/service/files/downloads.h"
#include "app/service/local_files.h"
#include "app/service/version_check.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

NewVersionServices defaultNewVersionServices()
{
    return {
        [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); },
        [] { return QDateTime::currentDateTime(); },
        [](const QString& path) { return WindowsOpenFileClass::showInFileManager(path); },
        [](int code) { QCoreApplication::exit(code); },
    };
}

NewVersionServices& newVersionServices()
{
    static NewVersionServices installed = defaultNewVersionServices();
    return installed;
}

QString versionField(const Json& version, const char* key)
{
    if (!version.is_object()) {
        return {};
    }
    const auto found = version.find(key);
    if (found == version.end() || found->is_null()) {
        return {};
    }
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

QLabel* centredText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = makePlainLabel(text, font, color, Qt::AlignCenter, parent);
    label->setWordWrap(true);
    return label;
}

void paintCard(QWidget* widget, const QRectF& area, qreal radius, const QColor& fill)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    painter.fillPath(path, fill);
}

// One running update download: the indicator to close and the file it writes.
struct UpdateDownload {
    QPointer<OverlayHost> host;
    OverlayHost::Id loading = 0;
    QString path;
    QString version;
    bool ended = false;

    void closeIndicator()
    {
        if (host && loading != 0) {
            host->dismissId(loading);
        }
        loading = 0;
    }
    void finish()
    {
        if (ended) {
            return;
        }
        ended = true;
        closeIndicator();
        // The installer lies in the user's own Downloads folder: it gets his usual mode, not the app's.
        platform::giveUsualMode(path);
        NewVersionDialog::showDownloadFinished(path, version);
    }
    void fail(const QString& error)
    {
        if (ended) {
            return;
        }
        ended = true;
        closeIndicator();
        ConsoleLog::write(QStringLiteral("update download failed: ") + error, true);
        QFile::remove(path);
        showToastTextCenter(framework::translate(QStringLiteral("request_failure")));
    }
};
} // namespace

void NewVersionDialog::setServices(NewVersionServices next)
{
    const NewVersionServices base = defaultNewVersionServices();
    newVersionServices().downloadsFolder =
        next.downloadsFolder ? std::move(next.downloadsFolder) : base.downloadsFolder;
    newVersionServices().now = next.now ? std::move(next.now) : base.now;
    newVersionServices().reveal = next.reveal ? std::move(next.reveal) : base.reveal;
    newVersionServices().exit = next.exit ? std::move(next.exit) : base.exit;
}

OverlayHost::Id NewVersionDialog::showNewVersionAlertDialog(const Json& appVersion)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        framework::reportError(QStringLiteral("No window to show the new-version dialog on"));
        return 0;
    }
    const int width = host->window() ? host->window()->width() : 390;
    auto* alert = new NewVersionAlert(appVersion, width);
    OverlayOptions options;
    options.clickMaskDismiss = false;
    options.permanent = true;
    options.tag = QStringLiteral("new_version");
    const OverlayHost::Id id = host->showOverlay(alert, options);
    QPointer<OverlayHost> guard(host);
    alert->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

QCoro::Task<> NewVersionDialog::sureUpdate(Json appVersion)
{
    co_await download(versionField(appVersion, "download_url"), versionField(appVersion, "app_version"));
}

QString NewVersionDialog::targetPath(const QDateTime& time)
{
    QString folder = newVersionServices().downloadsFolder();
    if (folder.isEmpty()) {
        folder = QDir::homePath() + QStringLiteral("/Downloads");
    }
    if (!QFileInfo(folder).isDir()) {
        platform::makeUserFolder(folder);
    }
    return QDir::toNativeSeparators(folder) + QDir::separator() + installerFileName(time);
}

QCoro::Task<> NewVersionDialog::download(QString url, QString version)
{
    auto state = std::make_shared<UpdateDownload>();
    state->path = targetPath(newVersionServices().now());
    state->version = version;
    ConsoleLog::write(QStringLiteral("appDocPath ===   ") + state->path);
    state->host = OverlayHost::current();
    if (state->host) {
        state->loading = state->host->showDialog(new LoadingBox(QString()), false);
    }
    // The download of this name starts from nothing: a file left by an earlier update of the same name is
    // replaced, not appended to.
    QFile::remove(state->path);

    DownLoadUtils utils;
    utils.progress = std::make_shared<ProgressImpl>();
    utils.file = state->path;
    utils.onDone = [state] { state->finish(); };
    utils.onProgress = [](qint64, qint64) {};
    utils.onError = [state](const QString& error, const QString&) { state->fail(error); };
    try {
        auto started = Down::download(url, std::move(utils));
        (void)co_await std::move(started);
    } catch (const std::exception& error) {
        state->fail(QString::fromUtf8(error.what()));
    } catch (...) {
        state->fail(QStringLiteral("unknown error"));
    }
}

OverlayHost::Id NewVersionDialog::showDownloadFinished(const QString& path, const QString& version)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return 0;
    }
    auto* view = new DownloadFinishedView(path, version);
    OverlayOptions options;
    options.clickMaskDismiss = false;
    const OverlayHost::Id id = host->showOverlay(view, options);
    QPointer<OverlayHost> guard(host);
    view->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

void NewVersionDialog::openFile(const QString& path)
{
    if (!newVersionServices().reveal(path)) {
        ConsoleLog::write(QStringLiteral("the downloaded update could not be shown: ") + path, true);
    }
    // The program ends whether or not the file manager could show the file.
    QTimer::singleShot(kExitDelayMs, [] { newVersionServices().exit(0); });
}

void installNewVersionDialog()
{
    auto& actions = ImCommonDialogStrategy::messageActions();
    if (!actions.showNewVersion) {
        actions.showNewVersion = [](const Json& version) {
            NewVersionDialog::showNewVersionAlertDialog(version);
        };
    }
}

// ---------------------------------------------------------------------------------------------------------------

NewVersionAlert::NewVersionAlert(const Json& appVersion, int windowWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newVersionAlert"));
    setFixedWidth(std::max(260, windowWidth - 66));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 20, 15, 0);
    column->setSpacing(0);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedHeight(94);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("new_ver"), QSize(94, 94)));
    column->addWidget(picture);
    column->addSpacing(20);
    auto* title = centredText(keyText("new_version_online"), uiFont(22, 700), Qt::black, this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(16);
    auto* text = centredText(keyText("update_text"), uiFont(16), Qt::black, this);
    text->setObjectName(QStringLiteral("text"));
    column->addWidget(text);
    column->addSpacing(20);

    const Json version = appVersion;
    const auto update = [this, version] {
        // A forced close: the dialog is permanent.
        const std::function<void()> close = m_close;
        runUiCallback(close);
        framework::startTask(NewVersionDialog::sureUpdate(version), QStringLiteral("update download"));
    };
    const bool forced = versionField(appVersion, "is_must_update") == QLatin1String("2");
    if (forced) {
        MyButtonOptions style;
        style.width = 324;
        style.height = 57;
        m_update = new MyButton(update, keyText("now_update"), style, this);
        column->addWidget(m_update, 0, Qt::AlignHCenter);
    } else {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        MyButtonOptions cancelStyle;
        cancelStyle.width = kFillWidth;
        cancelStyle.height = 57;
        cancelStyle.backgroundColor = preferredTheme().focusColor;
        m_cancel = new MyButton(
            [this] {
                const std::function<void()> close = m_close;
                runUiCallback(close);
            },
            keyText("cancel_update"), cancelStyle, this);
        m_cancel->setObjectName(QStringLiteral("cancel_update"));
        row->addWidget(m_cancel, 1);
        MyButtonOptions updateStyle;
        updateStyle.width = kFillWidth;
        updateStyle.height = 57;
        m_update = new MyButton(update, keyText("now_update"), updateStyle, this);
        row->addWidget(m_update, 1);
        column->addLayout(row);
    }
    m_update->setObjectName(QStringLiteral("now_update"));
    column->addSpacing(20);
}

void NewVersionAlert::paintEvent(QPaintEvent* /*event*/)
{
    paintCard(this, rect(), 20, Qt::white);
}

DownloadFinishedView::DownloadFinishedView(const QString& path, const QString& version, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadFinished"));
    setFixedSize(361, 620);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setGeometry(0, 70, 361, 540);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    column->addStretch();

    const QColor textColor = preferredTheme().dividerColor;
    auto* done = centredText(keyText("Download_successful"), uiFont(14), textColor, card);
    done->setObjectName(QStringLiteral("successful"));
    column->addWidget(done);
    column->addSpacing(20);

    m_versionLine = framework::translate(QStringLiteral("The_new_version1")) + QStringLiteral("（") +
                    version + QStringLiteral("）") +
                    framework::translate(QStringLiteral("The_new_version2")) +
                    framework::translate(QStringLiteral("automatically_install_restart"));
    auto* versionLabel = centredText(m_versionLine, uiFont(14), textColor, card);
    versionLabel->setObjectName(QStringLiteral("versionLine"));
    versionLabel->setContentsMargins(20, 0, 20, 0);
    column->addWidget(versionLabel);
    column->addSpacing(20);

    auto* hints = new QWidget(card);
    hints->setObjectName(QStringLiteral("hints"));
    hints->setStyleSheet(
        QStringLiteral("#hints { background-color: rgba(255, 255, 255, 8); border-radius: 15px; }"));
    auto* hintColumn = new QVBoxLayout(hints);
    hintColumn->setContentsMargins(15, 15, 15, 15);
    hintColumn->setSpacing(0);
    QColor faint = preferredTheme().dividerColor;
    faint.setAlphaF(0.4);
    const auto hint = [&](const QString& text, qreal size, const QColor& color) {
        auto* label = makePlainLabel(text, uiFont(size), color, Qt::AlignLeft | Qt::AlignVCenter, hints);
        label->setWordWrap(true);
        return label;
    };
    hintColumn->addWidget(hint(keyText("if_not_update"), 10, faint));
    hintColumn->addSpacing(20);
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(hint(QStringLiteral("1、") + keyText("click"), 13, faint));
    first->addWidget(hint(QStringLiteral("'") + keyText("install") + QStringLiteral("'"), 14,
                          preferredTheme().dividerColor));
    first->addWidget(hint(keyText("Button_to_view_download"), 13, faint), 1);
    hintColumn->addLayout(first);
    hintColumn->addSpacing(10);
    hintColumn->addWidget(
        hint(QStringLiteral("2、") + keyText("select") + keyText("decompression"), 13, faint));
    hintColumn->addSpacing(10);
    // The last hint is looked up once more as a key; a text that is no key stays as it is.
    const QString last = framework::translate(framework::translate(QStringLiteral("the_version_5")));
    hintColumn->addWidget(hint(QStringLiteral("3、") + last, 13, faint));
    hintColumn->addSpacing(10);
    auto* hintHolder = new QHBoxLayout;
    hintHolder->setContentsMargins(20, 0, 20, 0);
    hintHolder->addWidget(hints);
    column->addLayout(hintHolder);
    column->addSpacing(20);

    MyButtonOptions style;
    style.width = 325;
    style.height = 57;
    style.backgroundColor = preferredTheme().focusColor;
    m_restart = new MyButton(
        [this, path] {
            const std::function<void()> close = m_close;
            runUiCallback(close);
            NewVersionDialog::openFile(path);
        },
        keyText("auto_restart"), style, card);
    m_restart->setObjectName(QStringLiteral("auto_restart"));
    column->addWidget(m_restart, 0, Qt::AlignHCenter);
    column->addStretch();

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry((361 - 133) / 2, 0, 133, 133);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("downloaded-img"), QSize(133, 133)));
    picture->raise();
}

void DownloadFinishedView::paintEvent(QPaintEvent* /*event*/)
{
    const ThemeRecord& current = preferredTheme();
    QColor fill = current.darkBrightness ? QColor(0xFF1E2429) : current.canvasColor;
    if (!current.darkBrightness) {
        fill.setAlphaF(0.81);
    }
    paintCard(this, QRectF(0, 70, 361, 540), 20, fill);
}

} // namespace app
