#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// An on/off switch in the active colour; without onToggle it shows its value and cannot be toggled.
class UiSwitch final : public QWidget {
    Q_OBJECT
public:
    UiSwitch(bool value, QColor activeColor, std::function<void(bool)> onToggle, QWidget* parent = nullptr);
    [[nodiscard]] bool value() const { return m_value; }
    void setValue(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_value;
    QColor m_active;
    std::function<void(bool)> m_onToggle;
};

// The optional settings of a CommonSettingsItem; absent ones take the row's defaults.
struct CommonSettingsItemOptions {
    std::optional<QFont> titleTextStyle;
    std::optional<QColor> titleColor;
    std::function<void()> onItemTap;
    std::function<void(bool)> onCheckBox;
    std::function<void(bool)> onSwitch;
    QString iconLeft;
    bool isShowLeftIcon = false;
    bool isShowRightTip = false;
    bool isShowRightArrow = false;
    bool isShowRightSwitchButton = false;
    bool isShowRightCheckBox = false;
    QColor backGroundColor = QColor(0xFFF7F7FC);
    QColor hoverColor = QColor(0xFFECF1F9);
    QMargins padding;
    bool isEnd = false;
    QColor iconColor = QColor(0xFF6715FF);
    int height = 64;
    QString rightTipValue;
    bool switchOn = false;
};

// The general row of the settings and detail pages: optional left icon tile, the title (plain text), then
// the tip, arrow, check box and switch as asked. isEnd mirrors the row. The check box starts unchecked; a
// tap on it (throttled) toggles it and reports the new state; the switch reports its new value; a tap
// elsewhere runs onItemTap.
class CommonSettingsItem final : public QWidget {
    Q_OBJECT
public:
    explicit CommonSettingsItem(const QString& title, CommonSettingsItemOptions options = {},
                                QWidget* parent = nullptr);

    [[nodiscard]] bool isChecked() const { return m_checked; }
    [[nodiscard]] bool switchOn() const { return m_options.switchOn; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QWidget* leftIcon() const { return m_leftIcon; }
    [[nodiscard]] QWidget* titleLabel() const { return m_title; }
    [[nodiscard]] QWidget* rightTip() const { return m_tip; }
    [[nodiscard]] QWidget* rightArrow() const { return m_arrow; }
    [[nodiscard]] QWidget* checkBox() const { return m_checkBox; }
    [[nodiscard]] UiSwitch* switchButton() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CommonSettingsItemOptions m_options;
    bool m_checked = false;
    bool m_hovered = false;
    QWidget* m_leftIcon = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_tip = nullptr;
    QWidget* m_arrow = nullptr;
    QWidget* m_checkBox = nullptr;
    UiSwitch* m_switch = nullptr;
};

// The optional settings of a PCSettingsItem.
struct PCSettingsItemOptions {
    QString icon;
    std::function<void()> onTap;
    bool showRight = true;
    bool isShowSwitch = false;
    bool switchValue = false;
    std::function<void(bool)> onSwitch;
    bool local = false;
    std::optional<QColor> boxDefaultColor; // kept with the row; its look does not depend on it
};

// The large row of the desktop settings area: a 62 by 56 icon tile, the label (semi-bold 16), the arrow
// and an optional switch; 55 high with 9 below. A tap runs onTap.
class PCSettingsItem final : public QWidget {
    Q_OBJECT
public:
    explicit PCSettingsItem(const QString& label, PCSettingsItemOptions options = {}, QWidget* parent = nullptr);
    [[nodiscard]] UiSwitch* switchButton() const { return m_switch; }
    [[nodiscard]] QWidget* rightArrow() const { return m_arrow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PCSettingsItemOptions m_options;
    UiSwitch* m_switch = nullptr;
    QWidget* m_arrow = nullptr;
};

// The single-choice row: optional 44 by 44 icon box, the title in bold 16 and the selected or unselected
// box icon at the end; a tap runs onTap.
// The options of the full single-choice row (the language and line pages): an icon tile of iconColor
// holding the white icon, the row on a 0xFFF7F7FC box with radius 10 unless a decoration colour is given,
// 10.67 of padding left and right unless given, 8 free below.
struct CommonSingleChooseItemOptions {
    QColor bgColor = Qt::transparent;
    std::optional<QColor> decorationColor;
    int height = 60;
    QString icon;
    QColor iconColor = QColor(0xFF6715FF);
    std::optional<QMargins> padding;
};

class CommonSingleChooseItem final : public QWidget {
    Q_OBJECT
public:
    CommonSingleChooseItem(bool chosen, const QString& title, std::function<void()> onTap,
                           QColor bgColor = Qt::white, int height = 60, QWidget* parent = nullptr);
    // The full row with its icon tile.
    CommonSingleChooseItem(bool chosen, const QString& title, std::function<void()> onTap,
                           const CommonSingleChooseItemOptions& options, QWidget* parent = nullptr);
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    [[nodiscard]] QColor backgroundColor() const { return m_bg; }
    [[nodiscard]] QString title() const { return m_titleText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_chosen;
    QString m_titleText;
    QColor m_bg;
};

} // namespace app
