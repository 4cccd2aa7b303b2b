#pragma once

#include "app/history/preview/pc_preview_controller.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

namespace platform {
class WindowManager;
}

namespace app {

class PreviewZoomImage;
class ThrottleButton;

// A picture drawn to fit its widget (contain), nothing until it has one.
class PcPreviewPicture final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(QImage picture);
    [[nodiscard]] const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The ring of a running download: white on grey at 40 %, filled to the fraction, around the download
// picture.
class PcPreviewRing final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 40;
    explicit PcPreviewRing(QWidget* parent = nullptr);
    void setProgress(double fraction);
    [[nodiscard]] double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// The page of a preview window: one picture or video of a conversation over the whole window, two side
// zones that step to the neighbours while the pointer is over them, and the row of action buttons, which
// the main window carries out.
class PcPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInsetSide = 20;
    static constexpr int kInsetTop = 28;
    static constexpr int kInsetBottom = 48;
    static constexpr qreal kZoneWidth = 200.33;
    static constexpr int kArrowWidth = 64;
    static constexpr int kButtonSide = 36;
    static constexpr int kButtonGap = 18;
    static constexpr int kRowBottom = 4;
    static constexpr int kDownloadHeight = 44;

    // windowId: the window's id as text; start: the item the window opens on; currentUrl: its address.
    PcPreviewView(QString windowId, nlohmann::ordered_json start, QString currentUrl, QWidget* parent = nullptr);
    ~PcPreviewView() override;

    // The page of a secondary window's arguments: "previewData" (decoded) and "currentUrl".
    static QWidget* create(qint64 windowId, const nlohmann::ordered_json& arguments);

    // The window-management plug-in of the page's window, whose close the page handles; the window
    // facility's one for this window unless given first.
    void attachWindow(platform::WindowManager* manager);

    [[nodiscard]] PcPreviewController* controller() const { return m_controller; }
    [[nodiscard]] PreviewZoomImage* zoomImage() const { return m_zoom; }
    [[nodiscard]] PcPreviewPicture* cover() const { return m_cover; }
    [[nodiscard]] QWidget* failurePicture() const { return m_failure; }
    [[nodiscard]] QWidget* downloadButton() const { return m_downloadVideo; }
    [[nodiscard]] PcPreviewRing* ring() const { return m_ring; }
    [[nodiscard]] QWidget* leftZone() const { return m_leftZone; }
    [[nodiscard]] QWidget* rightZone() const { return m_rightZone; }
    [[nodiscard]] QWidget* leftArrow() const { return m_leftArrow; }
    [[nodiscard]] QWidget* rightArrow() const { return m_rightArrow; }
    // The buttons of the row by their picture names, left to right.
    [[nodiscard]] QStringList buttonNames() const;
    [[nodiscard]] ThrottleButton* button(const QString& picture) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildItem();
    void buildButtons();
    void updateArrows();
    void updateDownload();
    void place();
    void loadPicture(const QString& source, bool forZoom);
    void showToast(const QString& text);

    qint64 m_windowId = 0;
    PcPreviewController* m_controller = nullptr;
    QPointer<platform::WindowManager> m_window;
    QMetaObject::Connection m_closing;
    // Raised with each rebuild: a picture that arrives for an earlier item is dropped.
    quint64 m_generation = 0;

    QWidget* m_itemArea = nullptr;
    QWidget* m_content = nullptr;
    PreviewZoomImage* m_zoom = nullptr;
    PcPreviewPicture* m_cover = nullptr;
    QWidget* m_failure = nullptr;
    QWidget* m_downloadVideo = nullptr;
    PcPreviewRing* m_ring = nullptr;
    QWidget* m_leftZone = nullptr;
    QWidget* m_rightZone = nullptr;
    QWidget* m_leftArrow = nullptr;
    QWidget* m_rightArrow = nullptr;
    QWidget* m_row = nullptr;
    QList<QPair<QString, ThrottleButton*>> m_buttons;
};

} // namespace app
