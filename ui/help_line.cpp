#include "help_line.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace ui {

namespace {
const char* const kHelpText = "detaggerHelpText";
}

HelpLine::HelpLine(QLabel* line, QObject* parent) : QObject(parent), m_line(line) {}

void HelpLine::explain(QWidget* control, const QString& text) {
    control->setProperty(kHelpText, text);
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

bool HelpLine::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* control = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A move that a child left unhandled climbs to its parent; the
        // parent's text shows only where no child covers it.
        if (control->childAt(at) == nullptr) {
            m_line->setText(control->property(kHelpText).toString());
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
