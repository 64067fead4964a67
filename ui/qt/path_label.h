// A label that shows a path: whole when it fits, elided in the middle when
// it does not (path_elision.h). Its text stays the whole path, for the
// window's rules, its tooltip and screen readers.
#pragma once

#include <QLabel>

namespace ui {

class PathLabel : public QLabel {
public:
    using QLabel::QLabel;

    // What the label draws at its present size and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};

}  // namespace ui
