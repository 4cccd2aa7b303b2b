#pragma once

#include "app/history/photo/edit_photo_controller.h"
#include "app/ui_kit/edit_photo_dialog.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace app {

class AppBar;
class CropController;
class CropEditor;

// The photo in the picture box: drawn to fit (contain), smoothly.
class EditPhotoPicture final : public QWidget {
    Q_OBJECT
public:
    EditPhotoPicture(QImage picture, QWidget* parent);
    [[nodiscard]] const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The full-window photo editor: the title bar with its back arrow, the image area (the picture box with
// its strokes, or the crop view) and the control bar of the mode.
class EditPhotoView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 44;
    static constexpr int kControlHeight = 60;

    explicit EditPhotoView(EditPhotoController* controller, QWidget* parent = nullptr);
    ~EditPhotoView() override;

    [[nodiscard]] EditPhotoController* controller() const { return m_controller; }
    [[nodiscard]] AppBar* titleBar() const { return m_bar; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* imageArea() const { return m_area; }
    // The picture box (the render boundary) and what it holds; null while not shown.
    [[nodiscard]] QWidget* pictureBox() const { return m_box; }
    [[nodiscard]] EditPhotoPicture* picture() const { return m_picture; }
    [[nodiscard]] QWidget* drawingArea() const { return m_drawing; }
    [[nodiscard]] CustomDrawBoard* board() const { return m_board; }
    [[nodiscard]] CropEditor* cropView() const { return m_crop; }
    [[nodiscard]] CropController* cropController() const { return m_cropController; }
    // The controls of the bar now shown; null when the mode has none.
    [[nodiscard]] QWidget* penButton() const { return m_pen; }
    [[nodiscard]] QWidget* undoButton() const { return m_undo; }
    [[nodiscard]] QWidget* cropButton() const { return m_cropButton; }
    [[nodiscard]] QWidget* okButton() const { return m_ok; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] QWidget* doneButton() const { return m_done; }

    [[nodiscard]] const std::vector<std::vector<CustomDrawPoint>>& strokes() const { return m_strokes; }
    [[nodiscard]] const CustomDrawPoints& points() const { return m_points; }

    // The drawing steps of a drag over the drawing area (positions in its coordinates).
    void dragUpdate(QPointF position);
    void dragEnd();
    void undo();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildArea();
    void buildControls();
    void placeBox();
    void onBack();
    void onDone();

    EditPhotoController* m_controller;
    QPointer<EditPhotoController> m_watched;
    AppBar* m_bar = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_area = nullptr;
    QWidget* m_areaContent = nullptr;
    QWidget* m_box = nullptr;
    EditPhotoPicture* m_picture = nullptr;
    QWidget* m_drawing = nullptr;
    CustomDrawBoard* m_board = nullptr;
    CropEditor* m_crop = nullptr;
    CropController* m_cropController = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_pen = nullptr;
    QWidget* m_undo = nullptr;
    QWidget* m_cropButton = nullptr;
    QWidget* m_ok = nullptr;
    QWidget* m_close = nullptr;
    QWidget* m_done = nullptr;
    std::uint64_t m_nextSerial = 1;
    std::vector<std::vector<CustomDrawPoint>> m_strokes;
    CustomDrawPoints m_points;
};

} // namespace app
