#pragma once

#include "app/history/logic/history_lists.h"
#include "app/history/logic/search_history_home_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/core/common_dialog.h"
#include "app/ui_kit/time_labels.h"
#include "tests/media_preview/preview_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace history_test {

using namespace media_preview_test;

// What the history asks of the dialogs, as text lines ("loading saving", "success Saved").
class RecordingDialogs final : public app::CommonDialogStrategy {
public:
    explicit RecordingDialogs(QStringList* lines) : m_lines(lines) {}
    void showToastError(const QString& text) override { *m_lines << QStringLiteral("error ") + text; }
    void showSuccessToast(const QString& text) override { *m_lines << QStringLiteral("success ") + text; }
    void showImSnackBar(const QString&) override {}
    void showErrorImSnackBar(const QString&) override {}
    void showAlertDialog(std::function<void()>, const QString&, const QString&) override {}
    void showLoadingDialog(const QString& text) override { *m_lines << QStringLiteral("loading ") + text; }
    void showStopServiceAlertDialog(std::function<void()>, const QString&) override {}
    void showNewVersionDialog(const nlohmann::ordered_json&) override {}
    void showForwardingChatMsg(const nlohmann::ordered_json&) override { *m_lines << QStringLiteral("forward"); }
    void showSaveFile(const nlohmann::ordered_json&) override { *m_lines << QStringLiteral("save"); }
    void clearHistoryMessage(const QString&) override {}

private:
    QStringList* m_lines;
};

// The open conversation of the send path's fixture on a window with its overlay host; rows go into the
// conversation's table directly, so that the table's order is the order they were written in.
class HistoryTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        app::CommonDialog::instance().setStrategy(std::make_unique<RecordingDialogs>(&dialogs));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        app::MessageManagementService::instance().contacts().friends.clear();
        app::CommonDialog::instance().setStrategy(nullptr);
        PreviewTest::TearDown();
    }

    // A row of the peer's table, not listed in memory.
    ChatMessagePtr row(Json map, qint64 timeToken, bool own = false) {
        const int deleted = map.value("deleteStatue", 0);
        ChatMessagePtr made = unstored(std::move(map), timeToken, own);
        made->deleteStatue = deleted;
        testing_support::await(messages->insertDataToDataBase(kPeerChannel, made->toJson()));
        return made;
    }
    // The time token of a local date at noon.
    static qint64 tokenOn(int year, int month, int day) {
        return app::localToTimeToken(QDateTime(QDate(year, month, day), QTime(12, 0)));
    }
    static std::vector<qint64> tokensOf(const QList<ChatMessagePtr>& list) {
        std::vector<qint64> tokens;
        for (const ChatMessagePtr& m : list) {
            tokens.push_back(m->timetoken);
        }
        return tokens;
    }
    // Label and tokens of every group.
    static std::vector<std::pair<QString, std::vector<qint64>>> groupsOf(const app::HistoryGroups& groups) {
        std::vector<std::pair<QString, std::vector<qint64>>> shown;
        for (const app::HistoryGroup& group : groups) {
            shown.emplace_back(group.label, tokensOf(group.messages));
        }
        return shown;
    }
    // The confirmation on top of the overlay host, answered.
    bool answerDeleteDialog(bool sure) {
        auto* dialog = qobject_cast<app::PCCommonAlterDialog*>(host->topContent());
        if (!dialog) {
            return false;
        }
        QTest::mouseClick(sure ? dialog->sureButton() : dialog->cancelButton(), Qt::LeftButton);
        drain();
        return true;
    }
    QStringList dialogs;
    // What an alert callback was handed; its answer is given by the test.
    std::vector<app::ShowCupertinoDialogTwoActionsHMEvent> asked;
    app::HistoryAlert alert = [this](const app::ShowCupertinoDialogTwoActionsHMEvent& request) {
        asked.push_back(request);
    };
};

} // namespace history_test
