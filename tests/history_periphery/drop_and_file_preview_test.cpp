// The drop page with drag events that carry file URLs, and the document preview route without its
// arguments.
#include "periphery_fixture.h"

#include "app/history/drop/drop_view.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/file_preview.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/web/file_preview_logic.h"
#include "framework/navigator.h"
#include "tests/support/registered_routes.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>

namespace {

using namespace periphery_test;

class RoutePagesTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        navigator = std::make_unique<framework::Navigator>(
            testing_support::registeredRoutes({"/home", "/drop", "/file-preview"}));
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/home"));
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(navigator->view());
        window->resize(800, 600);
        host = app::OverlayHost::install(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        host->clearToasts();
        framework::Navigator::setInstance(nullptr);
        window.reset();
        navigator.reset();
        PeripheryTest::TearDown();
    }
    template <typename Page> Page* top() const {
        return qobject_cast<Page*>(navigator->current() ? navigator->current()->widget.data() : nullptr);
    }

    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

TEST_F(RoutePagesTest, TheDropPagePostsOneCodePerDragEventAndChangesNothingOnScreen) {
    navigator->open(QStringLiteral("/drop"));
    auto* page = top<app::DropView>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::DropController>());
    EXPECT_EQ(page->titleBar()->titleLabel()->text(), QStringLiteral("DropView"));
    EXPECT_EQ(page->box()->size(), QSize(app::DropView::kBoxSide, app::DropView::kBoxSide));
    EXPECT_EQ(page->boxText()->text(), QStringLiteral("Drop here"));
    testing_support::spin(std::chrono::milliseconds(20));
    const QImage before = page->grab().toImage();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(pictureFile(QStringLiteral("one.png"), {4, 4}, Qt::red)),
                   QUrl::fromLocalFile(pictureFile(QStringLiteral("two.png"), {4, 4}, Qt::blue))});
    app::DropArea* area = page->dropArea();
    const QPoint inside = area->rect().center();
    struct Step {
        const char* name;
        std::function<void()> send;
        QStringList codes;
        bool dragging;
    };
    const std::vector<Step> steps{
        {"enter",
         [&] {
             QDragEnterEvent enter(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(area, &enter);
             EXPECT_TRUE(enter.isAccepted());
         },
         {"aem***002"},
         true},
        {"leave",
         [&] {
             QDragLeaveEvent leave;
             QApplication::sendEvent(area, &leave);
         },
         {"aem***002", "aem***003"},
         false},
        {"enter again",
         [&] {
             QDragEnterEvent enter(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(area, &enter);
         },
         {"aem***002", "aem***003", "aem***002"},
         true},
        {"drop",
         [&] {
             QDropEvent drop(QPointF(inside), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(area, &drop);
             EXPECT_TRUE(drop.isAccepted());
         },
         {"aem***002", "aem***003", "aem***002", "aem***001"},
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.send();
        testing_support::spin(std::chrono::milliseconds(10));
        EXPECT_EQ(usage, step.codes);
        EXPECT_EQ(page->isDragging(), step.dragging);
        EXPECT_TRUE(page->droppedFiles().isEmpty());
        EXPECT_EQ(page->boxText()->text(), QStringLiteral("Drop here"));
        EXPECT_EQ(page->grab().toImage(), before);
    }
    // A drag without files is not taken and posts nothing.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent words(inside, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &words);
    EXPECT_FALSE(words.isAccepted());
    EXPECT_EQ(usage.size(), 4);
}

TEST_F(RoutePagesTest, TheFilePreviewWithoutArgumentsShowsAnEmptyTitleAndTheFailure) {
    struct Case {
        const char* name;
        QVariantMap arguments;
        QString title;
    };
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Cards in order, please.\n");
    file.close();
    const std::vector<Case> cases{
        {"nothing", {}, QString()},
        {"a title only", {{QStringLiteral("title"), QStringLiteral("Notes")}}, QStringLiteral("Notes")},
        {"a path only", {{QStringLiteral("path"), notes}}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navigator->open(QStringLiteral("/file-preview"), c.arguments);
        EXPECT_TRUE(framework::Registry::instance().isRegistered<app::FilePreviewLogic>());
        auto* page = top<app::FilePreviewPage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->titleBar()->titleLabel()->text(), c.title);
        if (c.arguments.contains(QStringLiteral("path"))) {
            EXPECT_EQ(page->preview()->shownText(), QStringLiteral("Cards in order, please.\n"));
        } else {
            EXPECT_EQ(page->preview()->view(), nullptr);
            EXPECT_EQ(page->preview()->kind(), app::PreviewKind::unsupported);
            // The failure is told as the preview's toast (the first one is on screen, later ones queue).
            const auto* toast = qobject_cast<app::TextToastView*>(host->visibleToast());
            ASSERT_NE(toast, nullptr);
            EXPECT_EQ(toast->text(), framework::translate(QStringLiteral("unsupported")));
        }
        navigator->back();
    }
}

} // namespace
