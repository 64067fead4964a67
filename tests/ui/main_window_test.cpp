// The main window and the About window, driven as a user drives them, with
// scripted file dialogs and message boxes. Runs on the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "about_window.h"
#include "geometry.h"
#include "main_window.h"
#include "scripted_dialogs.h"
#include "start_folder.h"

using testing_ui::ScriptedDialogs;
using testing_ui::Shown;

namespace {

// The four lines a conversion puts before the converted text. Tests compare whole files byte for
// byte as kHeader plus the expected body, so the CR LF line ends and the final blank line count as
// much as the words.
const QByteArray kHeader =
    "+-----------------------------------------------------------------+\r\n"
    "|             Converted from HTML to text by Detagger             |\r\n"
    "+-----------------------------------------------------------------+\r\n"
    "\r\n";
// One entity and one link, the two things the expected bodies turn on. With links included the
// body is "Caf\xE9 [ menu.htm ]Menu", without them "Caf\xE9 Menu"; the entity comes out as the
// single byte E9.
const QByteArray kPage = "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>";

// A file that cannot be opened gives the marker text instead of an empty array. Several tests
// expect an emptied file, and a file that is absent must not pass for one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening for writing alone drops any earlier content. The bytes reach the disk when the local
// QFile is destroyed, so the window under test can open the file as soon as this returns.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sends the event straight to the widget without moving the real cursor. sendEvent returns after
// handling, so callers can read the help line on the next statement. No button is held, and Qt
// hands such a move to a widget only if it has mouse tracking on.
void moveMouse(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

// Each test function, and each row of a data-driven one, gets its own window, scripted dialogs and
// temporary folder from init(). The tests share one rhythm: queue the reply, press the control,
// then read labels, captions, messages and files. The reply has to be queued first because the
// handler asks for it during the press.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // All three are made in init() and deleted in cleanup(), with no other owner. The window keeps
    // working with the dialogs it was given by reference, so they have to outlive it.
    QTemporaryDir* m_dir = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;
    ui::MainWindow* m_window = nullptr;

    // Finds a control by object name at any depth, which is how Check1 is reached inside Frame1. A
    // wrong name or type ends the program through qFatal, since QVERIFY cannot be used in a
    // function that returns a value; callers may therefore use the result without a null test.
    template <typename T = QWidget>
    T* control(const char* name) const {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString label(const char* name) const { return control<QLabel>(name)->text(); }
    // Returns the text as set, access-key marks included: at the start it is "&Convert", not
    // "Convert".
    QString convertCaption() const { return control<QPushButton>("Command3")->text(); }
    // Presses and releases at the centre of the control. The handler has run by the time this
    // returns, so what follows needs no waiting.
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // Each reply is queued just before the press that uses it, input first. Choosing the output
    // already creates or empties that file, so a test must not put content there that it wants to
    // keep.
    void chooseBoth(const QString& in, const QString& out) {
        m_dialogs->choose(in);
        click("Command1");
        m_dialogs->chooseToSave(out);
        click("Command2");
    }
    // Empty when no message has appeared yet, which lets QTRY_COMPARE call it repeatedly while a
    // message is still on its way.
    QString lastMessage() const {
        const auto messages = m_dialogs->messages();
        return messages.empty() ? QString() : messages.back().prompt;
    }

private slots:
    // The dialogs come before the window because its constructor takes them. Waiting for
    // activation matters: without an active window QApplication::focusWidget() is null, and the
    // focus and keyboard tests would have nothing to work on.
    void init() {
        m_dir = new QTemporaryDir;
        m_dialogs = new ScriptedDialogs;
        m_window = new ui::MainWindow(*m_dialogs);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    // Runs after a failed test as well. The problems are copied out before the dialogs go, and
    // checked only after the deletes, because a failing QVERIFY2 returns at once and would skip
    // whatever follows it. The window goes before the dialogs it refers to and before the folder
    // that holds its files.
    void cleanup() {
        const QStringList problems = m_dialogs->problems();
        delete m_window;
        delete m_dialogs;
        delete m_dir;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void windowAsStarted() {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Detagger"));
        QCOMPARE(m_window->geometry(), QRect(71, 99, 466, 339));
        // Equal limits mean that the user cannot resize the window.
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
        // A failed comparison returns from the whole test function, so the first button that
        // differs hides the results for those after it.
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
        // This position is relative to Frame1, the check box's parent, and not to the window.
        QCOMPARE(check->geometry().topLeft(), QPoint(16, 24));
        QCOMPARE(check->height(), 17);
        // The width depends on the platform's font, so it is only bounded: wide enough for the
        // caption here, and inside the frame on the next line. right() is left plus width minus
        // one, so in a frame 425 wide it may be at most 424.
        QVERIFY(check->width() >= check->sizeHint().width());  // the caption is never cut
        QVERIFY(check->geometry().right() < control("Frame1")->width());

        QCOMPARE(QApplication::focusWidget(), control("Command1"));
    }

    void tabCycleSkipsLabelsAndFrame() {
        // Focus starts on Command1, so the list begins with the control after it and ends by
        // coming back to it. Six Tabs thus prove a closed cycle, and a label or the frame taking
        // focus would show up as a wrong name.
        const char* order[] = {"Command2", "Command3", "Command4", "Command5", "Check1", "Command1"};
        for (const char* next : order) {
            // The key goes to whichever control has the focus at that moment, so each step builds
            // on the one before it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
        }
    }

    void returnPressesFocusedButton() {
        // A cancelled dialog is enough: the test only counts that one dialog was shown, and
        // cancelling leaves no file chosen.
        m_dialogs->cancelOpen();
        QTest::keyClick(control("Command1"), Qt::Key_Return);
        QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
    }

    // An access key presses its button as a short animation, so the click
    // comes a moment later.
    void accessKeysPressTheirButtons() {
        // With nothing chosen, Convert has a message of its own, so the text alone shows which
        // button the key pressed.
        m_dialogs->expectMessage();
        QTest::keyClick(m_window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(lastMessage(), QStringLiteral("You must select an input file"));
        // The answer No keeps the window running for the third key.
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
        // Four ways of starting a run times two outcomes give eight rows.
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
        // /dev/full can be opened for writing, but data written to it is refused for want of
        // space. The choice therefore succeeds and the failure comes during the run, which is the
        // path this row needs.
        chooseBoth(in, fails ? QStringLiteral("/dev/full") : path("out.txt"));
        // Drops what has been recorded so far, so that the count of one further down covers the
        // run alone.
        m_dialogs->forget();
        // An access key leaves the focus where it was; the others press the
        // focused button.
        QWidget* focused = control(pressed == QStringLiteral("alt+c") ? "Command2" : "Command3");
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
        // Polled because the access key presses its button a moment later; the other three ways
        // have finished by now.
        QTRY_COMPARE(m_dialogs->messages().size(), std::size_t{1});
        // The completion text must appear exactly when the run was meant to succeed, so this one
        // line checks both outcomes.
        QCOMPARE(lastMessage().contains(QStringLiteral("succesfully")), !fails);
        QVERIFY(m_window->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(QApplication::focusWidget(), focused);
        // Had the focus moved to the check box, a further Space would switch the option off.
        QVERIFY(control<QCheckBox>("Check1")->isChecked());
    }

    void windowMovesJustEnoughToBeSeen_data() {
        // The frame is where a window would stand, and the shift is the offset that has to be
        // added to bring it into view.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("shift");
        QTest::newRow("fits: stays") << QRect(110, 104, 448, 290) << QPoint(0, 0);
        // The right edge would be at 700 + 200 = 900, which is 100 past the 800 of the screen, so
        // x moves by -100 and y stays.
        QTest::newRow("past the right edge") << QRect(700, 100, 200, 100) << QPoint(-100, 0);
        // The bottom would be at 550 + 100 = 650, 50 past 600, so only y moves, by -50.
        QTest::newRow("past the bottom edge") << QRect(10, 550, 200, 100) << QPoint(0, -50);
        QTest::newRow("off the top left") << QRect(-20, -5, 200, 100) << QPoint(20, 5);
        // A frame of 900 by 700 cannot fit, so the top left corner wins: from (50, 50) it moves to
        // (0, 0) and the excess hangs over at the right and bottom.
        QTest::newRow("larger than the screen: top left") << QRect(50, 50, 900, 700) << QPoint(-50, -50);
    }

    void windowMovesJustEnoughToBeSeen() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, shift);
        // The screen is passed in as 800 by 600 at the origin, so the result does not depend on
        // the display the test runs on.
        QCOMPARE(ui::shiftIntoView(frame, QRect(0, 0, 800, 600)), shift);
    }

    void choosingInputOpensAndNamesIt() {
        const QString in = path("page.htm");
        writeAll(in, kPage);
        // The user finishes on the third entry of the filter list; the last check of this test
        // needs an entry other than the first.
        m_dialogs->choose(in, 3);
        click("Command1");
        const Shown& shown = m_dialogs->shown().front();
        QCOMPARE(shown.settings.dialogTitle, QStringLiteral("Open input file"));
        QCOMPARE(shown.settings.filter,
                 QStringLiteral("HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*"));
        QCOMPARE(shown.settings.filterIndex, 1);
        QCOMPARE(shown.settings.defaultExt, QStringLiteral("1"));
        QCOMPARE(shown.settings.flags, 0);
        QCOMPARE(shown.settings.initDir, platform::openDialogStartFolder());
        QCOMPARE(label("Label1"), in);
        // The caption ends in " to " with nothing after it while no output is chosen.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + in + QStringLiteral(" to "));
        // The user's switch to another entry does not carry over.
        QCOMPARE(m_window->commonDialog1().filterIndex, 1);
    }

    void choosingOutputEmptiesItAtOnce() {
        const QString out = path("old.txt");
        writeAll(out, "earlier result");
        m_dialogs->chooseToSave(out);
        click("Command2");
        const Shown& shown = m_dialogs->shown().front();
        QCOMPARE(shown.settings.dialogTitle, QStringLiteral("Save output file as"));
        QCOMPARE(shown.settings.filter,
                 QStringLiteral("Html file (*.htm)|*.htm|Text file (*.txt)|*.txt|Any file (*.*)|*.*"));
        QCOMPARE(shown.settings.filterIndex, 2);
        QCOMPARE(shown.settings.flags, 2);
        QCOMPARE(shown.settings.initDir, QString());
        QCOMPARE(label("Label2"), out);
        // The old content is gone after the choice alone, before any conversion is asked for.
        QCOMPARE(readAll(out), QByteArray());
        // The two spaces are right: the caption is "&Convert ", then the input path, then " to ",
        // and the input path is still empty.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert  to ") + out);
    }

    void cancellingChangesNothing() {
        m_dialogs->cancelOpen();
        click("Command1");
        m_dialogs->cancelSave();
        click("Command2");
        // The first half covers cancelling with nothing chosen, where even the caption keeps its
        // starting form without " to ". The second half repeats it after a finished conversion.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert"));
        QVERIFY(label("Label1").isEmpty() && label("Label2").isEmpty());

        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        m_dialogs->answer(platform::message_box::kAnswerOk);
        click("Command3");
        // Kept from before the cancelled dialogs. Choosing an output empties it, so a cancel that
        // was treated as a choice would show up as lost bytes.
        const QByteArray converted = readAll(out);
        m_dialogs->cancelOpen();
        click("Command1");
        m_dialogs->cancelSave();
        click("Command2");
        QCOMPARE(label("Label1"), in);
        QCOMPARE(label("Label2"), out);
        QCOMPARE(readAll(out), converted);
        // The dialogs offer the earlier choice as their file name next time.
        QCOMPARE(QString::fromStdString(m_window->commonDialog1().fileName), in);
    }

    void ampersandInPathIsShownAsIs() {
        const QString in = path("R&D.htm");
        writeAll(in, kPage);
        m_dialogs->choose(in);
        click("Command1");
        QCOMPARE(label("Label1"), in);
        // Qt takes a single ampersand in a button's text as the access-key mark, so R&D.htm has to
        // go in as R&&D.htm. The label is expected to hold the path unchanged.
        QCOMPARE(convertCaption(), QStringLiteral("&Convert ") + QString(in).replace("&", "&&") + " to ");
    }

    void convertChecksChoicesFirst() {
        m_dialogs->expectMessage();
        // Both files are missing here and only the input is mentioned, which fixes the order of
        // the two checks.
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("You must select an input file"));
        QCOMPARE(m_dialogs->messages().back().style, 0);
        QCOMPARE(m_dialogs->messages().back().title, QStringLiteral("detagger"));

        const QString in = path("in.htm");
        writeAll(in, kPage);
        m_dialogs->choose(in);
        click("Command1");
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("You must select an output file"));
        QVERIFY(m_window->isEnabled());
        // Nothing has been forgotten in between, so the count covers the whole test: one message
        // for each refused press.
        QCOMPARE(m_dialogs->messages().size(), std::size_t{2});
    }

    void convertsEndToEndAgainAndAfterNewInput() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        // The second round uses the same two files without choosing them again. Because the whole
        // file is compared, a run that appended to the earlier result would fail.
        for (int run = 0; run < 2; ++run) {
            m_dialogs->expectMessage();
            click("Command3");
            // The space after \xE9 also ends the hex escape. A letter from a to f directly behind
            // it would be read as part of the number.
            QCOMPARE(readAll(out), kHeader + "Caf\xE9 [ menu.htm ]Menu");
            const Shown done = m_dialogs->messages().back();
            QCOMPARE(done.prompt, in + QStringLiteral(" was succesfully converted to ") + out);
            QCOMPARE(done.style, 64);
            QCOMPARE(done.title, QStringLiteral("detagger"));
            QVERIFY(m_window->isEnabled());
            QVERIFY(QApplication::overrideCursor() == nullptr);
        }

        const QString second = path("second.htm");
        writeAll(second, "<b>x</b>&amp;y");
        // Only the input is chosen anew; the output stays the one from before and is written over.
        // Turning the option off makes no difference to this page, which has no link.
        m_dialogs->choose(second);
        click("Command1");
        control<QCheckBox>("Check1")->setChecked(false);
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(readAll(out), kHeader + "x&y");
    }

    // The designed messages keep their icons; a failure carries the warning
    // icon, so that it does not look like a notice.
    void messagesCarryTheIconOfTheirKind() {
        using namespace platform::message_box;
        // Keeps only the icon bits of the newest message's style, so the choice of buttons does
        // not disturb the comparison.
        const auto icon = [this] { return m_dialogs->messages().back().style & kIconMask; };
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(icon(), 0);  // you must select an input file

        const QString in = path("in.htm");
        writeAll(in, kPage);
        m_dialogs->choose(in);
        click("Command1");
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(icon(), 0);  // you must select an output file

        // The refusal comes from choosing the output, not from Convert, so the message is expected
        // before Command2 is pressed.
        m_dialogs->chooseToSave(in);
        m_dialogs->expectMessage();
        click("Command2");
        QCOMPARE(icon(), kExclamation);  // the same file in both roles

        // No message is expected for this choice, because the device opens normally; the warning
        // belongs to the Convert that follows.
        m_dialogs->chooseToSave(QStringLiteral("/dev/full"));
        click("Command2");
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(icon(), kExclamation);  // cannot write
        QCOMPARE(m_dialogs->messages().back().style, kOkOnly + kExclamation);

        // An output that can be written takes the place of the device, so that the next run
        // completes.
        m_dialogs->chooseToSave(path("out.txt"));
        click("Command2");
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(icon(), kInformation);  // converted

        m_dialogs->answer(kAnswerNo);
        click("Command5");
        QCOMPARE(icon(), kQuestion);
    }

    void optionOffDropsNotes() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        // The option is changed before any file is chosen, and still has to hold when the
        // conversion runs.
        QTest::mouseClick(control("Check1"), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>("Check1")->isChecked());
        chooseBoth(in, out);
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(readAll(out), kHeader + "Caf\xE9 Menu");
    }

