#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/qr_card.h"
#include "framework/rx.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace app {

class MeController;

// One entry of the older profile page.
struct BuildItem {
    QString icon;
    QString label; // already translated
    std::function<void()> onTap;
    bool local = false;
    QString rightTipValue;
    bool showRight = true;
};

// "/me": the older layout's profile and settings list, a view of MeController.
class MeView final : public QWidget {
    Q_OBJECT
public:
    explicit MeView(QWidget* parent = nullptr);

    [[nodiscard]] QStringList rowLabels() const { return m_rowLabels; }
    // The row of the label key ("update_pwd", "find_new_version", …); null when not shown.
    [[nodiscard]] QWidget* row(const QString& key) const { return m_rows.value(key); }
    [[nodiscard]] QString rowTip(const QString& key) const;
    [[nodiscard]] QWidget* header() const { return m_header; }
    [[nodiscard]] QWidget* bell() const { return m_bell; }
    [[nodiscard]] QWidget* badge() const { return m_badge; }
    [[nodiscard]] QWidget* imLine() const { return m_imLine; }
    [[nodiscard]] QWidget* exitButton() const { return m_exit; }
    void askLogOut();

private:
    void rebuildHeader();
    void rebuildRows();

    QPointer<MeController> m_me;
    QWidget* m_header = nullptr;
    QWidget* m_headerBody = nullptr;
    QWidget* m_bell = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_imLine = nullptr;
    QWidget* m_rowsBox = nullptr;
    QWidget* m_exit = nullptr;
    QMap<QString, QWidget*> m_rows;
    QStringList m_rowLabels;
};

// The QR card page's state: the card background's choice and whether the card was used.
// It registers the card's page source while it lives.
class MyQrCodeController final : public BaseController {
    Q_OBJECT
public:
    framework::Rx<int> selectedBgIndex{1};
    framework::Rx<bool> used{false};

    void markUsed() { used.setValue(false); }

protected:
    void onInit() override;
    void onClose() override;
};

// "/user-me-myqrcode": the connection banner and the user's QR card.
class MyQrCodeView final : public QWidget {
    Q_OBJECT
public:
    explicit MyQrCodeView(QWidget* parent = nullptr);
    [[nodiscard]] QrWidget* card() const { return m_card; }
    [[nodiscard]] MyQrCodeController* controller() const { return m_controller; }

private:
    void rebuild();

    QPointer<MyQrCodeController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QrWidget* m_card = nullptr;
};

} // namespace app
