// The main window and the About window, driven as a user drives them, with
// scripted file dialogs and message boxes. Runs on the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "about_window.h"
#include "placement.h"
#include "main_window.h"
#include "path_elision.h"
#include "path_label.h"
#include "window_description.h"
#include "wrapping_button.h"
#include "scripted_dialogs.h"

using testing_ui::ScriptedDialogs;
using testing_ui::Shown;

namespace {

// The banner expected at the head of each converted file. The output is compared byte for byte, so
// the CRLF line ends and the blank line after the box count as much as the words.
const QByteArray kHeader =
    "+-----------------------------------------------------------------+\r\n"
    "|             Converted from HTML to text by Detagger             |\r\n"
    "+-----------------------------------------------------------------+\r\n"
    "\r\n";
// One small page that tells both settings of "Include links" apart: the entity must come out as
// the single byte E9, and the link target appears as "[ menu.htm ]" only while the box is checked.
const QByteArray kPage = "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>";

// A file that cannot be opened reads as "<missing>", so a failed comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed when the QFile goes out of scope, so its bytes are there for the program by
// the time this returns. A failed QVERIFY returns from this helper, not from the test slot that
// called it.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hands the move straight to the widget instead of moving the real pointer. sendEvent returns
// after the event is handled, so callers can read the help line at once. The position is in the
// widget's own coordinates.
void moveMouse(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

// Each slot drives a fresh window by its controls' object names and reads the result back from
// those controls, from the output file or from the dialogs' record. Answers are scripted before
// the click or key that needs them, because the command asks for them while it runs. init() and
// cleanup() surround every slot and every data row, so no choice, focus or message passes from one
// to the next, and cleanup() also fails a test whose dialogs report a problem.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // These three are created in init() and deleted in cleanup(), so they are valid only while a
    // test slot runs.
    QTemporaryDir* m_dir = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;
    // Built with a reference to m_dialogs, so it has to be deleted before them.
    ui::MainWindow* m_window = nullptr;

    // Finds a control by object name and by type. A missing one ends the whole program through
    // qFatal, since no later step would mean anything; callers therefore use the result without a
    // null check.
    template <typename T = QWidget>
    T* control(const char* name) const {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    // Only forms a name inside the temporary folder; the file exists once writeAll() or a
    // conversion creates it.
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString label(const char* name) const { return control<QLabel>(name)->text(); }
    QString convertCaption() const { return control<QPushButton>("Command3")->text(); }
    // Clicks the middle of the control. The event is delivered before this returns, so the
    // button's command has run and its effects can be compared on the next line.
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // Each answer is scripted just before the click that uses it, so the open dialog gets the
    // input path and the save dialog the output path.
    void chooseBoth(const QString& in, const QString& out) {
        m_dialogs->choose(in);
        click("Command1");
        m_dialogs->chooseToSave(out);
        click("Command2");
    }
    // Gives an empty string while no message has been shown, which lets QTRY_COMPARE call it
    // repeatedly until one arrives.
    QString lastMessage() const {
        const auto messages = m_dialogs->messages();
        return messages.empty() ? QString() : messages.back().prompt;
    }

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        m_dialogs = new ScriptedDialogs;
        m_window = new ui::MainWindow(*m_dialogs, detagger::bestKernel(), 2);
        m_window->show();
        m_window->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // tests of focus and keys depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup() {
        // Copied out first, because the dialogs that hold the problems are deleted before the
        // check below.
        const std::vector<std::string> problems = m_dialogs->problems();
        // The window goes before the dialogs it refers to, and the folder goes last, when nothing
        // uses its files.
        delete m_window;
        delete m_dialogs;
        delete m_dir;
        // A failing QVERIFY2 returns at once, so it stands after the deletes. The choice in the
        // message keeps front() from being called on an empty list.
        QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
    }

    void windowAsStarted() {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Detagger"));
        // geometry() leaves out the title bar and borders, so this is the client area: 466 by 339
        // with its corner at 71,99.
        QCOMPARE(m_window->geometry(), QRect(71, 99, 466, 339));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        QVERIFY(!(m_window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        struct Expected {
            const char* name;
            QString caption;
            QRect geometry;
        };
        const Expected controls[] = {
            {"Command1", "&Input file", {24, 8, 153, 33}},     {"Command2", "&Output file", {24, 56, 153, 33}},
            {"Command3", "&Convert", {24, 176, 417, 65}},      {"Command4", "&Information", {24, 288, 137, 41}},
            {"Command5", "&Quit", {304, 288, 137, 41}},
        };
        for (const Expected& c : controls) {
            QCOMPARE(control<QPushButton>(c.name)->text(), c.caption);
            QCOMPARE(control(c.name)->geometry(), c.geometry);
            // A focused button answers Return; none is the window's default.
            QVERIFY(control(c.name)->hasFocus() || !control<QPushButton>(c.name)->isDefault());
        }
        QCOMPARE(control("Label1")->geometry(), QRect(192, 16, 257, 17));
        QCOMPARE(control("Label2")->geometry(), QRect(192, 64, 257, 17));
        QCOMPARE(control("Label3")->geometry(), QRect(24, 256, 417, 17));
        QCOMPARE(control("Frame1")->geometry(), QRect(24, 104, 425, 57));
        QCOMPARE(control<QGroupBox>("Frame1")->title(), QStringLiteral("Options"));
        QVERIFY(label("Label1").isEmpty() && label("Label2").isEmpty() && label("Label3").isEmpty());

        auto* check = control<QCheckBox>("Check1");
        QCOMPARE(check->text(), QStringLiteral("Include links"));
        QVERIFY(check->isChecked());
        QCOMPARE(check->geometry().topLeft(), QPoint(16, 24));
        QCOMPARE(check->height(), 17);
        // The width is checked against the size hint rather than a fixed number, because the room
        // the caption needs depends on the font and style in use.
        QVERIFY(check->width() >= check->sizeHint().width());  // the caption is never cut
        // QRect::right() is left + width - 1, so staying below the frame's width of 425 means that
        // the last column of the box is at most 424, still inside the frame.
        QVERIFY(check->geometry().right() < control("Frame1")->width());

        QCOMPARE(QApplication::focusWidget(), control("Command1"));
    }

    void tabCycleSkipsLabelsAndFrame() {
        // The round starts at Command1, which has the focus in a new window, and six Tabs lead
        // back to it. A label or frame that accepted the focus would show up here as a wrong name.
        const char* order[] = {"Command2", "Command3", "Command4", "Command5", "Check1", "Command1"};
        for (const char* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
        }
    }

    void returnPressesFocusedButton() {
        m_dialogs->cancelOpen();
        QTest::keyClick(control("Command1"), Qt::Key_Return);
        // Exactly one dialog: the key must press the button once, and the cancelled dialog must
        // not lead to another.
        QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
    }

    // An access key presses its button as a short animation, so the click
    // comes a moment later.
    void accessKeysPressTheirButtons() {
        m_dialogs->expectMessage();
        QTest::keyClick(m_window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(lastMessage(), QStringLiteral("You must select an input file"));
        // No keeps the window open, so there is still a window to receive the last access key.
        m_dialogs->answer(platform::message_box::kAnswerNo);
        QTest::keyClick(m_window, Qt::Key_Q, Qt::AltModifier);
        QTRY_COMPARE(lastMessage(), QStringLiteral("Are you sure you want to quit ?"));
        m_dialogs->cancelSave();
        QTest::keyClick(m_window, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(m_dialogs->shown().back().settings.dialogTitle, QStringLiteral("Save output file as"));
    }

    // Whatever ends a run, the control that had the focus has it again: a
    // second Space must convert again, not clear "Include links".
    void runGivesTheFocusBack_data() {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("fails");
        // Four ways to start a run times two outcomes give eight rows, such as "space failed run".
        // Each row gets its own window.
        for (const char* pressed : {"mouse", "space", "return", "alt+c"}) {
            for (const bool fails : {false, true}) {
                QTest::newRow(qPrintable(QString::fromLatin1(pressed) + (fails ? " failed run" : " completed run")))
                    << QString::fromLatin1(pressed) << fails;
            }
        }
    }

    void runGivesTheFocusBack() {
        QFETCH(QString, pressed);
        QFETCH(bool, fails);
        const QString in = path("in.htm");
        writeAll(in, kPage);
        // /dev/full accepts being opened but refuses every write for lack of space, which makes a
        // run fail without filling a disk.
        chooseBoth(in, fails ? QStringLiteral("/dev/full") : path("out.txt"));
        m_dialogs->forget();
        // An access key leaves the focus where it was; the others press the
        // focused button.
        QWidget* focused = control(pressed == QStringLiteral("alt+c") ? "Command2" : "Command3");
        // The focus is set by hand because chooseBoth() ends with a click on Command2. For the
        // access key the focus is put on a button other than Convert, to show that the run returns
        // it there and not to Convert.
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        m_dialogs->expectMessage();
        if (pressed == QStringLiteral("mouse")) {
            click("Command3");
        } else if (pressed == QStringLiteral("space")) {
            QTest::keyClick(focused, Qt::Key_Space);
        } else if (pressed == QStringLiteral("return")) {
            QTest::keyClick(focused, Qt::Key_Return);
        } else {
            QTest::keyClick(m_window, Qt::Key_C, Qt::AltModifier);
        }
        // The wait is for the access key, whose click comes after the key event has returned. The
        // other ways of pressing have their message already.
        QTRY_COMPARE(m_dialogs->messages().size(), std::size_t{1});
        // The word is spelled here as the program spells it. Comparing with !fails covers both
        // outcomes: a completed run must have it, a failed one must not.
        QCOMPARE(lastMessage().contains(QStringLiteral("succesfully")), !fails);
        QVERIFY(m_window->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(QApplication::focusWidget(), focused);
        QVERIFY(control<QCheckBox>("Check1")->isChecked());
    }

    void windowMovesJustEnoughToBeSeen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("shift");
        QTest::newRow("fits: stays") << QRect(110, 104, 448, 290) << QPoint(0, 0);
        // On the 800 by 600 screen used below, 700 + 200 = 900 lies 100 past the right edge, so
        // the shift is -100. The next row likewise has 550 + 100 = 650, which is 50 too low.
        QTest::newRow("past the right edge") << QRect(700, 100, 200, 100) << QPoint(-100, 0);
        QTest::newRow("past the bottom edge") << QRect(10, 550, 200, 100) << QPoint(0, -50);
        QTest::newRow("off the top left") << QRect(-20, -5, 200, 100) << QPoint(20, 5);
        // A window of 900 by 700 cannot fit, so its top left corner is brought to 0,0 and the rest
        // hangs over on the right and at the bottom.
        QTest::newRow("larger than the screen: top left") << QRect(50, 50, 900, 700) << QPoint(-50, -50);
    }

    void windowMovesJustEnoughToBeSeen() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, shift);
        QCOMPARE(ui::shiftIntoView(frame, QRect(0, 0, 800, 600)), shift);
    }

    // The main window (466 by 339 at 71,99 in the window's own pixels) on
    // screens of some sizes and scale factors: a screen of W by H pixels at
    // scale s holds W/s by H/s of them.
    void mainWindowMovesIntoView_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QPoint>("placed");
        const QPoint stored(71, 99);
        QTest::newRow("1024x768 at 1: where it was drawn") << QSize(1024, 768) << 1.0 << stored << stored;
        QTest::newRow("800x600 at 1: where it was drawn") << QSize(800, 600) << 1.0 << stored << stored;
        // The screen holds 1024/2 by 768/2, or 512 by 384. The furthest place that shows the whole
        // window is 512 - 466 = 46 and 384 - 339 = 45.
        QTest::newRow("1024x768 at 2: up and left") << QSize(1024, 768) << 2.0 << stored << QPoint(46, 45);
        // 800/1.5 is 533.33, rounded to 533, and 600/1.5 is 400, which leaves 533 - 466 = 67 and
        // 400 - 339 = 61.
        QTest::newRow("800x600 at 1.5: up and left") << QSize(800, 600) << 1.5 << stored << QPoint(67, 61);
        QTest::newRow("1920x1080 at 2: fits") << QSize(1920, 1080) << 2.0 << stored << stored;
        // The screen holds only 320 by 240, less than the window in both directions, so the top
        // left corner wins.
        QTest::newRow("640x480 at 2: larger than the screen, top left")
            << QSize(640, 480) << 2.0 << stored << QPoint(0, 0);
        // At scale 1 the limits are 1024 - 466 = 558 and 768 - 339 = 429.
        QTest::newRow("1024x768 at 1, moved past the corner")
            << QSize(1024, 768) << 1.0 << QPoint(900, 700) << QPoint(558, 429);
        QTest::newRow("1024x768 at 1, moved off the top left")
            << QSize(1024, 768) << 1.0 << QPoint(-200, -50) << QPoint(0, 0);
    }

    void mainWindowMovesIntoView() {
        QFETCH(QSize, screen);
        QFETCH(qreal, scale);
        QFETCH(QPoint, position);
        QFETCH(QPoint, placed);
        // The size comes from the window's own description, so the rows' expected places hold only
        // as long as that gives 466 by 339.
        const QRect frame(position, QSize(ui::px(ui::window::kForm1.client.width), ui::px(ui::window::kForm1.client.height)));
        const QRect available(0, 0, qRound(screen.width() / scale), qRound(screen.height() / scale));
        QCOMPARE(frame.topLeft() + ui::shiftIntoView(frame, available), placed);
    }

    // The real window keeps to its screen whenever it is shown, whatever
    // the scale it runs at; at its stored place when that is on screen.
    void windowLiesOnItsScreen() {
        const QRect available = m_window->screen()->availableGeometry();
        const QRect stored(71, 99, 466, 339);
        // Three cases, as the screen differs between machines: the stored place is wholly
        // available and must be used exactly; or the window fits somewhere and must lie wholly
        // inside; or it is too large and only its top left corner has to be on screen.
        const auto check = [&] {
            const QRect frame = m_window->frameGeometry();
            if (available.contains(stored)) {
                QCOMPARE(m_window->geometry(), stored);
            } else if (frame.width() <= available.width() && frame.height() <= available.height()) {
                QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(frame.x()).arg(frame.y())
                                                                   .arg(frame.width()).arg(frame.height())));
            } else {
                QVERIFY(frame.left() >= available.left() && frame.top() >= available.top());
            }
        };
        check();
        m_window->hide();
        // Moved while hidden, so that showing it again is what has to bring it back. Only 100 by
        // 50 pixels or so would be visible at this place.
        m_window->move(available.right() - 100, available.bottom() - 50);
        m_window->show();
        // Either the right edge is on screen or the window already stands at the left edge, being
        // too wide to do better. check() cannot serve here, because it may demand the stored
        // place, which the move has given up.
        QVERIFY(m_window->frameGeometry().right() <= available.right() || m_window->frameGeometry().left() == available.left());
        QVERIFY(m_window->frameGeometry().bottom() <= available.bottom() || m_window->frameGeometry().top() == available.top());
    }

