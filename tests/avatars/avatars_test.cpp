/*
 * Exercises the picture, group avatar, contact card and QR card widgets by building them directly
 * and reading back their geometry, pixels, labels and callbacks. The fixture points the app's
 * folders, network settings and assets at temporary places and a fake server, and undoes this
 * afterwards because the settings are shared by the whole process. Picture loads may finish later,
 * so tests wait for a picture or for the default avatar before they look at pixels. Click tests
 * run on a manual clock, which has to be moved on between clicks on throttled buttons.
 */
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/files/image_utils.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/qr_card.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

using app::ImageLoad;
using fakes::ApiAnswer;
using Source = app::ImageLoad::Source;

// One solid colour and a lossless format: after scaling or cutting, a pixel away from the clipped
// edge still has exactly this colour.
QByteArray png(QColor color, QSize size = {40, 40})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates missing folders and replaces an existing file. The assertion leaves only this helper, so
// a test goes on without its file after a failure.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes the middle, which lies far from rounded corners; a 48 by 48 picture is read at 24, 24. The
// picture must have arrived, so callers wait for it first.
QColor centreOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The app's temporary folder, a folder outside the app and the network pictures in temporary folders; the
// real assets; pictures served by the fake over HTTPS on loopback.
class AvatarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Later paths are built from these folders, so set-up stops if one could not be created.
        ASSERT_TRUE(appFolder.isValid());
        ASSERT_TRUE(outside.isValid());
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        engine = std::make_unique<engine::Engine>(project, nullptr);
        // Makes "temp" the app's own folder, against which the loader judges local addresses.
        app::AppFileUtils::setLocalCachePath(appFolder.filePath(QStringLiteral("temp")));
        QDir().mkpath(appFolder.filePath(QStringLiteral("temp")));
        // A new folder for each test, so no picture stored by an earlier one can take the place of
        // a request.
        app::NetworkImageCache::setFolder(appFolder.filePath(QStringLiteral("pictures")));
        // Downloads take their connection settings from here; the fake server's configuration lets
        // them accept its HTTPS side.
        app::TransferSettings::instance().sslConfiguration = server.clientConfiguration();
        server.on(QStringLiteral("pics/face.png"), ApiAnswer::http(200, png(Qt::red), "image/png"));
        server.on(QStringLiteral("pics/gone.png"), ApiAnswer::http(404, "gone"));
    }

    // These settings outlive the fixture, while the folders and the server they refer to do not.
    // They are reset so that the next test does not inherit them.
    void TearDown() override
    {
        app::NetworkImageCache::setFolder({});
        app::AppFileUtils::setLocalCachePath({});
        app::TransferSettings::instance().sslConfiguration.reset();
        engine.reset();
    }

    // The parts are joined as they are, so the path is given without a leading slash.
    QString url(const char* path) const { return server.baseUrl() + QString::fromLatin1(path); }

    // What the default avatar of a kind looks like at a size, drawn by the loader itself.
    static QImage defaultLook(bool isGroup, int side = 48)
    {
        app::ImageLoadOptions options;
        options.width = options.height = side;
        // Any radius of at least half the side gives a full circle, so this matches a view of the
        // same size with an even larger radius.
        options.radius = side;
        options.isGroup = isGroup;
        ImageLoad view(QStringLiteral("null"), options);
        return view.grab().toImage();
    }

    QTemporaryDir appFolder;
    QTemporaryDir outside;
    fakes::FakeApiServer server;
    std::unique_ptr<engine::Engine> engine;
};

// ------------------------------------------------------------------------------------------- ImageLoad

