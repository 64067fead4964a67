#include "wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace ui {

namespace {

// The caption without its access-key markers, and where the key stands.
struct Caption {
    QString text;
    qsizetype accessKey = -1;
};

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

}  // namespace

// Lines break between words where they can and inside a word (a long path)
// where they must; what does not fit the button's height is cut at the
// bottom.
void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
    const Caption caption = parseCaption(text());
    QTextLayout layout(caption.text, font());
    QTextOption textOption(Qt::AlignHCenter);
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    if (caption.accessKey >= 0 && style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        QTextLayout::FormatRange underline;
        underline.start = static_cast<int>(caption.accessKey);
        underline.length = 1;
        underline.format.setFontUnderline(true);
        layout.setFormats({underline});
    }
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    const qreal top = area.top() + std::max<qreal>(0, (area.height() - height) / 2);
    painter.setClipRect(area);
    painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    layout.draw(&painter, QPointF(area.left(), top));
}

}  // namespace ui
