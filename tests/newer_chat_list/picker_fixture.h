#pragma once

#include "app/contacts/friends_list_controller.h"
#include "app/contacts/friends_list_view.h"
#include "app/ui_kit/page_sources.h"
#include "framework/navigator.h"
#include "newer_list_fixture.h"

#include <QStackedWidget>

namespace newer_list_test {

inline const QString kMembersPath = QStringLiteral("manage/group/member_list");
inline const QString kCreatePath = QStringLiteral("manage/group/create_group");
inline const QString kRenamePath = QStringLiteral("manage/group/update_group");
inline const QString kKickPath = QStringLiteral("manage/group/kick_out_groups");
inline const QString kJoinPath = QStringLiteral("manage/group/join_in_groups");

// The picker's route in a navigator of its own over the test's store and API; "/chat-new" is a bare page.
class PickerTest : public NewerListTest {
protected:
    void SetUp() override {
        NewerListTest::SetUp();
        const app::PageSources::PageSource picker = app::PageSources::find(QStringLiteral("/friends-list"));
        ASSERT_TRUE(picker.page);
        QList<framework::RoutePage> routes;
        framework::RoutePage home;
        home.name = QStringLiteral("/home");
        home.page = [] { return new QWidget; };
        routes.append(home);
        framework::RoutePage pickerPage;
        pickerPage.name = QStringLiteral("/friends-list");
        pickerPage.page = picker.page;
        pickerPage.binding = picker.binding;
        routes.append(pickerPage);
        framework::RoutePage chat;
        chat.name = QStringLiteral("/chat-new");
        chat.page = [] { return new QWidget; };
        routes.append(chat);
        navigator = std::make_unique<framework::Navigator>(routes);
        framework::Navigator::setInstance(navigator.get());
        window->layout()->addWidget(navigator->view());
        window->show();
        navigator->open(QStringLiteral("/home"));
    }

    void TearDown() override {
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        QCoreApplication::processEvents();
        framework::Registry::instance().remove<app::FriendsListController>({}, true);
        NewerListTest::TearDown();
    }

    // A friend in the contact store.
    app::FriendList addFriend(qint64 userId, const QString& nickName, const QString& remark = {},
                              bool cancelled = false) {
        app::FriendList contact;
        contact.id = userId;
        contact.userId = userId;
        contact.userUUid = QStringLiteral("uuid-%1").arg(userId);
        contact.nickName = nickName;
        if (!remark.isEmpty()) {
            contact.friendRemark = remark;
        }
        contact.avatar = QStringLiteral("https://pics.example/%1.png").arg(userId);
        contact.selfChannelName = QStringLiteral("chself%1").arg(userId);
        contact.chatChannelName = QStringLiteral("chchat%1").arg(userId);
        contact.isCancelAccount = cancelled;
        conversations->contacts().friends.add(userId, contact);
        return contact;
    }

    // Opens the picker with the parameters; its controller over the test's repository and store.
    app::FriendsListController* openPicker(const QMap<QString, QString>& parameters) {
        framework::Registry& registry = framework::Registry::instance();
        registerPicker();
        navigator->open(QStringLiteral("/friends-list"), {}, parameters);
        QCoreApplication::processEvents();
        return registry.tryFind<app::FriendsListController>();
    }

    // The picker's controller, made at its route's first look-up, over the test's repository and store.
    void registerPicker() {
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::FriendsListController>({}, true);
        registry.lazyPut<app::FriendsListController>([this] {
            app::FriendsListController::Options options;
            options.store = conversations.get();
            return std::make_unique<app::FriendsListController>(*repository, options);
        });
    }

    // The view of the picker on top (a closed one waits for its deletion).
    app::ZavezozorFriendsListView* pickerView() const {
        const framework::Route* top = navigator->current();
        return top ? qobject_cast<app::ZavezozorFriendsListView*>(top->widget.data()) : nullptr;
    }

    static QStringList uuidsOf(const QList<app::FriendList>& list) {
        QStringList uuids;
        for (const app::FriendList& contact : list) {
            uuids << contact.userUUid.value_or(QString());
        }
        return uuids;
    }

    // Lets the search field's committed text reach the search (it is told after the frame).
    void commitFrame() {
        clock.advance(20);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<framework::Navigator> navigator;
};

} // namespace newer_list_test
