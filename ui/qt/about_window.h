// Form3, the About window: the credit line and OK. It offers no close box;
// OK and any close request are handed to the window's commands, which hide
// it and bring back the main window.
#pragma once

#include <QWidget>

#include "window_description.h"

namespace ui {

class AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // Shows the window where it was last, with the focus on its first
    // focus (OK).
    void showAbout();

    // The credit, placed near the middle of the label's first line by blanks.
    static QString creditLine();

signals:
    // A control's command: OK's.
    void commanded(ui::window::Command command);
    // The window was asked to close.
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_firstFocus = nullptr;
};

}  // namespace ui