TEST_F(AvatarTest, AddressesPickTheirSourceAndLocalFilesOnlyFromTheAppsFolders)
{
    // Each origin has its own colour, blue for the app's folder, green for outside and red for the
    // web, so the centre pixel tells which file was really shown.
    const QString ownTemp = appFolder.filePath(QStringLiteral("temp/im_temp_images/crop.png"));
    writeBytes(ownTemp, png(Qt::blue));
    const QString peerPath = outside.filePath(QStringLiteral("secret.png"));
    writeBytes(peerPath, png(Qt::green));
    // A link inside the app's folder that leads out of it is judged by where it leads.
    const QString link = appFolder.filePath(QStringLiteral("temp/link.png"));
    ASSERT_TRUE(QFile::link(peerPath, link));
    // Begins with the app's folder as text, but "temp/../../" climbs to the folder that holds both
    // temporary folders and then enters the other one. It ends at the same picture as the plain
    // outside path.
    const QString climbing = appFolder.filePath(QStringLiteral("temp/../../")) + QFileInfo(outside.path()).fileName() +
                             QStringLiteral("/secret.png");

    struct Case {
        const char* name;
        // A function and not a string, so that a row can prepare its file when its turn comes, as
        // the last one does.
        std::function<QString()> address;
        bool ownFile;
        bool isGroup;
        Source source;
        std::optional<QColor> picture; // the centre of the shown picture; none: the default avatar
    };
    // The source tells where the loader decided to look, the picture whether anything came of it.
    // A missing web picture therefore keeps the network source and still ends at the default
    // avatar.
    const std::vector<Case> cases = {
        {"empty", [] { return QString(); }, false, false, Source::defaultAvatar, std::nullopt},
        {"null text", [] { return QStringLiteral("null"); }, false, false, Source::defaultAvatar, std::nullopt},
        {"null text of a group", [] { return QStringLiteral("null"); }, false, true, Source::defaultAvatar, std::nullopt},
        {"web picture", [&] { return url("pics/face.png"); }, false, false, Source::network, QColor(Qt::red)},
        {"missing web picture", [&] { return url("pics/gone.png"); }, false, false, Source::network, std::nullopt},
        {"missing web picture of a group", [&] { return url("pics/gone.png"); }, false, true, Source::network,
         std::nullopt},
        {"the app's own temporary picture", [&] { return ownTemp; }, false, false, Source::localFile, QColor(Qt::blue)},
        {"a peer's absolute path outside the app", [&] { return peerPath; }, false, false, Source::defaultAvatar,
         std::nullopt},
        {"the same path picked by the caller", [&] { return peerPath; }, true, false, Source::localFile,
         QColor(Qt::green)},
        {"a link out of the app's folder", [&] { return link; }, false, false, Source::defaultAvatar, std::nullopt},
        {"a path climbing out of the app's folder", [&] { return climbing; }, false, false, Source::defaultAvatar,
         std::nullopt},
        {"a relative path", [] { return QStringLiteral("../../etc/passwd"); }, false, false, Source::defaultAvatar,
         std::nullopt},
        {"an own file that is no picture", [&] {
             // The file lies in the app's folder and is accepted as local; only reading it as a
             // picture fails, which leads to the default avatar.
             const QString path = appFolder.filePath(QStringLiteral("temp/notes.png"));
             writeBytes(path, "not a picture");
             return path;
         }, false, false, Source::localFile, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ImageLoadOptions options;
        options.radius = 88;
        options.isGroup = c.isGroup;
        options.ownFile = c.ownFile;
        ImageLoad view(c.address(), options);
        view.show();
        // Read straight after construction: the choice of source does not wait for the load.
        EXPECT_EQ(view.source(), c.source);
        // No width or height was set in the options, so 48 by 48 is the size a view has by
        // default.
        EXPECT_EQ(view.size(), QSize(48, 48));
        if (c.picture) {
            ASSERT_TRUE(testing_support::waitUntil([&view] { return !view.picture().isNull(); }));
            EXPECT_FALSE(view.showsDefaultAvatar());
            EXPECT_EQ(centreOf(view.picture()), *c.picture);
            // Clipped to a circle: the corner stays clear.
            EXPECT_EQ(view.picture().toImage().pixelColor(1, 1).alpha(), 0);
        } else {
            ASSERT_TRUE(testing_support::waitUntil([&view] { return view.showsDefaultAvatar(); }));
            // The default avatar is drawn by the view and not offered as its picture, which stays
            // null.
            EXPECT_TRUE(view.picture().isNull());
            // Compares all pixels with a freshly drawn default of the same kind. The radii 88 and
            // 48 both exceed half of 48, so both are full circles.
            EXPECT_EQ(view.grab().toImage(), defaultLook(c.isGroup)) << "the default of the right kind";
        }
    }
    // Were the two defaults alike, the comparison in the loop could not tell a group from a
    // person.
    EXPECT_NE(defaultLook(true), defaultLook(false));
    // One row uses this address, so a second request would mean that a single view loaded it
    // twice.
    EXPECT_EQ(server.requestsTo(QStringLiteral("pics/face.png")).size(), 1);
}

// A wide picture covering a square avatar is cut to the square before its corners are rounded.
TEST_F(AvatarTest, ACoveringWebPictureIsRoundInItsBox)
{
    // To cover 40 by 40, a 200 by 50 picture is brought to height 40 and is then 160 wide, so 120
    // columns have to be cut away.
    server.on(QStringLiteral("pics/wide.png"), ApiAnswer::http(200, png(Qt::red, {200, 50}), "image/png"));
    app::ImageLoadOptions options;
    options.width = options.height = 40;
    options.radius = 20;
    ImageLoad view(url("pics/wide.png"), options);
    ASSERT_TRUE(testing_support::waitUntil([&view] { return !view.picture().isNull(); }));
    const QImage shown = view.picture().toImage();
    EXPECT_EQ(shown.size(), QSize(40, 40));
    // Rounding before the cut would clear the corners of the wide picture and leave this one,
    // which comes from its middle, opaque.
    EXPECT_EQ(shown.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::red));
}

