// The friend picker's page with a real controller over the fakes: the title and counted confirm label of each
// mode, card mode's empty state, locked rows, the search results' ticks, the avatar strip and the focus.
#include "picker_fixture.h"

#include "app/core/translation_service.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/az_list_view.h"
#include "app/ui_kit/kit_buttons.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace newer_list_test {
namespace {

using app::FriendsListController;
using app::FriendsListRow;
using app::FriendsSearchView;
using app::JumpType;
using app::ZavezozorFriendsListView;

const QString kPickerUsagePath = QStringLiteral("manage/config/app/operate/log");

Json pickerPageMember(qint64 userId, const QString& uuid, const QString& nickName, int type) {
    return Json{{"id", QString::number(userId).toStdString()},
                {"groupId", 42},
                {"userId", userId},
                {"userUUid", uuid.toStdString()},
                {"nickName", nickName.toStdString()},
                {"avatar", ""},
                {"selfChannelName", QStringLiteral("chmember%1").arg(userId).toStdString()},
                {"memberType", type}};
}

class PickerPageTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; }),
            QString::fromLatin1(app::RemoteDataSource::kTag), true);
        server.on(kPickerUsagePath, ApiAnswer::success());
    }
    void TearDown() override {
        framework::Registry::instance().remove<app::RemoteDataSource>(QString::fromLatin1(app::RemoteDataSource::kTag),
                                                                      true);
        PickerTest::TearDown();
    }

    void addFriends(int count) {
        for (int id = 11; id < 11 + count; ++id) {
            addFriend(id, QStringLiteral("Friend %1").arg(id));
        }
    }

    QStringList usageCodes() const {
        QStringList codes;
        for (const fakes::ApiRequest& request : server.requestsTo(kPickerUsagePath)) {
            codes << QString::fromStdString(request.json().value("current_spstring", std::string()));
        }
        return codes;
    }

    FriendsListRow* rowOf(const QString& uuid) const {
        for (FriendsListRow* row : pickerView()->rows()) {
            if (row->uuid() == uuid) {
                return row;
            }
        }
        return nullptr;
    }

    void tapBox(FriendsListRow* row) {
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->boxRect().center().toPoint());
        clock.advance(400);
        QCoreApplication::processEvents();
    }
    void tapRow(FriendsListRow* row) {
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 30, row->height() / 2));
        clock.advance(400);
        QCoreApplication::processEvents();
    }
};

