#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The compact single-choice row of the line lists: 33.33 high, 16 free left and right on its decoration
// colour, the bold title, and 6.67 after the free space the filled check circle (0xFF6715FF) when
// selected, else the empty radio circle. A click runs onTap.
namespace compact {
class CommonSingleChooseItem final : public QWidget {
    Q_OBJECT
public:
    CommonSingleChooseItem(std::function<void()> onTap, QString title, bool selected, QColor decoration,
                           QWidget* parent = nullptr);
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QString m_title;
    bool m_selected;
    QColor m_decoration;
    bool m_down = false;
};
} // namespace compact

// One line of the real-time service, as the server lists them.
struct NetLine {
    QString name;
    QString customOrigin; // "custom_origin"
};

// What the line dialog needs of the app: the listed lines and the profile page's line switch. Until the
// real-time and profile parts install theirs, there are no lines and choosing does nothing more.
struct PubnubLineHooks {
    std::function<QList<NetLine>()> lines;
    // Sets the profile page's observable origin and line label.
    std::function<void(const NetLine&)> showChosenLine;
    // Switches the real-time client to the line (it does nothing when the stored label is the name).
    std::function<void(const QString& customOrigin, const QString& name)> changePubnubServerLine;
};
void setPubnubLineHooks(PubnubLineHooks hooks);
[[nodiscard]] const PubnubLineHooks& pubnubLineHooks();

// The current line's name: the preference "pubnub_origin_label_key", or the translation of "default".
[[nodiscard]] QString currentPubnubLineLabel();

// The panel of the line dialog: 321 wide, rounded 10, one single-choice row per line in list order; the
// current one is marked and on 0xFFF8F8F8. Choosing a row runs onChosen with it.
class PubnubNetLinePanel final : public QWidget {
    Q_OBJECT
public:
    PubnubNetLinePanel(const QList<NetLine>& lines, const QString& current,
                       std::function<void(const NetLine&)> onChosen, QWidget* parent = nullptr);
    [[nodiscard]] QList<QWidget*> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> m_rows;
};

// Opens the line dialog in the window's overlay (a click outside closes it). Choosing a row closes it,
// shows the chosen line and switches to it.
void showPubnubNetLineDialog();

} // namespace app