// ------------------------------------------------------------------------------------ group avatars

TEST_F(AvatarTest, AGroupAvatarOfTwelveKeepsNineAndShortensTheCallersList)
{
    QStringList addresses;
    for (int i = 0; i < 12; ++i) {
        addresses.append(QStringLiteral("null"));
    }
    // The widget shortens the caller's own list while it is built, so a list that is needed in
    // full later has to be copied first.
    app::AvatarGroupWidget group(addresses, 60);
    EXPECT_EQ(addresses.size(), 9);
    EXPECT_EQ(group.avatars().size(), 9);
    // Three cells of 18 take 54 of the 60 and leave 6 for the gaps.
    EXPECT_EQ(group.cellSize(), 18);
    std::set<std::pair<int, int>> places;
    for (const QRect& cell : group.cellRects()) {
        EXPECT_TRUE(group.rect().contains(cell)) << cell.x() << "," << cell.y();
        places.insert({cell.x(), cell.y()});
    }
    // The set keeps equal corners once, so nine entries mean that no two cells share a place.
    EXPECT_EQ(places.size(), 9u) << "no two avatars on one place";
}

TEST_F(AvatarTest, GroupAvatarCellsAndTheirCentredFirstRows)
{
    constexpr qreal kSize = 60;
    struct Case {
        int count;
        int cell;
        QList<int> runs; // avatars per row, top to bottom
    };
    // Up to one address fills the 60, two to four use cells of 29, more use 18. A row that is not
    // full comes first: seven become 1, 3 and 3.
    const std::vector<Case> cases = {
        {0, 60, {1}}, {1, 60, {1}}, {2, 29, {2}}, {3, 29, {1, 2}}, {4, 29, {2, 2}}, {5, 18, {2, 3}},
        {6, 18, {3, 3}}, {7, 18, {1, 3, 3}}, {8, 18, {2, 3, 3}}, {9, 18, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QStringList addresses;
        for (int i = 0; i < c.count; ++i) {
            // Empty addresses keep their cells here, so the count decides the layout alone.
            addresses.append(QString());
        }
        app::AvatarGroupWidget group(addresses, kSize);
        EXPECT_EQ(group.cellSize(), c.cell);
        const QList<QRect> rects = group.cellRects();
        // Without any address one cell is still laid out.
        ASSERT_EQ(rects.size(), std::max(1, c.count));
        for (const QRect& rect : rects) {
            EXPECT_EQ(rect.width(), c.cell);
        }
        // Rows by their top, each centred in the square, the block centred too.
        QList<int> runs;
        QList<QList<QRect>> rows;
        for (const QRect& rect : rects) {
            // A new row starts when the top edge changes, which relies on the cells being given
            // row by row.
            if (rows.isEmpty() || rows.last().first().y() != rect.y()) {
                rows.append(QList<QRect>());
                runs.append(0);
            }
            rows.last().append(rect);
            ++runs.last();
        }
        EXPECT_EQ(runs, c.runs);
        for (const QList<QRect>& row : rows) {
            // Half the sum of the row's left and right edge. The cell width is added to left()
            // because QRect::right() is one less than the real edge; a pixel of tolerance covers
            // rounding.
            const qreal middle = (row.first().left() + row.last().left() + c.cell) / 2.0;
            EXPECT_NEAR(middle, kSize / 2, 1.0);
        }
        // The same sum from top to bottom over the first and last row, for the block as a whole.
        const qreal blockMiddle = (rects.first().top() + rects.last().top() + c.cell) / 2.0;
        EXPECT_NEAR(blockMiddle, kSize / 2, 1.0);
    }
}

TEST_F(AvatarTest, NineGridPlaceholdersForTwoToNineMembers)
{
    // Positions count row by row from 0. Five members in a 3 by 3 grid leave 1, 3, 5 and 7 free
    // and so take the corners and the centre; two take the diagonal of a 2 by 2 grid.
    const std::vector<std::pair<int, QList<int>>> cases = {
        {2, {1, 2}}, {3, {2}}, {4, {}}, {5, {1, 3, 5, 7}}, {6, {3, 4, 5}}, {7, {3, 5}}, {8, {4}}, {9, {}},
    };
    for (const auto& [count, placeholders] : cases) {
        SCOPED_TRACE(count);
        QStringList addresses;
        for (int i = 0; i < count; ++i) {
            addresses.append(QStringLiteral("member-%1").arg(i));
        }
        app::ZavezozorNineGridImage grid(addresses);
        const QList<app::ZavezozorNineGridImage::Cell> cells = grid.cells();
        const int columns = count <= 4 ? 2 : 3;
        // Members and placeholders together fill the square, so three members still give four
        // cells.
        ASSERT_EQ(cells.size(), columns * columns);
        QList<int> shownPlaceholders;
        QStringList order;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (cells[i].placeholder) {
                shownPlaceholders.append(static_cast<int>(i));
            } else {
                order.append(cells[i].address);
            }
            // Of the 56, two cells of 26.67 leave about 2.7 between them and three of 18.22 leave
            // about 1.3 for two gaps.
            EXPECT_NEAR(cells[i].rect.width(), columns == 2 ? 26.67 : 18.22, 0.01);
        }
        EXPECT_EQ(shownPlaceholders, placeholders);
        EXPECT_EQ(order, addresses) << "members keep their order";
        // The grid fills the 56 square edge to edge.
        EXPECT_NEAR(cells.first().rect.left(), 0, 0.01);
        EXPECT_NEAR(cells.last().rect.right(), 56, 0.01);
        EXPECT_NEAR(cells.last().rect.bottom(), 56, 0.01);
        // Placeholders are empty places without a picture view, so the views number exactly the
        // members.
        EXPECT_EQ(grid.findChildren<ImageLoad*>().size(), count);
    }
}

