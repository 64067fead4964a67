// The text of a message box: a label that breaks its lines by the rules of
// line_breaks.h and draws them itself, so that its text stays the message
// exactly (what is copied and what a screen reader reads). It prefers a
// width of at most half the screen and grows in height to show every line.
#pragma once

#include <QLabel>

#include <vector>

#include "line_breaks.h"

namespace platform {

class MessageLabel : public QLabel {
public:
    explicit MessageLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The lines as they are shown at the label's present width.
    std::vector<LineSpan> shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<LineSpan> linesFor(int textWidth) const;
    int preferredTextWidth() const;
    int horizontalMargins() const;
    int verticalMargins() const;
};

}  // namespace platform
