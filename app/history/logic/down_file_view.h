#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QShortcut;
class QVBoxLayout;

namespace app {

class CommonButton;
class DownFileController;
class ProgressRing;

// The page of "/down-file": one received file with its type, name and size, where it is saved, and the
// action of its download state (download, the ring, open). Ctrl+C copies the saved file while it shows.
class DownFileView final : public QWidget {
    Q_OBJECT
public:
    // The route's argument map and its controller; an empty map gives an empty page.
    DownFileView(QVariantMap arguments, DownFileController* controller, QWidget* parent = nullptr);
    ~DownFileView() override;

    // The label over the file icon: the text after the last "." (the whole name without one), or
    // "unknown" for no name.
    [[nodiscard]] static QString typeLabelOf(const QString& fileName);

    [[nodiscard]] QLabel* typeLabel() const { return m_type; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_size; }
    [[nodiscard]] QLabel* savePathLabel() const { return m_savePath; }
    [[nodiscard]] CommonButton* actionButton() const { return m_button; }
    [[nodiscard]] ProgressRing* progressRing() const { return m_ring; }
    [[nodiscard]] QLabel* percentLabel() const { return m_percent; }
    [[nodiscard]] QShortcut* copyShortcut() const { return m_copy; }
    // What Ctrl+C does.
    void copySavedFile();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildAction();

    QVariantMap m_arguments;
    QPointer<DownFileController> m_controller;
    QLabel* m_type = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_savePath = nullptr;
    QWidget* m_actionHolder = nullptr;
    CommonButton* m_button = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_percent = nullptr;
    QShortcut* m_copy = nullptr;
};

} // namespace app
