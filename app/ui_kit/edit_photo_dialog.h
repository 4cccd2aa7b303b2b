#pragma once

#include "app/ui_kit/photo_crop.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace app {

// One point of a freehand stroke, in drawing-surface coordinates. Every point of the edit dialog is 5 wide
// and Material red 500.
struct CustomDrawPoint {
    static constexpr qreal kWidth = 5.0;
    static constexpr QRgb kColor = 0xFFF44336;

    QPointF position;
    qreal width = kWidth;
    QColor color = QColor::fromRgba(kColor);
    // Tells apart points that share a position, so an undo removes exactly the points of its own stroke.
    std::uint64_t serial = 0;

    friend bool operator==(const CustomDrawPoint& a, const CustomDrawPoint& b) {
        return a.serial == b.serial;
    }
};

// The flat list a drawing is painted from: strokes in drawing order, each followed by an empty entry.
using CustomDrawPoints = std::vector<std::optional<CustomDrawPoint>>;

// Paints a straight line with round ends, in the point's colour and width, between every two neighbouring
// entries that are both points; the empty entries split the strokes.
void paintCustomDrawPoints(QPainter& painter, const CustomDrawPoints& points);

// The stroke painter over a drawing surface; it repaints whenever its list is replaced.
class CustomDrawBoard final : public QWidget {
    Q_OBJECT
public:
    explicit CustomDrawBoard(QWidget* parent = nullptr);
    void setPoints(CustomDrawPoints points);
    [[nodiscard]] const CustomDrawPoints& points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CustomDrawPoints m_points;
};

// The edit-photo dialog of the send-file dialog: the picture over 0xFF918F99, on which the user draws red
// freehand strokes, with "cancel", undo and "done" under it. "done" renders the picture with its strokes
// at three times the logical resolution, writes it as a PNG to the temporary pictures folder and hands the
// path to onDone once; a second press while saving does nothing. When the picture cannot be rendered or
// written the dialog stays open, onDone is not called, and only "cancel" closes it.
class EditPhotoDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWideWidth = 666.67;
    static constexpr int kRenderScale = 3;

    EditPhotoDialog(QString path, std::function<void(const QString&)> onDone, PhotoDialogRelease release = {},
                    QWidget* parent = nullptr);

    // Opens it in the window's overlay; a click outside does not close it.
    static EditPhotoDialog* show(const QString& path, std::function<void(const QString&)> onDone,
                                 PhotoDialogRelease release = {});

    [[nodiscard]] QSizeF displaySize() const { return m_displaySize; }
    [[nodiscard]] bool isDrawing() const { return m_drawing; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] const std::vector<std::vector<CustomDrawPoint>>& strokes() const { return m_strokes; }
    [[nodiscard]] const CustomDrawPoints& points() const { return m_points; }

    // The area that is saved (picture and strokes), the drawing surface inside it and the buttons.
    [[nodiscard]] QWidget* captureArea() const { return m_capture; }
    [[nodiscard]] QWidget* surface() const { return m_surface; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* undoButton() const { return m_undo; }
    [[nodiscard]] QWidget* doneButton() const { return m_done; }

    // The capture area rendered at kRenderScale; a null image when nothing can be rendered.
    [[nodiscard]] QImage renderCapture() const;

    // The drawing steps the surface's drags run; the pointer in global coordinates.
    void dragUpdate(QPointF globalPosition);
    void dragEnd();
    void undo();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void close();
    void onDoneClicked();
    void redraw();

    QString m_path;
    std::function<void(const QString&)> m_onDone;
    PhotoDialogRelease m_release;
    QSizeF m_displaySize{600, 600};
    bool m_drawing = false;
    bool m_saving = false;
    std::uint64_t m_nextSerial = 1;
    std::vector<std::vector<CustomDrawPoint>> m_strokes;
    CustomDrawPoints m_points;
    QWidget* m_capture = nullptr;
    QWidget* m_surface = nullptr;
    CustomDrawBoard* m_board = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_undo = nullptr;
    QWidget* m_done = nullptr;
    std::optional<quint64> m_overlayId;
};

} // namespace app
