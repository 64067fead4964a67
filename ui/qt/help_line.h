// The help line in Qt: tells the window's commands which control the mouse
// moves over, and shows the text they put in the line, whole, in a smaller
// font where the window's is too wide.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

class QLabel;
class QWidget;

namespace ui {

class HelpLine : public QObject {
public:
    // `pointerOver` takes the name of the control the mouse moved over.
    HelpLine(QLabel* line, std::function<void(std::string_view)> pointerOver, QObject* parent = nullptr);

    // Reports every move of the mouse over `control`. For a control with
    // children (the frame), only its bare parts count: a child reports for
    // itself.
    void watch(QWidget* control);

    // Puts `text` into the line.
    void show(const QString& text);

    // The font the line shows `text` in: the window's, or a smaller size of
    // it where that is too wide.
    static QFont fittingFont(const QLabel& line, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_line;
    std::function<void(std::string_view)> m_pointerOver;
};

}  // namespace ui
