// The help line: moving the mouse over a control of the main window puts
// that control's text into the help label. Nothing ever clears it. A text
// too wide for the line is shown whole in a smaller font.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace ui {

class HelpLine : public QObject {
public:
    explicit HelpLine(QLabel* line, QObject* parent = nullptr);

    // Shows `text` whenever the mouse moves over `control`. For a control
    // with children (the frame), only its bare parts count: a child reports
    // for itself.
    void explain(QWidget* control, const QString& text);

    // The font the line shows `text` in: the window's, or a smaller size of
    // it where that is too wide.
    static QFont fittingFont(const QLabel& line, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& text);

    QLabel* m_line;
};

}  // namespace ui
