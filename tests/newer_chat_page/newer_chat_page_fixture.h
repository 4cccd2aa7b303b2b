#pragma once

#include "app/groups/group_pc_manager_controller.h"
#include "app/service/http/repository_impl.h"

#include "app/conversation/member_list_select.h"
#include "app/message_views/zavezozor_chat_body.h"
#include "app/message_views/zavezozor_chat_view.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "tests/newer_rows/newer_rows_fixture.h"

#include <QWheelEvent>

namespace newer_chat_page_test {

using namespace newer_rows_test;

inline const QString kUsagePath = QStringLiteral("manage/config/app/operate/log");

// The newer conversation page over the open conversation of the rows' fixture (the real send path, the API
// and real-time fakes, the contact store, the overlay host), with a connection feed the test sets and the
// usage reports going to the API fake.
class NewerChatPageTest : public NewerRowsTest {
protected:
    void SetUp() override {
        NewerRowsTest::SetUp();
        delete view;
        view = nullptr;
        app::setDefaultConnectionFeed(&feed);
        framework::Registry::instance().put(
            std::unique_ptr<app::RemoteDataSource>(
                std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; })),
            QString::fromLatin1(app::RemoteDataSource::kTag));
        // The group panel makes its controller over the registered repository.
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(*client, [] { return app::HttpSession{}; }),
            QString::fromLatin1(app::Repository::kTag));
    }

    void TearDown() override {
        host->dismissAll();
        delete page;
        QCoreApplication::processEvents();
        app::setDefaultConnectionFeed(nullptr);
        framework::Registry::instance().remove<app::GroupPCManagerController>({}, true);
        framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        framework::Registry::instance().remove<app::RemoteDataSource>(
            QString::fromLatin1(app::RemoteDataSource::kTag), true);
        NewerRowsTest::TearDown();
    }

    // The page over the window, laid out.
    app::ZavezozorChatView* makePage() {
        page = new app::ZavezozorChatView(std::nullopt, &window);
        page->setGeometry(0, 0, window.width(), window.height());
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    app::ZavezozorChatBody* body() const { return page->body(); }

    // Texts of n plain messages in the open conversation.
    void addTexts(int n, const QString& text = QStringLiteral("hello")) {
        for (int i = 0; i < n; ++i) {
            add(Json{{"mType", "text"}, {"text", text.toStdString()}});
        }
    }

    QStringList usageCodes() const {
        QStringList codes;
        for (const fakes::ApiRequest& request : server.requestsTo(kUsagePath)) {
            codes << QString::fromStdString(request.json().value("current_spstring", std::string()));
        }
        codes.sort();
        return codes;
    }

    // A wheel turn over a widget.
    static void wheel(QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    }

    // The group's members in the picker's controller.
    app::MemberListSelectController& members(int count) {
        auto& picker = framework::Registry::instance().put(
            std::make_unique<app::MemberListSelectController>(*repository, QStringLiteral("42")));
        // Its own first page comes from the API fake; the test's members replace it afterwards.
        drain();
        QList<app::FriendList> list;
        for (int i = 0; i < count; ++i) {
            list << friendOf(100 + i, QStringLiteral("member-%1").arg(i), QStringLiteral("Member %1").arg(i));
        }
        picker.memberList.assign(list);
        return picker;
    }

    app::SettableConnectionFeed feed{true};
    app::ZavezozorChatView* page = nullptr;
};

} // namespace newer_chat_page_test
