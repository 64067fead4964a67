// A label that shows a path: whole when it fits, elided in the middle when
// it does not (path_elision.h). Its text stays the whole path, for the
// window's rules, its tooltip and screen readers. The text keeps the same
// distance from the border on the left and on the right.
#pragma once

#include <QLabel>

namespace ui {

class PathLabel : public QLabel {
public:
    explicit PathLabel(QWidget* parent = nullptr);

    // What the label draws at its present size and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};

}  // namespace ui
