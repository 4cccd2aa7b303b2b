#include "engine/engine.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The app code's entry point: the engine calls it once, with the program's arguments in its project.
extern "C" Q_DECL_EXPORT void MurvelAppMain(engine::Engine* engine)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("firstPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Murvel"), page);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(32);
    title->setFont(font);
    layout->addWidget(title);
    engine->setRootWidget(page);
}
