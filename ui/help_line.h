// The help line: moving the mouse over a control of the main window puts
// that control's text into the help label. Nothing ever clears it.
#pragma once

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_line;
};

}  // namespace ui