    void quitAsksFirst() {
        const QString out = path("never.txt");
        m_dialogs->chooseToSave(out);
        click("Command2");
        // The spy counts signals only from here on, so it is set up before the first press of
        // Quit.
        QSignalSpy ended(m_window, &ui::MainWindow::programEnded);

        m_dialogs->answer(platform::message_box::kAnswerNo);
        click("Command5");
        const Shown asked = m_dialogs->messages().back();
        QCOMPARE(asked.prompt, QStringLiteral("Are you sure you want to quit ?"));
        QCOMPARE(asked.style, 292);
        QCOMPARE(asked.title, QStringLiteral("Detagger"));
        QCOMPARE(ended.count(), 0);
        QVERIFY(m_window->isVisible());

        m_dialogs->answer(platform::message_box::kAnswerYes);
        click("Command5");
        QCOMPARE(ended.count(), 1);
        // The test never writes this file itself. It exists because choosing it as the output
        // created it, and quitting has to leave it there, empty.
        QVERIFY(QFile::exists(out));
        QCOMPARE(readAll(out), QByteArray());
    }

    void closeBoxEndsWithoutAsking() {
        QSignalSpy ended(m_window, &ui::MainWindow::programEnded);
        m_window->close();
        QCOMPARE(ended.count(), 1);
        // Closing the window must not bring up the question that Command5 asks.
        QVERIFY(m_dialogs->shown().empty());
    }

