#pragma once

#include "app/conversation/useful_expressions.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class ChatNewController;

// A plain-text label of the phrase views in one size, weight and colour.
QLabel* phraseLabel(const QString& text, int pixelSize, bool bold, const char* color, QWidget* parent);

// A phrase box: several lines, at most 200 user-perceived characters (further input is taken back), its
// text kept in the add controller's text both ways.
class PhraseTextBox final : public QPlainTextEdit {
    Q_OBJECT
public:
    PhraseTextBox(UsefulExpressionsAddController& controller, int visibleLines, QWidget* parent = nullptr);

private:
    QPointer<UsefulExpressionsAddController> m_controller;
    QString m_accepted;
};

// The empty state of the phrase list.
class EmptyPhrasesWidget final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPhrasesWidget(QWidget* parent = nullptr);
};

// The edit list of the desktop phrase panel: change a text, sort, assign shortcuts. Owns the key listener
// through which a phrase's shortcut is captured.
class PcUsefulExpressionsEditListWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    explicit PcUsefulExpressionsEditListWidget(ChatUsefulExpressionsController& chat, QWidget* parent = nullptr);
    [[nodiscard]] UsefulExpressionsListController* controller() const { return m_controller; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuild();
    void slide();

    QPointer<ChatUsefulExpressionsController> m_chat;
    QPointer<UsefulExpressionsListController> m_controller;
    QWidget* m_content = nullptr;
};

// The add panel of the desktop phrase panel: a new phrase or a phrase's changed text.
class PcUsefulExpressionsAddWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    explicit PcUsefulExpressionsAddWidget(QWidget* parent = nullptr);
    [[nodiscard]] UsefulExpressionsAddController* controller() const { return m_controller; }
    [[nodiscard]] PhraseTextBox* textBox() const { return m_box; }

private:
    void refresh();
    void slide();

    QPointer<UsefulExpressionsAddController> m_controller;
    PhraseTextBox* m_box = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_sure = nullptr;
};

// The desktop phrase panel at the right edge of the conversation page: the phrase list, and over it the
// edit list and the add panel once they were first opened. Slides with the chat's phrase controller.
class PcUsefulExpressionsListWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    explicit PcUsefulExpressionsListWidget(std::optional<QString> controllerTag = std::nullopt,
                                           QWidget* parent = nullptr);

    // Follows the registered conversation controller (looked up again on every bind).
    void bind();
    // Places the panel at the right edge of an area of the given size, by the slide's offset.
    void placeIn(const QSize& area);
    [[nodiscard]] PcUsefulExpressionsEditListWidget* editList() const { return m_editList; }
    [[nodiscard]] PcUsefulExpressionsAddWidget* addPanel() const { return m_addPanel; }

private:
    void rebuildRows();
    void refreshLayers();
    [[nodiscard]] ChatUsefulExpressionsController* phrases() const;

    std::optional<QString> m_tag;
    QPointer<ChatUsefulExpressionsController> m_watched;
    QWidget* m_body = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPointer<PcUsefulExpressionsEditListWidget> m_editList;
    QPointer<PcUsefulExpressionsAddWidget> m_addPanel;
    QSize m_area;
};

// The newer layout's phrase list page, with its sort mode.
class UsefulExpressionsListPage final : public QWidget {
    Q_OBJECT
public:
    explicit UsefulExpressionsListPage(UsefulExpressionsListController& controller, QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<UsefulExpressionsListController> m_controller;
    QVBoxLayout* m_actions = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_titleAction = nullptr;
};

// The newer layout's page that adds a phrase or changes one's text; it stays open after a success.
class UsefulExpressionsAddPage final : public QWidget {
    Q_OBJECT
public:
    explicit UsefulExpressionsAddPage(UsefulExpressionsAddController& controller, QWidget* parent = nullptr);

private:
    QPointer<UsefulExpressionsAddController> m_controller;
};

} // namespace app