TEST_F(AvatarTest, NineGridDropsEmptyAddressesInPlace)
{
    struct Case {
        const char* name;
        QStringList addresses;
        qsizetype left;
        Source source;
        qreal radius;
    };
    const std::vector<Case> cases = {
        {"one empty and one real", {QString(), url("pics/face.png")}, 1, Source::network, 28},
        {"only empty ones", {QString(), QString()}, 0, Source::defaultAvatar, 4},
    };
    // Copied for each round, because the grid removes the empty entries from the list it is given
    // and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        app::ZavezozorNineGridImage grid(c.addresses);
        EXPECT_EQ(c.addresses.size(), c.left);
        const QList<app::ZavezozorNineGridImage::Cell> cells = grid.cells();
        ASSERT_EQ(cells.size(), 1);
        // One address left, or none, is shown as a single cell over the whole 56 square and not as
        // a grid.
        EXPECT_EQ(cells.first().rect, QRectF(0, 0, 56, 56));
        const QList<ImageLoad*> views = grid.findChildren<ImageLoad*>();
        ASSERT_EQ(views.size(), 1);
        EXPECT_EQ(views.first()->size(), QSize(56, 56));
        EXPECT_EQ(views.first()->source(), c.source);
        if (c.source == Source::network) {
            ASSERT_TRUE(testing_support::waitUntil([&] { return !views.first()->picture().isNull(); }));
            // From the centre at 28 the pixel lies 25 away in both directions, about 35 in all,
            // which is outside the circle's radius of 28.
            EXPECT_EQ(views.first()->picture().toImage().pixelColor(3, 3).alpha(), 0) << "a circle";
        } else {
            // Radius 4: the corner pixel is clear, a pixel four in along the edge is not.
            const auto* drawn = views.first()->findChild<QLabel*>();
            ASSERT_NE(drawn, nullptr);
            const QImage shown = drawn->pixmap().toImage();
            EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
            // At 6 along the edge the rounding of 4 is over, so this pixel belongs to the picture;
            // a circle would have left it clear.
            EXPECT_GT(shown.pixelColor(6, 1).alpha(), 0);
        }
    }

    QStringList many;
    // Entries 0, 4 and 8 are empty, so nine of twelve remain. Cutting to nine before dropping
    // would leave six, which the size below would show.
    for (int i = 0; i < 12; ++i) {
        many.append(i % 4 == 0 ? QString() : QStringLiteral("m%1").arg(i));
    }
    app::ZavezozorNineGridImage grid(many);
    EXPECT_EQ(many.size(), 9);
    EXPECT_FALSE(many.contains(QString()));
}