    // What the commands put in the controls, as Qt shows it (the commands
    // themselves are tested without a toolkit, tests/ui): the path labels'
    // texts and tooltips and the Convert button's caption, drawn whole while
    // it fits. A cancelled dialog changes none of them.
    void choicesShowInTheirControls() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        // The output is chosen first, to show the caption while the input is still missing.
        m_dialogs->chooseToSave(out);
        click("Command2");
        QCOMPARE(label("Label2"), out);
        QCOMPARE(control<QLabel>("Label2")->toolTip(), out);
        // Two spaces stand before "to": the input's place in the caption is kept and is merely
        // empty.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert  to ") + out);
        m_dialogs->choose(in);
        click("Command1");
        QCOMPARE(label("Label1"), in);
        QCOMPARE(control<QLabel>("Label1")->toolTip(), in);
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + in + QStringLiteral(" to ") + out);
        // text() keeps the ampersand that marks the access key, while shownCaption() gives what is
        // drawn. There the ampersand is gone and the access key is the letter at position 0, the
        // C.
        const ui::WrappingButton::Shown shown =
            static_cast<ui::WrappingButton*>(control<QPushButton>("Command3"))->shownCaption();
        QCOMPARE(shown.text, QStringLiteral("Convert ") + in + QStringLiteral(" to ") + out);
        QCOMPARE(shown.accessKey, 0);
        // Both dialogs are cancelled after both paths are set, so a cancel that cleared a path or
        // the caption would be seen.
        m_dialogs->cancelOpen();
        click("Command1");
        m_dialogs->cancelSave();
        click("Command2");
        QCOMPARE(label("Label1"), in);
        QCOMPARE(label("Label2"), out);
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + in + QStringLiteral(" to ") + out);
    }

    void ampersandInPathIsShownAsIs() {
        const QString in = path("R&D.htm");
        writeAll(in, kPage);
        m_dialogs->choose(in);
        click("Command1");
        QCOMPARE(label("Label1"), in);
        // In a button's caption a single ampersand marks an access key, so one in a path must be
        // doubled: "R&D.htm" becomes "R&&D.htm". The label shows the path unchanged. The copy is
        // needed because replace() alters the string it is called on.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + QString(in).replace("&", "&&") + " to ");
    }

    // A run gives the window and the cursor back, after the checks' message
    // as after a conversion, and follows the check box as clicked.
    void runsGiveTheWindowBackAndFollowTheCheckBox() {
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("You must select an input file"));
        QVERIFY(m_window->isEnabled());

        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        // The second run writes over the first one's file. The same exact content both times shows
        // that the output is replaced, not appended to.
        for (int run = 0; run < 2; ++run) {
            m_dialogs->expectMessage();
            click("Command3");
            QCOMPARE(readAll(out), kHeader + "Caf\xE9 [ menu.htm ]Menu");
            QCOMPARE(lastMessage(), in + QStringLiteral(" was succesfully converted to ") + out);
            QVERIFY(m_window->isEnabled());
            QVERIFY(QApplication::overrideCursor() == nullptr);
        }
        QTest::mouseClick(control("Check1"), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>("Check1")->isChecked());
        m_dialogs->expectMessage();
        click("Command3");
        // With the box cleared the bracketed address is gone, while the link's own text stays.
        QCOMPARE(readAll(out), kHeader + "Caf\xE9 Menu");
    }

    // Quit's No keeps the window; Yes ends the program, as Qt tells it.
    void quitEndsOnlyOnYes() {
        // The spy has to be connected before the clicks, as it counts only signals sent after
        // that.
        QSignalSpy ended(m_window, &ui::MainWindow::programEnded);
        m_dialogs->answer(platform::message_box::kAnswerNo);
        click("Command5");
        QCOMPARE(lastMessage(), QStringLiteral("Are you sure you want to quit ?"));
        QCOMPARE(ended.count(), 0);
        QVERIFY(m_window->isVisible());
        m_dialogs->answer(platform::message_box::kAnswerYes);
        click("Command5");
        QCOMPARE(ended.count(), 1);
        QVERIFY(!m_window->isVisible());
    }

    void closeBoxEndsWithoutAsking() {
        QSignalSpy ended(m_window, &ui::MainWindow::programEnded);
        m_window->close();
        QCOMPARE(ended.count(), 1);
        // Unlike the Quit button, closing the window must not bring up the question, so no dialog
        // at all may be on record.
        QVERIFY(m_dialogs->shown().empty());
    }

    void helpLineExplainsEachControl() {
        struct Row {
            const char* control;
            const char* text;
        };
        const Row rows[] = {
            {"Command1", "Click Here to select the html source file to convert."},
            {"Command2", "Click here to select the text file to create."},
            {"Command3", "Click here to convert the input file to the output file."},
            {"Command4", "Click here to get more Information about this program."},
            {"Command5", "Click here to end ."},
            {"Check1", "By choosing this option, you include the address to linked objects in the html file."},
            {"Label1", "Here you can see wich input file you have selected."},
            {"Label2", "Here you can see wich output file you have selected."},
            {"Label3", "Here you can see small help messages."},
        };
        for (const Row& row : rows) {
            QWidget* widget = control(row.control);
            moveMouse(widget, widget->rect().center());
            QCOMPARE(label("Label3"), QString::fromLatin1(row.text));
        }
        // The frame speaks only for its bare parts; its check box for itself.
        QWidget* frame = control("Frame1");
        // Five pixels in from the bottom right corner, at 420,52 of a frame 425 by 57. The check
        // box ends at 24 + 17 = 41 downwards, so the point is on the bare frame.
        moveMouse(frame, QPoint(frame->width() - 5, frame->height() - 5));
        QCOMPARE(label("Label3"), QStringLiteral("Here you can select which options to assign the conversion."));
        QWidget* check = control("Check1");
        moveMouse(check, QPoint(3, 3));
        QCOMPARE(label("Label3"),
                 QStringLiteral("By choosing this option, you include the address to linked objects in the html file."));
        // The bare window area and the keyboard change nothing.
        moveMouse(m_window, QPoint(5, 330));
        // The Tab moves the focus off its control without a mouse move; the line must still hold
        // the check box's text from the step before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(label("Label3"),
                 QStringLiteral("By choosing this option, you include the address to linked objects in the html file."));
    }

    // Each help text is seen whole in the help line, which keeps its place
    // and size; a text that fits in the window's font keeps that font.
    void helpTextsFitTheirLine() {
        auto* line = control<QLabel>("Label3");
        const QRect place = line->geometry();
        // Runs over the window's own table of controls, so one added there is tested here without
        // a change.
        for (const ui::window::Control& c : ui::window::kForm1Controls) {
            // control() takes a plain C string, so the names in the table have to end in a null
            // character. The help text below is read with its length and has no such need.
            QWidget* widget = control(c.name.data());
            moveMouse(widget, c.name == "Frame1" ? QPoint(widget->width() - 5, widget->height() - 5)
                                                 : widget->rect().center());
            const QString help = QString::fromUtf8(c.help.data(), static_cast<qsizetype>(c.help.size()));
            QCOMPARE(line->text(), help);
            // Measured after the mouse move, because the line may take a smaller font for the text
            // it has just been given.
            const QFontMetricsF shown(line->font());
            // Inside the frame, less the indent of half an "x".
            const qreal room = line->contentsRect().width() - shown.horizontalAdvance(QLatin1Char('x')) / 2;
            QVERIFY2(shown.horizontalAdvance(help) <= room,
                     qPrintable(QStringLiteral("%1 needs %2 of %3").arg(help).arg(shown.horizontalAdvance(help)).arg(room)));
            const QFontMetricsF usual(m_window->font());
            if (usual.horizontalAdvance(help) <= room) {
                QCOMPARE(line->font(), m_window->font());
            } else {
                // A text too wide for the window's font must have made the font smaller, but not
                // below 6 points, where it would be hard to read.
                QVERIFY(line->font().pointSizeF() < m_window->font().pointSizeF());
                QVERIFY(line->font().pointSizeF() >= 6);
            }
            QCOMPARE(line->geometry(), place);
        }
    }

    // Paths longer than their places: the labels and the Convert button
    // show the start of each path and its whole file name; the labels keep
    // the whole path as their text and tooltip, the button its caption
    // and access key.
    void longPathsAreElidedInTheMiddle() {
        // Two folder names of 70 letters each make the path far too long for a label 257 pixels
        // wide.
        const QString folder = m_dir->path() + QStringLiteral("/") + QString(70, QLatin1Char('a')) +
                               QStringLiteral("/") + QString(70, QLatin1Char('b'));
        QVERIFY(QDir().mkpath(folder));
        const QString in = folder + QStringLiteral("/index.htm");
        const QString out = folder + QStringLiteral("/products.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        const QChar ellipsis(0x2026);
        // Inside this loop, path and label are local names that hide the member functions called
        // so elsewhere in the class.
        for (const auto& [name, path, file] : {std::tuple{"Label1", in, QStringLiteral("/index.htm")},
                                               std::tuple{"Label2", out, QStringLiteral("/products.txt")}}) {
            auto* label = static_cast<ui::PathLabel*>(control<QLabel>(name));
            QCOMPARE(label->text(), path);
            QCOMPARE(label->toolTip(), path);
            const QString shown = label->shownText();
            // The file name must follow the ellipsis whole, with its separator, so all the
            // shortening has fallen on the folders.
            QVERIFY2(shown.endsWith(ellipsis + file), qPrintable(shown));
            QVERIFY2(path.startsWith(shown.left(shown.indexOf(ellipsis))), qPrintable(shown));
            // At least eight characters of the start must remain; an ellipsis near the front would
            // satisfy the two checks above yet tell little of where the file is.
            QVERIFY(shown.indexOf(ellipsis) >= 8);
            QVERIFY(QFontMetricsF(label->font()).horizontalAdvance(shown) <= label->contentsRect().width());
        }
        auto* button = static_cast<ui::WrappingButton*>(control<QPushButton>("Command3"));
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + in + QStringLiteral(" to ") + out);
        QVERIFY(button->toolTip().contains(in) && button->toolTip().contains(out));
        const ui::WrappingButton::Shown shown = button->shownCaption();
        QVERIFY2(shown.text.startsWith(QStringLiteral("Convert ") + m_dir->path().left(8)), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(ellipsis + QStringLiteral("/index.htm to ")), qPrintable(shown.text));
        QVERIFY2(shown.text.endsWith(ellipsis + QStringLiteral("/products.txt")), qPrintable(shown.text));
        QCOMPARE(shown.accessKey, 0);
        QVERIFY(button->captionFits());
        // The access key still converts, and the message names the whole paths.
        m_dialogs->expectMessage();
        // Converting through the access key shows that shortening changed only what is drawn: the
        // key still works, and the run uses the full paths.
        QTest::keyClick(m_window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(lastMessage(), in + QStringLiteral(" was succesfully converted to ") + out);

        // Short paths are shown whole. The temporary folder's own path may be
        // long enough to need shortening, so the short one is relative to it.
        writeAll(path("a.htm"), kPage);
        const QString earlierFolder = QDir::currentPath();
        // The bare name "a.htm" is looked up in the current folder, so that has to be the
        // temporary one while the file is chosen.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const QString shortIn = QStringLiteral("a.htm");
        m_dialogs->choose(shortIn);
        click("Command1");
        // Put back before the comparison, which returns early when it fails. Later tests would
        // otherwise run in a folder that cleanup() deletes.
        QVERIFY(QDir::setCurrent(earlierFolder));
        QCOMPARE(static_cast<ui::PathLabel*>(control<QLabel>("Label1"))->shownText(), shortIn);
    }

    // The rule alone, on a table of paths, each character 7 wide and the
    // place 210 wide (30 characters).
    void elisionKeepsTheFileName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits: whole") << QStringLiteral("/home/u1/index.htm") << QStringLiteral("/home/u1/index.htm");
        // The start "/home/u1/Documents/" has 19 characters, the ellipsis 1 and "/index.htm" 10:
        // exactly the 30 that fit.
        QTest::newRow("folders give way to the name")
            << QStringLiteral("/home/u1/Documents/Website/2024/products/index.htm")
            << QStringLiteral("/home/u1/Documents/\u2026/index.htm");
        QTest::newRow("Windows separators")
            << QStringLiteral("C:\\Users\\u1\\Documents\\Website\\2024\\index.htm")
            << QStringLiteral("C:\\Users\\u1\\Documen\u2026\\index.htm");
        // The name alone fills the place, so it is cut as well: 15 characters of the start, the
        // ellipsis, then ten letters and ".htm", again 30.
        QTest::newRow("a name too long: the start and the extension")
            << QStringLiteral("/home/u1/") + QString(40, QLatin1Char('n')) + QStringLiteral(".htm")
            << QStringLiteral("/home/u1/nnnnnn\u2026nnnnnnnnnn.htm");
        // Of the 29 characters left beside the ellipsis, the odd one goes to the start: 15 before
        // and 14 after.
        QTest::newRow("no folder: the name is cut in the middle")
            << QString(20, QLatin1Char('n')) + QString(20, QLatin1Char('m'))
            << QString(15, QLatin1Char('n')) + QStringLiteral("\u2026") + QString(14, QLatin1Char('m'));
        // Each of these signs is two QChars. Eight for "/home/u/", seven pairs, the ellipsis and
        // six for "/x.htm" make 29. One more QChar would fit but would split the eighth pair, so
        // the place stays one short.
        QTest::newRow("a pair of surrogates is never parted")
            << QStringLiteral("/home/u/\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600/x.htm")
            << QStringLiteral("/home/u/\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\u2026/x.htm");
    }

    void elisionKeepsTheFileName() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // size() counts QChars, so a surrogate pair measures 14. A fixed width makes the results
        // independent of the installed fonts.
        const QString elided = ui::elidePath(path, 210, [](const QString& part) { return 7.0 * static_cast<double>(part.size()); });
        QCOMPARE(elided, shown);
    }

    void aboutWindowComesAndGoes() {
        click("Command4");
        ui::AboutWindow* about = m_window->aboutWindow();
        QVERIFY(about != nullptr);
        QVERIFY(!m_window->isVisible());
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->geometry(), QRect(110, 104, 448, 290));
        QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
        auto* credit = about->findChild<QLabel*>(QStringLiteral("Label1"));
        QCOMPARE(credit->text(), QString(17, ' ') + QStringLiteral("Detagger version 2.00 - 19\u00A996"));
        QCOMPARE(credit->geometry(), QRect(8, 8, 433, 217));
        QCOMPARE(credit->font().pointSize(), 12);
        auto* ok = about->findChild<QPushButton*>(QStringLiteral("Command1"));
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QCOMPARE(ok->geometry(), QRect(8, 240, 169, 41));
        QVERIFY(QTest::qWaitForWindowActive(about));
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Tab);
        // The Tab comes back to OK because nothing else in this window takes the focus.
        QCOMPARE(QApplication::focusWidget(), ok);

        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY(m_window->isVisible());

        // A second showing is the same window; a close request acts as OK.
        click("Command4");
        // The same pointer again: the window is hidden and shown, not made anew, so its state has
        // to be right for a second showing.
        QCOMPARE(m_window->aboutWindow(), about);
        QVERIFY(about->isVisible());
        about->close();
        QVERIFY(!about->isVisible());
        QVERIFY(m_window->isVisible());
    }

    // The About window shows no icon, where the main window shows the
    // program's.
    void aboutWindowShowsNoIcon() {
        // The icon belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QIcon earlier = QApplication::windowIcon();
        QPixmap program(16, 16);
        program.fill(Qt::red);
        // A window with no icon of its own takes the application's. A solid red one makes such a
        // fallback plain in the image.
        QApplication::setWindowIcon(QIcon(program));
        click("Command4");
        ui::AboutWindow* about = m_window->aboutWindow();
        QVERIFY(about != nullptr && about->isVisible());
        const QImage shown = about->windowIcon().pixmap(16, 16).toImage();
        // The icon has to be a real image that is fully transparent; a null one would let the
        // application's icon through.
        QVERIFY(!shown.isNull());
        bool blank = true;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                blank = blank && qAlpha(shown.pixel(x, y)) == 0;
            }
        }
        QVERIFY2(blank, "the About window shows an icon");
        QCOMPARE(m_window->windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QApplication::setWindowIcon(earlier);
    }

    // A window manager that offers the About window a minimize button
    // anyway: minimizing it would leave nothing on screen, so it counts as
    // a close request.
    void minimizingAboutBringsTheMainWindowBack() {
        click("Command4");
        ui::AboutWindow* about = m_window->aboutWindow();
        QVERIFY(about != nullptr && about->isVisible());
        about->showMinimized();
        // The main window may return only once the event loop has handled the change of state,
        // hence the wait.
        QTRY_VERIFY(m_window->isVisible());
        QVERIFY(!about->isVisible());
        // The minimized state must be cleared too, or the next showing would come up minimized;
        // the last click checks that it does not.
        QVERIFY(!(about->windowState() & Qt::WindowMinimized));
        click("Command4");
        QVERIFY(about->isVisible());
    }

    // A path, whole or shortened, keeps the same distance (3 pixels) from
    // the label's border on the left and on the right.
    void pathTextKeepsOffBothBorders() {
        const QString in = m_dir->filePath(QString(60, QLatin1Char('d')) + QStringLiteral("/page.htm"));
        QDir().mkpath(QFileInfo(in).path());
        writeAll(in, kPage);
        m_dialogs->choose(in);
        click("Command1");
        auto* label = control<ui::PathLabel>("Label1");
        QCOMPARE(label->indent(), 3);
        const qreal drawn = QFontMetricsF(label->font()).horizontalAdvance(label->shownText());
        // The path has to be a shortened one for this test to mean anything: a short path would
        // keep off the right border by itself.
        QVERIFY(label->shownText() != in);
        // The indent of 3 is taken off twice, once for each side, so the drawn text may use the
        // label's inner width less 6 pixels.
        QVERIFY2(drawn <= label->contentsRect().width() - 2 * 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(drawn).arg(label->contentsRect().width())));
    }

    // Whether a run that failed gives the window and the cursor back, and
    // the next Convert tries afresh: what only the toolkit shows. The other
    // failures of a run are the commands' (tests/ui).
    void writeFailureIsReportedNotSuccess() {
        const QString in = path("in.htm");
        writeAll(in, kPage);
        chooseBoth(in, QStringLiteral("/dev/full"));
        m_dialogs->expectMessage();
        click("Command3");
        // The second line is the system's own wording for a full device, so it depends on the
        // platform and its language.
        QCOMPARE(lastMessage(), QStringLiteral("Cannot write the file /dev/full:\nNo space left on device"));
        QVERIFY(m_window->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The next Convert tries afresh instead of writing to a closed channel.
        m_dialogs->forget();
        // Both runs give the same text, so the first message is dropped beforehand; left in place,
        // it would satisfy the last comparison even if this click did nothing.
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("Cannot write the file /dev/full:\nNo space left on device"));
    }
};

// Supplies main() with a QApplication and runs every private slot as a test. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
