#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;

namespace app {

class AppBar;

// One agreement document (type "1" privacy policy, "2" user agreement) in the interface's document
// language, under a white title bar "agreement" whose back arrow closes the page. Web addresses only, on
// the link profile, without the bridge.
class UserAgreementView final : public QWidget {
    Q_OBJECT
public:
    explicit UserAgreementView(QString type, QWidget* parent = nullptr);
    // Pushes the page on the app's navigator, as an ordinary page.
    static void open(const QString& type);

    [[nodiscard]] QString type() const { return m_type; }
    [[nodiscard]] QString languageCode() const { return m_languageCode; }
    [[nodiscard]] QWebEngineView* controller() const { return m_controller; }
    [[nodiscard]] AppBar* titleBar() const { return m_bar; }

private:
    QString m_type;
    QString m_languageCode;
    AppBar* m_bar = nullptr;
    QWebEngineView* m_controller = nullptr;
};

} // namespace app