    void helpLineExplainsEachControl() {
        struct Row {
            const char* control;
            const char* text;
        };
        // The texts are compared character for character with what the window shows, so a change
        // of wording has to be made in both places.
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
        // In a frame of 425 by 57 this is the point (420, 52). The check box covers only y 24 to
        // 40, so the point lies on the bare frame.
        moveMouse(frame, QPoint(frame->width() - 5, frame->height() - 5));
        QCOMPARE(label("Label3"), QStringLiteral("Here you can select which options to assign the conversion."));
        QWidget* check = control("Check1");
        moveMouse(check, QPoint(3, 3));
        QCOMPARE(label("Label3"),
                 QStringLiteral("By choosing this option, you include the address to linked objects in the html file."));
        // The bare window area and the keyboard change nothing.
        moveMouse(m_window, QPoint(5, 330));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(label("Label3"),
                 QStringLiteral("By choosing this option, you include the address to linked objects in the html file."));
    }

    void aboutWindowComesAndGoes() {
        click("Command4");
        // Read after the press, which is what shows the About window and hides the main one.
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
        // The button is the only control here that takes the focus, so Tab leads back to it.
        QTest::keyClick(ok, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);

        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY(m_window->isVisible());

        // A second showing is the same window; a close request acts as OK.
        click("Command4");
        // The same pointer as before: the window was hidden by OK, not destroyed, so the pointer
        // fetched earlier is still good.
        QCOMPARE(m_window->aboutWindow(), about);
        QVERIFY(about->isVisible());
        about->close();
        QVERIFY(!about->isVisible());
        QVERIFY(m_window->isVisible());
    }