// ------------------------------------------------------------------------------------ contact cards

TEST_F(AvatarTest, MemberCandidateTicksForMembersAndReportsTheInverseOfSelected)
{
    struct Case {
        bool selected;
        bool member;
        bool ticked;
    };
    // The tick shows when either flag is set.
    const std::vector<Case> cases = {{false, false, false}, {true, false, true}, {false, true, true},
                                     {true, true, true}};
    // The clock has to be in place before the row and its throttled buttons are made, and it moves
    // only when told to.
    app::ManualUiTimers timers;
    app::ScopedUiTimers useTimers(&timers);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " member " << c.member);
        app::FriendList contact;
        contact.nickName = QStringLiteral("Ann");
        contact.friendRemark = QStringLiteral("Annie");
        // Reuses the member flag, so the cancelled mark is seen both shown and hidden within the
        // same four rows.
        contact.isCancelAccount = c.member;
        std::vector<bool> reported;
        int rowTaps = 0;
        app::CommonFriendItemPC row(contact, c.selected, c.member, [&](bool value) { reported.push_back(value); },
                                    [&] { ++rowTaps; });
        row.resize(400, row.height());
        row.show();
        EXPECT_EQ(row.showsTicked(), c.ticked);
        EXPECT_EQ(row.nameLabel()->accessibleName(), "Annie");
        EXPECT_EQ(row.cancelledMark()->isVisible(), c.member);
        QTest::mouseClick(row.checkBox(), Qt::LeftButton);
        // The report is the inverse of the selected flag and not of the visible tick: an
        // unselected member is ticked and still reports true.
        EXPECT_EQ(reported, std::vector<bool>{!c.selected});
        EXPECT_EQ(rowTaps, 0) << "the box keeps its click";
        // Lets the throttle time pass, so the next click is not held back because of the one
        // before.
        timers.advance(300);
        app::ThrottleButton* whole = nullptr;
        // The area of the whole row is also a throttle button, found here as the one that is not
        // the box.
        for (app::ThrottleButton* button : row.findChildren<app::ThrottleButton*>()) {
            if (button != row.checkBox()) {
                whole = button;
            }
        }
        ASSERT_NE(whole, nullptr);
        // Near the right end of the 400 wide row and at half its height, so the click reaches the
        // row and not the box.
        QTest::mouseClick(whole, Qt::LeftButton, {}, QPoint(380, row.height() / 2));
        EXPECT_EQ(rowTaps, 1);
    }
}

