#include "path_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include "path_elision.h"
#include "placement.h"
#include "window_description.h"

namespace ui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) { setIndent(px(window::kPathTextInset)); }

// Inside the frame, the inset off it on both sides: the label draws a text
// that fits with the inset as its indent, and a shortened one goes no
// nearer the right border.
QRect PathLabel::textArea() const {
    QRect area = contentsRect();
    const int m = margin() + indent();
    area.adjust(m, margin(), -m, -margin());
    return area;
}

QString PathLabel::shownText() const {
    const QFontMetricsF metrics(font());
    return elidePath(text(), textArea().width(), [&metrics](const QString& part) { return metrics.horizontalAdvance(part); });
}

// A path that fits is drawn by the label itself, as any label text is.
void PathLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                          palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace ui
