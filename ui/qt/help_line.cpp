#include "help_line.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

#include "fitting.h"

namespace ui {

namespace {

// The width a left-aligned text has in a label with a frame: inside the
// frame, less the indent of half an "x" that such a label keeps.
qreal textWidth(const QLabel& line, const QFont& font) {
    qreal width = line.contentsRect().width() - 2 * line.margin();
    if (line.indent() < 0 && line.frameWidth() > 0) {
        width -= QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2 - line.margin();
    } else if (line.indent() > 0) {
        width -= line.indent();
    }
    return width;
}

}  // namespace

HelpLine::HelpLine(QLabel* line, std::function<void(std::string_view)> pointerOver, QObject* parent)
    : QObject(parent), m_line(line), m_pointerOver(std::move(pointerOver)) {}

void HelpLine::watch(QWidget* control) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

// A text that is too wide for the line in the window's font is set, in
// that line alone, in the size the rule every front end shares gives
// (ui/fitting.h); the line keeps its place and size.
QFont HelpLine::fittingFont(const QLabel& line, const QString& text) {
    const QFont base = line.parentWidget() != nullptr ? line.parentWidget()->font() : QApplication::font();
    const qreal windowPoints = base.pointSizeF() > 0 ? base.pointSizeF() : QFontInfo(base).pointSizeF();
    const auto inSize = [&base](double points) {
        QFont font = base;
        font.setPointSizeF(points);
        return font;
    };
    const double points = helpLinePoints(windowPoints, [&](double size) {
        const QFont font = inSize(size);
        return QFontMetricsF(font).horizontalAdvance(text) <= textWidth(line, font);
    });
    return points == windowPoints ? base : inSize(points);
}

void HelpLine::show(const QString& text) {
    m_line->setFont(fittingFont(*m_line, text));
    m_line->setText(text);
}

bool HelpLine::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* control = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A move that a child left unhandled climbs to its parent; the
        // parent's text shows only where no child covers it.
        if (control->childAt(at) == nullptr) {
            m_pointerOver(control->objectName().toStdString());
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
