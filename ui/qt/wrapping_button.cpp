/*
 * Draws the button's face through the style and its caption through a QTextLayout, wrapped and
 * centred. Painting and the fit check both start from shownCaption, which shortens the marked
 * caption first and strips the "&" markers afterwards, so the key's index refers to the text as
 * drawn. Measuring and drawing share one wrapping option and one content area, and so agree on
 * where lines break.
 */
#include "wrapping_button.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <string>
#include <vector>

#include "fitting.h"
#include "path_elision.h"

namespace ui {

namespace {

// The caption without its access-key markers, and where the key stands.
struct Caption {
    QString text;
    // An index into `text`, counted after the markers are dropped; -1 when there is no key.
    qsizetype accessKey = -1;
};

// A doubled "&" gives one literal "&", the first other marked character becomes the key, and a
// lone "&" at the end stays as text. "Save && &Quit" becomes "Save & Quit" with the key at 7.
Caption parseCaption(const QString& marked) {
    Caption caption;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked[i] == QLatin1Char('&') && i + 1 < marked.size()) {
            ++i;
            if (marked[i] != QLatin1Char('&') && caption.accessKey < 0) {
                caption.accessKey = caption.text.size();
            }
        }
        caption.text += marked[i];
    }
    return caption;
}

// Lines break between words where they can and inside a word (a long path)
// where they must.
qreal layoutHeight(QTextLayout& layout, int width) {
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it is set before the height is read.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QTextOption wrappingOption() {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

qreal captionHeight(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layout.setTextOption(wrappingOption());
    return layoutHeight(layout, width);
}

}  // namespace

void WrappingButton::setElidablePaths(const QStringList& paths) {
    m_paths = paths;
    update();
}

QRect WrappingButton::captionArea() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
}

// The whole caption when it fits the button; else the paths in it are
// shortened, all to the same width, the widest that lets the caption fit
// (the rule every front end shares, ui/fitting.h).
WrappingButton::Shown WrappingButton::shownCaption() const {
    const QRect area = captionArea();
    const QFontMetricsF metrics(font());
    std::vector<std::string> paths;
    for (const QString& path : m_paths) {
        paths.push_back(path.toStdString());
    }
    // Both guards keep the count at 1 or more and the divisor above zero. An area 200 wide and 50
    // high with a line spacing of 16 gives 3 lines, so 600 is passed as the width; the callback
    // then checks the real wrapped height.
    const int lines = std::max(1, area.height() / std::max(1, QFontMetrics(font()).lineSpacing()));
    const std::string marked = fittedCaption(
        text().toStdString(), paths, area.width() * lines,
        measuringUtf8([&metrics](const QString& part) { return metrics.horizontalAdvance(part); }),
        [&](const std::string& caption) {
            return captionHeight(parseCaption(QString::fromStdString(caption)).text, font(), area.width()) <=
                   area.height();
        });
    const Caption shown = parseCaption(QString::fromStdString(marked));
    return {shown.text, shown.accessKey};
}

bool WrappingButton::captionFits() const {
    const QRect area = captionArea();
    return captionHeight(shownCaption().text, font(), area.width()) <= area.height();
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text cleared the style draws the face alone; the caption follows below, wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = captionArea();
    const Shown caption = shownCaption();
    QTextLayout layout(caption.text, font());
    layout.setTextOption(wrappingOption());
    if (caption.accessKey >= 0 && style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        QTextLayout::FormatRange underline;
        underline.start = static_cast<int>(caption.accessKey);
        underline.length = 1;
        underline.format.setFontUnderline(true);
        layout.setFormats({underline});
    }
    const qreal height = layoutHeight(layout, area.width());

    // A caption 30 high in an area of 40 starts 5 down. One that is too tall starts at the top, so
    // the clip cuts its end and not its first line.
    const qreal top = area.top() + std::max<qreal>(0, (area.height() - height) / 2);
    painter.setClipRect(area);
    painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    layout.draw(&painter, QPointF(area.left(), top));
}

}  // namespace ui