TEST_F(PickerPageTest, EachModeHasItsTitleAndItsCountedConfirmLabel) {
    struct Case {
        const char* type;
        const char* title;
        const char* confirm;
    };
    const Case cases[] = {
        {"card", "friend_list", "OK"},
        {"createGroup", "pop_group", "OK"},
        {"addFriendToGroup", "group_list", "OK"},
        {"deleteGroupNumber", "group_list", "remove_members"},
        {"somethingElse", "friend_list", "OK"},
    };
    addFriends(5);
    Json list = Json::array();
    for (int id = 11; id < 16; ++id) {
        list.push_back(pickerPageMember(id, QStringLiteral("uuid-%1").arg(id), QStringLiteral("Friend %1").arg(id), 2));
    }
    server.on(kMembersPath, ApiAnswer::success(Json{{"pageNum", 0}, {"pageSize", 50}, {"list", list}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FriendsListController* picker = openPicker({{QStringLiteral("type"), QString::fromLatin1(c.type)},
                                                    {QStringLiteral("groupId"), QStringLiteral("42")},
                                                    {QStringLiteral("groupOwnerUserUUid"), kOwnUuid}});
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(waitUntil([&] { return picker->allList.size() == 5; }));
        ZavezozorFriendsListView* view = pickerView();
        EXPECT_EQ(view->title()->text(), app::text(c.title));
        EXPECT_EQ(view->confirmText(), app::text(c.confirm));
        // Card and plain mode pick no one for the button.
        if (picker->jumpType.value() != JumpType::card && picker->jumpType.value() != JumpType::none) {
            for (int id : {11, 12, 13}) {
                picker->addCheckItem(QStringLiteral("uuid-%1").arg(id));
            }
            EXPECT_EQ(view->confirmText(), app::text(c.confirm) + QStringLiteral("(3)"));
            EXPECT_EQ(view->confirmButton()->objectName(), QStringLiteral("friendsListConfirm"));
        }
        navigator->back();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ZavezozorFriendsListView::confirmLabel(JumpType::deleteGroupNumber, 3),
              app::text("remove_members") + "(3)");
    EXPECT_EQ(ZavezozorFriendsListView::confirmLabel(JumpType::createGroup, 0), app::text("OK"));
}

TEST_F(PickerPageTest, CardModeWithoutCandidatesShowsOnlyTheEmptyState) {
    for (const char* type : {"card", "createGroup"}) {
        SCOPED_TRACE(type);
        openPicker({{QStringLiteral("type"), QString::fromLatin1(type)}});
        ZavezozorFriendsListView* view = pickerView();
        ASSERT_NE(view, nullptr);
        const bool card = QLatin1String(type) == QLatin1String("card");
        EXPECT_EQ(view->emptyState()->isVisibleTo(view), card);
        EXPECT_EQ(view->searchView()->isVisibleTo(view), !card);
        EXPECT_EQ(view->fullList()->isVisibleTo(view), !card);
        EXPECT_TRUE(view->rows().isEmpty());
        navigator->back();
        QCoreApplication::processEvents();
    }
}

TEST_F(PickerPageTest, PresentMembersAreTickedDimmedAndDeafButStillCounted) {
    addFriends(3);
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("addFriendToGroup")},
                                                {QStringLiteral("groupId"), QStringLiteral("42")},
                                                {QStringLiteral("fUuids"), QStringLiteral("uuid-11")}});
    ASSERT_NE(picker, nullptr);
    FriendsListRow* present = rowOf(QStringLiteral("uuid-11"));
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(present->isLocked());
    tapRow(present);
    tapBox(rowOf(QStringLiteral("uuid-11")));
    EXPECT_TRUE(picker->selectedList.isEmpty());
    tapBox(rowOf(QStringLiteral("uuid-12")));
    tapRow(rowOf(QStringLiteral("uuid-13")));
    EXPECT_EQ(uuidsOf(picker->selectedList.value()), (QStringList{QStringLiteral("uuid-12"), QStringLiteral("uuid-13")}));
    ASSERT_TRUE(waitUntil([&] { return usageCodes().size() >= 4; }));
    // Each code goes out in a request of its own, not awaited: they may reach the server in any order.
    QStringList codes = usageCodes();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("aeh***001"), QStringLiteral("aeh***001"),
                                  QStringLiteral("aeh***002"), QStringLiteral("aeh***002")}));
}

