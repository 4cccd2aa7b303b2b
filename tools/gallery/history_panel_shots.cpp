// The desktop history panel of the one-to-one chat with Grace Hopper over the chat page: the list of every
// message with a picture, a video, a file, a reply and a voice note, the text category with the found
// messages marked, the calendar of a month, the pictures in selection mode under their pinned
// month headers with the bottom bar, the files with a row's menu open, and the newer file page's row swiped
// open to its actions. The lists are filled by hand: the
// gallery holds no conversation table.
#include "app/chat_screen/chat_reply_body.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/history/newer/zavezozor_media_history_views.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

qint64 tokenAt(int year, int month, int day, int hour) {
    return app::localToTimeToken(QDateTime(QDate(year, month, day), QTime(hour, 15)));
}

app::ChatMessagePtr made(nlohmann::ordered_json map, qint64 token, const char* nickName) {
    if (!map.contains("uuid")) {
        map["uuid"] = "d3f1a001-0000-4000-8000-000000010002";
    }
    return std::make_shared<app::ChatMessage>(token, std::make_shared<nlohmann::ordered_json>(std::move(map)),
                                              QString(), QString::fromUtf8(nickName), 0);
}

// A picture of one colour in the app's data folder, which the tiles may show.
QString tinted(const QString& folder, int index) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 120, 220));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("sans"), 28, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index + 1));
    const QString path = QDir(folder).filePath(QStringLiteral("history_%1.png").arg(index));
    image.save(path);
    return path;
}

