#pragma once

#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/text_inputs.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace app {
class IMTextFormField;
} // namespace app

// The wallet's own form controls and desktop title bar. The account pages' InputBoxWidget
// (app/ui_kit/text_inputs.h) and the payment-password panes' WalletAppbarPc (app/ui_kit/newer_app_bars.h)
// are other classes of the same names.
namespace app::wallet {

struct InputBoxWidgetOptions {
    QString hint;
    QString label;
    // Handed to the form field; its message shows under the field after validate().
    TextValidator validator;
    std::function<void()> onTap;
    std::function<void(const QString&)> onChanged;
    // Takes taps (onTap) but no edits.
    bool readOnly = false;
};

// The labelled form input of the verification and profile pages: with 16 free left and right, the bold
// label (indented 7) above a light rounded box 45 high times the screen-height scale holding, after 15
// free, a borderless dense form field on input: plain-text keyboard, Enter moves to the next field, no
// length limit and no counter.
class InputBoxWidget final : public QWidget {
    Q_OBJECT
public:
    InputBoxWidget(TextInput& input, InputBoxWidgetOptions options, QWidget* parent = nullptr);

    [[nodiscard]] IMTextFormField* formField() const { return m_field; }
    [[nodiscard]] QLineEdit* field() const;
    [[nodiscard]] QWidget* box() const { return m_box; }
    [[nodiscard]] QLabel* label() const { return m_label; }
    // Runs the validator on the field's text; true when it has nothing to say.
    bool validate();

    static constexpr int kBoxHeight = 45;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    InputBoxWidgetOptions m_options;
    QLabel* m_label = nullptr;
    QWidget* m_box = nullptr;
    IMTextFormField* m_field = nullptr;
};

struct WalletAppbarPcOptions {
    QString title;
    // Takes the back arrow's place when given (the bar owns it).
    QWidget* leading = nullptr;
    // Set at the right end (the bar owns them).
    std::vector<QWidget*> actions;
    // true: the title in the middle; false: 10 after the back arrow.
    bool centerTitle = false;
    // The desktop wallet pane the default back shows.
    int backIndex = 0;
    // The back arrow's action; the default sets PcWalletController::paneIndex to backIndex.
    std::function<void()> onBack;
};

// The title bar of the desktop wallet panes and of the chat area's transfer panes: 82 high, full width, in
// the page's colour, 22 free at each side; in one row centred up and down: the leading control or the 25 px
// black "arrow-left", flexible space (centred title) or 10 free, the title (17, bold), flexible space, the
// actions.
class WalletAppbarPc final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 82;
    static constexpr int kSideSpace = 22;
    explicit WalletAppbarPc(WalletAppbarPcOptions options, QWidget* parent = nullptr);

    // Null when a leading control replaces it.
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

private:
    QWidget* m_back = nullptr;
    QLabel* m_title = nullptr;
};

// Lays out a white desktop page (styled under the object name) around one column of a fixed width, centred
// across it. The column's layout, with the given margins and spacing; its parent widget is the column's body.
QVBoxLayout* whitePageColumn(QWidget* page, const QString& name, int width, QMargins margins, int spacing);

} // namespace app::wallet
