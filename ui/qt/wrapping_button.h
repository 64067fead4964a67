// A push button whose caption wraps over as many lines as its height allows,
// instead of being cut at both ends. The caption keeps its "&" access key.
// Paths named as elidable are shown elided in the middle (path_elision.h)
// when the whole caption would not fit, so that no line is ever cut; the
// caption itself, and so its access key, stays as it was set.
#pragma once

#include <QPushButton>
#include <QStringList>

namespace ui {

class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Texts of the caption (as shown, without access-key markers), in the
    // order they stand in it, that may be elided.
    void setElidablePaths(const QStringList& paths);

    struct Shown {
        QString text;
        qsizetype accessKey = -1;  // where the underlined character stands
    };
    // What the button draws at its present size and font.
    Shown shownCaption() const;
    // Whether every line of what it draws fits the button.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect captionArea() const;

    QStringList m_paths;
};

}  // namespace ui