TEST_F(PickerPageTest, RemovalTicksShowInTheResultsAndATickReturnsToTheFullList) {
    Json list = Json::array({pickerPageMember(21, QStringLiteral("uuid-21"), QStringLiteral("Rita"), 2),
                             pickerPageMember(22, QStringLiteral("uuid-22"), QStringLiteral("Ron"), 2),
                             pickerPageMember(23, QStringLiteral("uuid-23"), QStringLiteral("Sam"), 2)});
    server.on(kMembersPath, ApiAnswer::success(Json{{"pageNum", 0}, {"pageSize", 50}, {"list", list}}));
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("deleteGroupNumber")},
                                                {QStringLiteral("groupId"), QStringLiteral("42")},
                                                {QStringLiteral("groupOwnerUserUUid"), kOwnUuid}});
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->allList.size() == 3; }));
    EXPECT_TRUE(qobject_cast<app::ZavezozorDeleteFriendItem*>(rowOf(QStringLiteral("uuid-21"))) != nullptr);
    tapBox(rowOf(QStringLiteral("uuid-21")));
    EXPECT_TRUE(picker->getCheckStatus(QStringLiteral("uuid-21")));
    ASSERT_TRUE(waitUntil([&] { return !usageCodes().isEmpty(); }));
    EXPECT_EQ(usageCodes().value(0), QStringLiteral("aeh***004"));

    pickerView()->searchField()->setText(QStringLiteral("R"));
    commitFrame();
    ASSERT_EQ(pickerView()->rows().size(), 2);
    EXPECT_EQ(pickerView()->rowTexts(), (QStringList{QStringLiteral("Rita"), QStringLiteral("Ron")}));
    EXPECT_TRUE(rowOf(QStringLiteral("uuid-21"))->isTicked()) << "the full list's tick";
    EXPECT_FALSE(rowOf(QStringLiteral("uuid-22"))->isTicked());
    EXPECT_EQ(rowOf(QStringLiteral("uuid-22"))->highlight(), QStringLiteral("R"));
    EXPECT_EQ(pickerView()->resultList()->barLetters(), pickerView()->fullList()->barLetters());

    tapRow(rowOf(QStringLiteral("uuid-22")));
    EXPECT_TRUE(picker->getCheckStatus(QStringLiteral("uuid-22")));
    EXPECT_TRUE(pickerView()->searchField()->text().isEmpty());
    EXPECT_EQ(pickerView()->rows().size(), 3) << "back on the full list";
    EXPECT_EQ(pickerView()->confirmText(), app::text("remove_members") + QStringLiteral("(2)"));

    // Nothing found: the note instead of a list.
    pickerView()->searchField()->setText(QStringLiteral("zz"));
    commitFrame();
    EXPECT_TRUE(pickerView()->rows().isEmpty());
    EXPECT_TRUE(pickerView()->noResult()->isVisibleTo(pickerView()));
}

TEST_F(PickerPageTest, TheStripStaysFourAvatarsWideAndAScrollTakesTheFocus) {
    struct Width {
        qsizetype ticked;
        double width;
    };
    for (const Width& w : {Width{0, 15}, Width{1, 49.33}, Width{4, 149.32}, Width{5, 149.32}, Width{9, 149.32}}) {
        EXPECT_NEAR(FriendsSearchView::stripWidth(w.ticked), w.width, 0.01) << w.ticked;
    }
    addFriends(12);
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("createGroup")}});
    ASSERT_NE(picker, nullptr);
    FriendsSearchView* bar = pickerView()->searchView();
    EXPECT_EQ(picker->strip, bar);
    for (int id = 11; id < 17; ++id) {
        picker->addCheckItem(QStringLiteral("uuid-%1").arg(id));
        clock.advance(20);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bar->stripAvatarCount(), 6);
    EXPECT_EQ(bar->strip()->width(), qRound(FriendsSearchView::stripWidth(4)));
    // The scroll to the strip's end eases out: past half its way at half its time.
    bar->scrollToEnd(200);
    const QList<QVariantAnimation*> scrolls = bar->findChildren<QVariantAnimation*>();
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_GT(scrolls.back()->easingCurve().valueForProgress(0.5), 0.6);
    EXPECT_NEAR(scrolls.back()->easingCurve().valueForProgress(1.0), 1.0, 1e-6);

    // A scroll starting in the list takes the focus from the search box.
    QLineEdit* field = pickerView()->searchField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QWidget* viewport = pickerView()->fullList()->scrollArea()->viewport();
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_FALSE(field->hasFocus());

    // The letter bar jumps to a letter and shows it in the hint while held.
    app::AzListView* list = pickerView()->fullList();
    ASSERT_EQ(list->barLetters(), QStringList{QStringLiteral("F")});
    list->touchBar(list->options().barMargin + 2);
    EXPECT_EQ(list->hintLetter(), QStringLiteral("F"));
    list->releaseBar();
    EXPECT_TRUE(list->hintLetter().isEmpty());
}

} // namespace
} // namespace newer_list_test
