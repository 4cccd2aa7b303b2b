#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace app {

// The range hint under an amount field: a small rounded white label with "Please Enter An amount between "
// and, in bold and the theme's focus colour, the range in brackets. Each page hands in its range text.
class RangeMessageWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RangeMessageWidget(const QString& range, QWidget* parent = nullptr);
    // The label's text without its styling.
    [[nodiscard]] QString shownText() const { return m_plain; }
    void setRange(const QString& range);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QString m_plain;
};

} // namespace app