    // A choice that fails leaves the earlier choice of its role in place:
    // label, dialog path, caption and open file.
    void failedChoiceKeepsTheEarlierOne_data() {
        // The message column keeps %1 for the path, because the temporary folder is not known
        // until the row runs.
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("missing.htm");
        const QString noFolder = QStringLiteral("no-folder/out.txt");
        const QString folder = QStringLiteral("folder");
        const QString cannotRead = QStringLiteral("Cannot open the file %1 for reading:\nNo such file or directory");
        const QString cannotWrite = QStringLiteral("Cannot open the file %1 for writing:\n");
        QTest::newRow("input missing, nothing chosen before") << false << false << missing << cannotRead;
        QTest::newRow("input missing, earlier input kept") << false << true << missing << cannotRead;
        QTest::newRow("output in a missing folder, nothing chosen before")
            << true << false << noFolder << cannotWrite + QStringLiteral("No such file or directory");
        QTest::newRow("output in a missing folder, earlier output kept")
            << true << true << noFolder << cannotWrite + QStringLiteral("No such file or directory");
        QTest::newRow("output is a folder, earlier output kept")
            << true << true << folder << cannotWrite + QStringLiteral("Is a directory");
    }

    void failedChoiceKeepsTheEarlierOne() {
        QFETCH(bool, output);
        QFETCH(bool, earlier);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        // Made for every row, though only the row that names a folder as its output needs it.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        if (earlier) {
            chooseBoth(in, out);
        }
        // Read after the earlier choices, so it is "&Convert" in the rows without them and the
        // caption with both paths in the others.
        const QString captionBefore = convertCaption();
        const QString bad = m_dir->filePath(failing);
        m_dialogs->forget();
        if (output) {
            m_dialogs->chooseToSave(bad);
            m_dialogs->expectMessage();
            click("Command2");
        } else {
            m_dialogs->choose(bad);
            m_dialogs->expectMessage();
            click("Command1");
        }
        QCOMPARE(lastMessage(), message.arg(bad));
        QCOMPARE(convertCaption(), captionBefore);
        // What the label and the dialog must still hold: the earlier path of the role being tried,
        // or nothing. With output and earlier both true that is out.txt.
        const QString kept = earlier ? (output ? out : in) : QString();
        QCOMPARE(label(output ? "Label2" : "Label1"), kept);
        QCOMPARE(QString::fromStdString(output ? m_window->commonDialog2().fileName : m_window->commonDialog1().fileName),
                 kept);
        if (earlier) {
            // The earlier files are still open and convert as before.
            m_dialogs->expectMessage();
            click("Command3");
            QCOMPARE(lastMessage(), in + QStringLiteral(" was succesfully converted to ") + out);
            QCOMPARE(readAll(out), kHeader + QByteArray("Caf\xE9 [ menu.htm ]Menu"));
        }
    }

    void sameFileInBothRolesIsRefused() {
        const QString page = path("page.htm");
        writeAll(page, kPage);
        const QString alias = path("alias.htm");
        // The alias has another path but leads to the same file, so comparing the two names as
        // text would not be enough to refuse it.
        QVERIFY(QFile::link(page, alias));
        m_dialogs->choose(page);
        click("Command1");
        for (const QString& output : {page, alias}) {
            m_dialogs->chooseToSave(output);
            m_dialogs->expectMessage();
            click("Command2");
            QVERIFY(lastMessage().contains(QStringLiteral("already chosen as the input file")));
            QVERIFY(label("Label2").isEmpty());
            // Choosing an output empties it, so the refusal has to come before that step;
            // otherwise the input would be lost at this point.
            QCOMPARE(readAll(page), kPage);
        }

        // The other order: an output chosen first refuses the same input.
        const QString out = path("out.txt");
        m_dialogs->chooseToSave(out);
        click("Command2");
        m_dialogs->choose(out);
        m_dialogs->expectMessage();
        click("Command1");
        QVERIFY(lastMessage().contains(QStringLiteral("already chosen as the output file")));
        QCOMPARE(label("Label1"), page);
        QCOMPARE(QString::fromStdString(m_window->commonDialog1().fileName), page);
    }

    void convertRefusesOutputThatBecameTheInput() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        m_dialogs->expectMessage();
        click("Command3");
        // The old output has to go first, since a link cannot be made under a name that is taken.
        // After that both names lead to the input.
        QVERIFY(QFile::remove(out));
        QVERIFY(QFile::link(in, out));
        m_dialogs->forget();
        m_dialogs->expectMessage();
        click("Command3");
        QVERIFY(lastMessage().contains(QStringLiteral("same file as the input")));
        QCOMPARE(readAll(in), kPage);
        // One message only: the refusal must not be followed by a report of success.
        QCOMPARE(m_dialogs->messages().size(), std::size_t{1});
    }

    void reopenFailureIsReportedNotSuccess() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, kPage);
        chooseBoth(in, out);
        m_dialogs->expectMessage();
        click("Command3");
        // The first run has finished, so the next Convert has to open the input by name again and
        // finds it gone.
        QVERIFY(QFile::remove(in));
        m_dialogs->forget();
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(m_dialogs->messages().size(), std::size_t{1});
        QCOMPARE(lastMessage(), QStringLiteral("Cannot open the file ") + in +
                                    QStringLiteral(" for reading:\nNo such file or directory"));
        QVERIFY(m_window->isEnabled());
    }

    // The input is cut short after it was chosen: the run has written more
    // than a buffer's worth of output when the read finds the change.
    void failedRunEmptiesItsOutput() {
        const QString in = path("in.htm");
        const QString out = path("out.txt");
        writeAll(in, QByteArray(4 << 20, 'x'));
        chooseBoth(in, out);
        // Cuts the file from 4,194,304 to 3,145,728 bytes while it is still the chosen input, so
        // the data ends before the length seen at the choice.
        QVERIFY(QFile::resize(in, 3 << 20));
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("Cannot read the file ") + in +
                                    QStringLiteral(":\nthe file changed while it was read\n\nThe output file ") + out +
                                    QStringLiteral(" has been emptied: the conversion did not complete."));
        // An output holding part of the text could be taken for a whole result, so nothing of it
        // may remain.
        QCOMPARE(QFileInfo(out).size(), 0);
        QVERIFY(m_window->isEnabled());
    }

    void writeFailureIsReportedNotSuccess() {
        const QString in = path("in.htm");
        writeAll(in, kPage);
        chooseBoth(in, QStringLiteral("/dev/full"));
        m_dialogs->expectMessage();
        // The device accepted being chosen as the output, so this press is the first moment at
        // which the failure can show.
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("Cannot write the file /dev/full:\nNo space left on device"));
        QVERIFY(m_window->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The next Convert tries afresh instead of writing to a closed channel.
        m_dialogs->forget();
        m_dialogs->expectMessage();
        click("Command3");
        QCOMPARE(lastMessage(), QStringLiteral("Cannot write the file /dev/full:\nNo space left on device"));
    }
};

// Supplies main(), which sets up the application object and runs the private slots of the class.
// The class is declared in a source file and not in a header, so the moc file with its slot code
// has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