// Lets the lists' own reads of the missing table fail before the hand-made content goes in.
void settleFor(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

bool captureHistoryPanel(const QDir& out, const Capture& capture) {
    bool ok = true;
    QWidget window;
    window.resize(1066, 800);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xFF7A7A85));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    app::OverlayHost::install(&window);
    window.show();

    framework::Registry& registry = framework::Registry::instance();
    const app::MessageBodyPtr grace = app::MessageBody::create(0, QStringLiteral("chdevgrace"));
    auto* home =
        &registry.put(std::make_unique<app::SearchHistoryHomeController>(QVariant::fromValue(grace)));
    QList<app::ChatMessagePtr> all{
        made({{"mType", "text"}, {"text", "Did the analytical engine notes arrive?"}},
             tokenAt(2026, 10, 3, 9), "Grace Hopper"),
        made({{"mType", "text"}, {"text", "Yes, the engine tables are in the shared folder."}},
             tokenAt(2026, 10, 3, 10), "Ada Lovelace"),
        made({{"mType", "text"}, {"text", "Compiling the engine report tonight."}}, tokenAt(2026, 11, 12, 21),
             "Grace Hopper"),
        made({{"mType", "text"}, {"text", "Lunch on Friday?"}}, tokenAt(2026, 12, 4, 12), "Grace Hopper"),
    };
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    // The list of every message shows each kind's body: a picture, a video, a file, a reply and a voice note.
    QList<app::ChatMessagePtr> kinds = all;
    kinds.insert(1, made({{"mType", "image"}, {"path", tinted(folder, 40).toStdString()}},
                         tokenAt(2026, 10, 3, 9) + 1, "Grace Hopper"));
    kinds.insert(3, made({{"mType", "video"},
                          {"path", "https://cdn.example/loom.mp4"},
                          {"url", tinted(folder, 41).toStdString()},
                          {"timeLength", 4}},
                         tokenAt(2026, 10, 3, 10) + 1, "Ada Lovelace"));
    kinds.insert(4, made({{"mType", "file"}, {"fileName", "engine-notes.pdf"}, {"size", 183500}},
                         tokenAt(2026, 10, 3, 10) + 2, "Grace Hopper"));
    const app::ChatMessagePtr answer = made({{"mType", "reply"},
                                             {"replyType", "text"},
                                             {"text", "Yes, and the second table too."},
                                             {"replyTimeToken", std::to_string(all[0]->timetoken)}},
                                            tokenAt(2026, 10, 3, 10) + 3, "Grace Hopper");
    kinds.insert(5, answer);
    kinds.insert(6,
                 made({{"mType", "voice"}, {"path", "https://cdn.example/greeting.mp3"}, {"timeLength", 75}},
                      tokenAt(2026, 10, 3, 10) + 4, "Grace Hopper"));
    app::ReplyQuote quote;
    quote.state = app::ReplyQuote::State::shown;
    quote.quoted = all[0];
    quote.name = QStringLiteral("Grace Hopper");
    quote.preview = QStringLiteral("Did the analytical engine notes arrive?");
    app::ReplyQuotes::instance().preset(grace->sendChannel, answer->timetoken, quote);
    home->allMessages.assign(kinds);

    app::FriendList friendRecord;
    friendRecord.nickName = QStringLiteral("Grace Hopper");
    auto* panel = new app::PCSearchHistoryView(friendRecord, std::nullopt, &window);
    panel->setFixedSize(767, 733);
    panel->move((window.width() - 767) / 2, (window.height() - 733) / 2);
    panel->show();
    app::PCChatHistoryManageView* manage = panel->manageView();
    manage->useController(home);

    settleFor(400);
    if (auto* text = qobject_cast<app::PCTextListHistoryView*>(manage->content())) {
        // The pointer over the video's row shows its link.
        const QList<app::PCTextListSearchCell*> cells = text->cells();
        if (cells.size() > 2) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(cells[2], &enter);
        }
    }
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_all.png")), 600);
    if (auto* text = qobject_cast<app::PCTextListHistoryView*>(manage->content())) {
        text->allList()->verticalScrollBar()->setValue(text->allList()->verticalScrollBar()->maximum());
    }
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_all_end.png")), 400);

    home->searchText.setValue(QStringLiteral("engine"));
    home->isSearching.setValue(true);
    home->searchResults.assign({all[0], all[1], all[2]});
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_text.png")), 400);

    home->currentType.setValue(app::MessageBodyType::date);
    settleEventsUntil([&] { return registry.isRegistered<app::PCDateListHistoryItemViewController>(); });
    if (auto* dates = registry.tryFind<app::PCDateListHistoryItemViewController>()) {
        settleFor(300);
        dates->date.setValue({{QStringLiteral("10/2026"), {3, 9, 21}},
                              {QStringLiteral("11/2026"), {2, 12, 13, 27}},
                              {QStringLiteral("12/2026"), {1, 4, 9, 15}}});
        dates->selectYearOrMonth.setValue(2);
    }
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_date.png")), 400);

    home->currentType.setValue(app::MessageBodyType::image);
    settleEventsUntil([&] { return registry.isRegistered<app::PictureListHistoryController>(); });
    if (auto* pictures = registry.tryFind<app::PictureListHistoryController>()) {
        settleFor(300);
        app::HistoryGroups groups;
        int index = 0;
        for (const auto& [label, count] :
             std::vector<std::pair<QString, int>>{{QStringLiteral("12/2026"), 8},
                                                  {QStringLiteral("11/2026"), 6},
                                                  {QStringLiteral("10/2026"), 9}}) {
            app::HistoryGroup group{label, {}};
            for (int i = 0; i < count; ++i, ++index) {
                group.messages.append(
                    made({{"mType", "image"}, {"path", tinted(folder, index).toStdString()}},
                         tokenAt(2026, 10, 1, 1) + index, "Grace Hopper"));
            }
            groups.append(group);
        }
        pictures->searchTimeList.setValue(groups);
        pictures->isMultiSelect.setValue(true);
        pictures->selectedMap.update([&](auto& map) {
            map.insert(groups[0].messages[1]->timetoken, true);
            map.insert(groups[1].messages[2]->timetoken, true);
        });
        settleFor(300);
        if (auto* scroll = manage->content()->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(120);
        }
    }
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_pictures.png")), 500);

    home->currentType.setValue(app::MessageBodyType::file);
    settleEventsUntil([&] { return registry.isRegistered<app::FileListHistoryController>(); });
    if (auto* files = registry.tryFind<app::FileListHistoryController>()) {
        settleFor(300);
        files->searchTimeList.setValue(
            {{QStringLiteral("12/2026"),
              {made({{"mType", "file"}, {"fileName", "engine-notes.pdf"}, {"size", 183500}},
                    tokenAt(2026, 12, 4, 9), "Grace Hopper"),
               made({{"mType", "file"}, {"fileName", "tables.xlsx"}, {"size", 48200}},
                    tokenAt(2026, 12, 2, 14), "Ada Lovelace")}},
             {QStringLiteral("11/2026"),
              {made({{"mType", "file"}, {"fileName", "compiler-draft.docx"}, {"size", 921600}},
                    tokenAt(2026, 11, 20, 16), "Grace Hopper")}}});
        settleFor(300);
        if (auto* list = manage->content()->findChild<QListView*>()) {
            emit list->customContextMenuRequested(QPoint(220, 80));
        }
    }
    ok &= capture(&window, out.filePath(QStringLiteral("history_panel_files.png")), 500);
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
    }

    // The newer file page's rows, the first one swiped open to its three actions.
    if (auto* files = registry.tryFind<app::FileListHistoryController>()) {
        QWidget page;
        page.resize(420, 240);
        page.setAutoFillBackground(true);
        auto* rows = new QVBoxLayout(&page);
        rows->setContentsMargins(0, 20, 0, 0);
        rows->setSpacing(0);
        QList<app::FileHistoryCellWidget*> cells;
        for (const app::HistoryGroup& group : files->searchTimeList.value()) {
            for (const app::ChatMessagePtr& message : group.messages) {
                cells.append(new app::FileHistoryCellWidget(message, files, &page));
                rows->addWidget(cells.last());
            }
        }
        rows->addStretch(1);
        page.show();
        settleFor(200);
        if (!cells.isEmpty()) {
            cells.first()->slide()->jumpTo(cells.first()->actionWidth());
        }
        ok &= capture(&page, out.filePath(QStringLiteral("history_file_row_actions.png")), 600);
    }
    delete panel;
    return ok;
}
