#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QTimer;

namespace app {

class MyButton;
class ThrottleButton;

// The wheel of the picker sheet: rows of 56 in a 200-high list that always comes to rest with a row in
// the tinted band in its middle; every change of the centred row is reported.
class PickerWheel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kHeight = 200;

    PickerWheel(const QStringList& entries, int initialIndex, QWidget* parent = nullptr);
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // Scrolls the given row into the band (a turn of the wheel).
    void scrollToIndex(int index);
    [[nodiscard]] QListWidget* list() const { return m_list; }

Q_SIGNALS:
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrolled(int value);
    void snap();

    QListWidget* m_list = nullptr;
    QTimer* m_snap = nullptr;
    int m_selected = 0;
};

// The picker bottom sheet: a header with the title and a close button, the wheel, and "ok". Close never
// calls back; "ok" passes the selected index and closes the sheet.
class CustomCupertinoPickerBottomSheet final : public QWidget {
    Q_OBJECT
public:
    CustomCupertinoPickerBottomSheet(const QString& title, const QStringList& entries, std::function<void(int)> onOk,
                                     int initialIndex, QWidget* parent = nullptr);
    [[nodiscard]] PickerWheel* wheel() const { return m_wheel; }
    [[nodiscard]] ThrottleButton* closeButton() const { return m_close; }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }
    [[nodiscard]] int selectedIndex() const;
    void setClose(std::function<void()> close) { m_closeSheet = std::move(close); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closeSheet();

    PickerWheel* m_wheel = nullptr;
    ThrottleButton* m_close = nullptr;
    MyButton* m_ok = nullptr;
    std::function<void(int)> m_onOk;
    std::function<void()> m_closeSheet;
};

// Opens the picker sheet at the bottom of the window; answers its id (0 without a window).
OverlayHost::Id showCupertinoPickerBottomSheet(int initialIndex, std::function<void(int)> onOk,
                                               const QStringList& entries, const QString& title);

} // namespace app
