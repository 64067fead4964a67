// Form3, the About window: the credit line and OK, which leads back to the
// main window. It offers no close box; any close request counts as OK.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* parent = nullptr);

    void showAbout();
    void closeAbout();

    // The credit, placed near the middle of the label's first line by blanks.
    static QString creditLine();

signals:
    // The window was hidden by OK or a close request.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_label1;
    QPushButton* m_command1;
};

}  // namespace ui
