#include "path_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include "path_elision.h"

namespace ui {

// Where a label with a frame draws left-aligned text: inside the frame,
// indented by half an "x".
QRect PathLabel::textArea() const {
    QRect area = contentsRect();
    const int m = margin();
    area.adjust(m, m, -m, -m);
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0) {
        indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    }
    if (indent > 0) {
        area.setLeft(area.left() + indent);
    }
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
