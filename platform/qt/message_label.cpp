#include "message_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The widest a message's text is laid out when the screen has room: wide
// enough for a path of a few folders, narrow enough to read.
constexpr int kWidestText = 500;
// What a message box needs beside its text: the icon, margins and frame.
constexpr int kBoxRoom = 120;

}  // namespace

MessageLabel::MessageLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("detagger_message_label"));
    setTextFormat(Qt::PlainText);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::vector<LineSpan> MessageLabel::linesFor(int textWidth) const {
    const QFontMetricsF metrics(font());
    return breakLines(text(), std::max(1, textWidth),
                      [&metrics](QStringView part) { return metrics.horizontalAdvance(part.toString()); });
}

std::vector<LineSpan> MessageLabel::shownLines() const { return linesFor(contentsRect().width()); }

int MessageLabel::horizontalMargins() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right();
}

int MessageLabel::verticalMargins() const {
    const QMargins m = contentsMargins();
    return m.top() + m.bottom();
}

// The text's own width when it is narrow, else half the screen at most.
int MessageLabel::preferredTextWidth() const {
    const QFontMetricsF metrics(font());
    qreal natural = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    }
    const int whole = static_cast<int>(std::ceil(natural));
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return std::min(whole, kWidestText);
    }
    const QRect available = shownOn->availableGeometry();
    const int width = std::min({whole, kWidestText, available.width() / 2});
    // A long message on a small screen takes more of its width rather than
    // running off its bottom; the box keeps room for its icon and margins.
    if (heightForWidth(width + horizontalMargins()) > available.height() / 2) {
        return std::max(width, std::min(whole, available.width() - kBoxRoom));
    }
    return width;
}

int MessageLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    const auto lines = linesFor(width - horizontalMargins());
    return static_cast<int>(std::ceil(static_cast<qreal>(lines.size()) * metrics.lineSpacing())) + verticalMargins();
}

QSize MessageLabel::sizeHint() const {
    const int width = preferredTextWidth() + horizontalMargins();
    return {width, heightForWidth(width)};
}

QSize MessageLabel::minimumSizeHint() const { return sizeHint(); }

void MessageLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const QString shown = text();
    const auto lines = linesFor(area.width());
    const qreal height = static_cast<qreal>(lines.size()) * metrics.lineSpacing();
    qreal y = area.top() + std::max<qreal>(0, (area.height() - height) / 2) + metrics.ascent();
    painter.setPen(palette().color(foregroundRole()));
    for (const LineSpan& line : lines) {
        painter.drawText(QPointF(area.left(), y), shownPart(shown, line).toString());
        y += metrics.lineSpacing();
    }
}

}  // namespace platform
