#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class TransactionDetailController;

// The proof area: the remark (at most 170 characters) with its counter, the "upload" tile and the picked
// pictures, each with its mark that removes it; a picture whose upload failed is marked so.
class UploadPictureWidget final : public QWidget {
    Q_OBJECT
public:
    explicit UploadPictureWidget(TransactionDetailController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] QString counterText() const;

private:
    void rebuildThumbnails();

    QPointer<TransactionDetailController> m_controller;
    QLineEdit* m_remark = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_thumbnails = nullptr;
};

// The pictures and remark stored with the order; nothing when both are empty.
class DisplayPicturesWidget final : public QWidget {
    Q_OBJECT
public:
    explicit DisplayPicturesWidget(TransactionDetailController& controller, QWidget* parent = nullptr);
};

// Pane 8 and the page of an order: the bar, the header card, the account cards, the footer and the
// viewer's actions, all re-chosen from the controller's order on every change.
class TransactionDetailsView final : public QWidget {
    Q_OBJECT
public:
    explicit TransactionDetailsView(QWidget* parent = nullptr);
    ~TransactionDetailsView() override;

    [[nodiscard]] TransactionDetailController& controller() const;
    [[nodiscard]] QString titleText() const;
    // The texts shown by the labels of an object name ("headerValue", "secondCard", ...).
    [[nodiscard]] QStringList shownTexts(const QString& objectName) const;
    [[nodiscard]] QWidget* findPart(const QString& objectName) const;
    [[nodiscard]] QWidget* backButton() const;

private:
    void rebuild();
    void rebuildFooterInfo();
    QWidget* header();
    QWidget* accountCard(bool second);
    QWidget* actionArea();
    QWidget* footer();

    QPointer<TransactionDetailController> m_controller;
    // The empty order shown when no controller is registered.
    std::unique_ptr<TransactionDetailController> m_fallback;
    QWidget* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_footerInfo = nullptr;
};

} // namespace app
