#pragma once

#include <QWidget>

namespace app {

// A small drawn glyph of the contact pages: the magnifier of a search field, the plus of the add-friend
// button, the fold arrows. Lets clicks through to what lies under it.
class ContactGlyph final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { search, plus, arrowRight, arrowDown };
    ContactGlyph(Kind kind, int side, QWidget* parent = nullptr);
    void setKind(Kind kind);
    [[nodiscard]] Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace app