TEST_F(AvatarTest, InfoCardShowsTheNicknameLineOnlyWithARemark)
{
    struct Case {
        std::optional<QString> remark;
        QString title;
        bool nicknameLine;
    };
    // A missing remark and an empty one are treated alike: the nickname is the title and the extra
    // line is not made.
    const std::vector<Case> cases = {{std::nullopt, "Ann", false}, {QString(), "Ann", false}, {"Boss", "Boss", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        app::NewCommonInfo card(QStringLiteral("null"), QStringLiteral("Ann"), QStringLiteral("im42"), 48, 48, c.remark);
        card.resize(390, 95);
        EXPECT_EQ(card.title()->accessibleName(), c.title);
        // The line does not exist without a remark, so its accessor gives null and is checked
        // before the text is read.
        EXPECT_EQ(card.nicknameLine() != nullptr, c.nicknameLine);
        EXPECT_EQ(card.imLine()->accessibleName(), "user_im:im42");
        if (c.nicknameLine) {
            EXPECT_EQ(card.nicknameLine()->accessibleName(), "info_name:Ann");
        }
    }
    // Without an id the line stays, with its label and nothing after it.
    app::NewCommonInfo noId(QString(), QStringLiteral("Ann"), std::nullopt, 48, 48);
    EXPECT_EQ(noId.imLine()->accessibleName(), "user_im:");
}

TEST_F(AvatarTest, SendCardButtonsCallTheirHandlers)
{
    int sends = 0;
    int cancels = 0;
    app::FriendList contact;
    contact.nickName = QStringLiteral("Ann");
    app::ZavezozorSendCardWidget card(QStringLiteral("null"), QStringLiteral("Design team"), [&] { ++sends; },
                                      [&] { ++cancels; }, contact);
    card.resize(390, 400);
    card.show();
    // The name gets the card's width less 180, here 210.
    EXPECT_EQ(card.recipientName()->width(), 390 - 180);
    QTest::mouseClick(card.cancelButton(), Qt::LeftButton);
    // Both counters are read after the first click, so swapped handlers would be noticed before
    // the second one.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(sends, 0);
    QTest::mouseClick(card.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(card.cancelButton()->width(), card.sendButton()->width());
}

// ------------------------------------------------------------------------------------------ QR card

struct CountingProfile final : app::QrCardProfileSource {
    // Counts into the test's own variable, because the registry takes over the object itself.
    explicit CountingProfile(int& count)
        : shares(count)
    {
    }
    // A missing card adds 100 and not 1, so it cannot pass for a proper share in the total.
    void capturePngAndShare(QWidget* card) override { shares += card ? 1 : 100; }
    int& shares;
};

// Also writes to a counter that belongs to the test, which has to outlive the registered source.
struct CountingPage final : app::QrCardPageSource {
    explicit CountingPage(int& count)
        : uses(count)
    {
    }
    void markUsed() override { ++uses; }
    int& uses;
};

// The card takes its actions from the sources registered when it is made; a given action stays its own,
// and without sources a tap does nothing.
TEST_F(AvatarTest, QrCardTakesItsActionsFromTheRegisteredSources)
{
    // Loads the preferences from a file in the temporary folder, so stored values from elsewhere
    // play no part.
    app::PreferencesStore::instance().load(appFolder.filePath(QStringLiteral("prefs.json")));
    framework::Registry& registry = framework::Registry::instance();
    app::ManualUiTimers timers;
    app::ScopedUiTimers useTimers(&timers);
    struct Case {
        const char* name;
        bool profile;
        bool page;
        bool givenShare;
        int shares;
        int uses;
        int given;
    };
    // In the last row the given action replaces the share of the profile source, while the page
    // source is still told of the use.
    const std::vector<Case> cases = {
        {"none registered", false, false, false, 0, 0, 0},
        {"both registered", true, true, false, 1, 1, 0},
        {"only the page", false, true, false, 0, 1, 0},
        {"a given share action wins", true, true, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int shares = 0;
        int uses = 0;
        int given = 0;
        if (c.profile) {
            // Has to happen before the card is made, since the card picks up its sources at that
            // moment.
            registry.put<app::QrCardProfileSource>(std::make_unique<CountingProfile>(shares));
        }
        if (c.page) {
            registry.put<app::QrCardPageSource>(std::make_unique<CountingPage>(uses));
        }
        app::QrCardActions actions;
        if (c.givenShare) {
            actions.capturePngAndShare = [&given](QWidget*) { ++given; };
        }
        {
            // The inner block ends the card's life before the sources it may use are removed
            // below.
            app::QrWidget card(actions);
            card.resize(400, 500);
            card.show();
            QTest::mouseClick(card.card(), Qt::LeftButton, {}, QPoint(200, 300));
        }
        EXPECT_EQ(shares, c.shares);
        EXPECT_EQ(uses, c.uses);
        EXPECT_EQ(given, c.given);
        // Both are removed in each round, registered or not, so the next one starts without
        // sources.
        registry.remove<app::QrCardProfileSource>(QString(), true);
        registry.remove<app::QrCardPageSource>(QString(), true);
        // Moves the clock past the throttle time, so the tap of the next round counts as a new
        // one.
        timers.advance(300);
    }
    // The store is shared by the process and its file disappears with the temporary folder, so it
    // is let go here.
    app::PreferencesStore::instance().unload();
}

} // namespace
