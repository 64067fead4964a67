// The Qt file dialogs and message box as the settings objects set them up:
// a test drives the real dialog while it is shown.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QScreen>

#include <functional>

#include "common_dialog.h"
#include "message_box.h"
#include "line_breaks.h"
#include "message_label.h"
#include "qt_dialogs.h"

namespace {

// Runs `drive` on the modal dialog of type T once it is up.
template <typename T>
void whenShown(std::function<void(T*)> drive) {
    // A zero timeout runs this on the next turn of an event loop, and the dialog's own loop
    // provides that turn. So whenShown must be called before the blocking show call. The lambda
    // copies `drive`, since whenShown has returned by the time the timer fires; locals that
    // `drive` itself captures by reference must live until the dialog closes.
    QTimer::singleShot(0, [drive] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden widgets and those of other types can be in the top-level list, so both the
            // cast and the visibility count. The return below keeps `drive` to one run.
            if (auto* dialog = qobject_cast<T*>(w); dialog != nullptr && dialog->isVisible()) {
                drive(dialog);
                return;
            }
        }
        QFAIL("the dialog did not appear");
    });
}

void touch(const QString& path) {
    // Opening for writing creates the file, or empties an existing one, and the destructor closes
    // it. A failed QVERIFY leaves only this helper; the calling test carries on with the failure
    // recorded.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// What the file list shows once it shows `expected` many files: the folder
// is read in the background, so the list is given time to fill.
QStringList visibleFiles(QFileDialog* dialog, int expected) {
    // "listView" is the object name Qt gives the list in its own widget-based dialog. A native
    // platform dialog has no such child, so the lookup depends on the Qt one being shown.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) {
        // With no list to read, the result is empty and the caller's comparison fails on the
        // missing names.
        return {};
    }
    // A lambda, because rows come and go while the folder loads, so each poll has to read the
    // model afresh. The view's root index is handed straight to the file system model, which holds
    // only while no proxy model sits between the two.
    const auto list = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (!view->isRowHidden(row) && !model->isDir(index)) {
                names << model->fileName(index);
            }
        }
        // The sort makes the result independent of the view's order. It is case-sensitive, so
        // capitals come first: "B.HTML" stands before "a.htm" in the expected lists.
        names.sort();
        return names;
    };
    // qWaitFor keeps events running while it polls, which lets the background reading deliver its
    // rows. Running out of the 5000 ms only warns; the caller then compares whatever names are
    // there, which says more than a bare timeout.
    if (!QTest::qWaitFor([&] { return list().size() == expected; }, 5000)) {
        qWarning("the file list did not settle at %d files", expected);
    }
    return list();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the one it is named after. The dialog tests share one order: queue a driver with whenShown,
// make the blocking call, then check what the driver stored in local variables.
class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void parsesStoredFilterText() {
        const auto entries = platform::parseFilter("Html file (*.htm)|*.htm|Any file (*.*)|*.*");
        // Text and pattern alternate between the bars, so four pieces make two entries. The
        // pattern in brackets is part of the name and stays in it.
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(entries[0].name, std::string("Html file (*.htm)"));
        QCOMPARE(entries[1].pattern, std::string("*.*"));
    }

    void openDialogShowsEntriesAsStoredAndMatchesLikeWindows() {
        QTemporaryDir dir;
        // The names differ in case, in extension length and in having an extension at all, so that
        // each matching rule has a file that shows it.
        for (const char* name : {"a.htm", "B.HTML", "c.txt", "d.TXT", "noext"}) {
            touch(dir.filePath(QString::fromLatin1(name)));
        }
        platform::CommonDialog settings;
        settings.dialogTitle = "Open input file";
        settings.filter = "HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*";
        settings.defaultExt = std::string("1");  // assigned as a literal, GCC 12 warns falsely (-Wrestrict)
        settings.initDir = dir.path().toStdString();

        // The driver fills these while showOpen blocks, and they are compared after it returns. A
        // check macro failing inside the lambda would leave only the lambda, not the test.
        QStringList shownEntries;
        QStringList htmFiles;
        QStringList anyFiles;
        QString title;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types != nullptr && i < types->count(); ++i) {
                shownEntries << types->itemText(i);
            }
            htmFiles = visibleFiles(dialog, 2);
            // The index is zero-based, so 2 is the "*.*" entry. The two filters expect different
            // counts, 2 and then 5; with equal counts the wait could end at once on the list of
            // the previous filter.
            dialog->selectNameFilter(dialog->nameFilters().at(2));
            anyFiles = visibleFiles(dialog, 5);
            // A typed name that names no file is accepted, completed with
            // the default extension.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("typed"));
            // accept is a protected slot of QFileDialog, so it is invoked by name through the
            // meta-object. In the same thread the call runs directly and ends the dialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        platform::QtDialogs dialogs;
        QVERIFY(dialogs.showOpen(settings, nullptr));
        QCOMPARE(title, QStringLiteral("Open input file"));
        QCOMPARE(shownEntries, (QStringList{"HTML Document (*.htm)", "Text File (*.txt)", "Any File (*.*)"}));
        // The pattern *.htm is expected to take "B.HTML" as well, so neither case nor the longer
        // extension may keep a file out.
        QCOMPARE(htmFiles, (QStringList{"B.HTML", "a.htm"}));
        // The pattern *.* also has to list "noext", which has no dot.
        QCOMPARE(anyFiles, (QStringList{"B.HTML", "a.htm", "c.txt", "d.TXT", "noext"}));
        QCOMPARE(QString::fromStdString(settings.fileName),
                 QDir::toNativeSeparators(dir.filePath(QStringLiteral("typed.1"))));
        // The stored index counts from one: the entry picked with at(2) comes back as 3.
        QCOMPARE(settings.filterIndex, 3);
    }

    void cancelReturnsNoPath() {
        platform::CommonDialog settings;
        // A value set beforehand shows that a cancelled dialog leaves the caller's file name as it
        // was.
        settings.fileName = "earlier";
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        platform::QtDialogs dialogs;
        QVERIFY(!dialogs.showSave(settings, nullptr));
        QCOMPARE(settings.fileName, std::string("earlier"));
    }

    void overwritePromptOnlyWithItsFlag() {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("out.txt"));
        touch(existing);
        for (int flags : {0, platform::CommonDialog::kOverwritePrompt}) {
            platform::CommonDialog settings;
            settings.filter = "Text file (*.txt)|*.txt";
            settings.flags = flags;
            // With the existing file preset, accepting the dialog untouched is enough to reach the
            // overwrite case.
            settings.fileName = existing.toStdString();
            bool asked = false;
            // The prompt, if any, comes up inside the dialog's own loop.
            QTimer answerPrompt;
            // The timer repeats because the prompt appears at some point after accept begins. When
            // the flag is 0 it finds nothing and ends with this pass of the loop.
            answerPrompt.setInterval(20);
            QObject::connect(&answerPrompt, &QTimer::timeout, [&] {
                // Until the prompt opens, the active modal widget is the file dialog itself; the
                // cast then gives null and the tick does nothing.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    answerPrompt.stop();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            whenShown<QFileDialog>([&](QFileDialog* dialog) {
                // This has to start before accept, which does not return while a prompt is open;
                // only a timer already running can answer from within that nested loop.
                answerPrompt.start();
                QMetaObject::invokeMethod(dialog, "accept");
            });
            platform::QtDialogs dialogs;
            QVERIFY(dialogs.showSave(settings, nullptr));
            QCOMPARE(asked, flags != 0);
            QCOMPARE(QString::fromStdString(settings.fileName), QDir::toNativeSeparators(existing));
        }
    }

    void messageBoxStylesAndAnswers() {
        struct Row {
            int style;
            QMessageBox::StandardButton press;
            int answer;
            QMessageBox::Icon icon;
        };
        // Style 292 appears twice, once for each of its two buttons, so that both answers are
        // checked.
        const Row rows[] = {
            {0, QMessageBox::Ok, platform::message_box::kAnswerOk, QMessageBox::NoIcon},
            {64, QMessageBox::Ok, platform::message_box::kAnswerOk, QMessageBox::Information},
            {292, QMessageBox::Yes, platform::message_box::kAnswerYes, QMessageBox::Question},
            {292, QMessageBox::No, platform::message_box::kAnswerNo, QMessageBox::Question},
            {48, QMessageBox::Ok, platform::message_box::kAnswerOk, QMessageBox::Warning},
        };
        for (const Row& row : rows) {
            QString title;
            // No row expects Critical, so an icon that was never read cannot match by chance.
            QMessageBox::Icon icon = QMessageBox::Critical;
            QAbstractButton* defaultButton = nullptr;
            QAbstractButton* noButton = nullptr;
            whenShown<QMessageBox>([&](QMessageBox* box) {
                title = box->windowTitle();
                icon = box->icon();
                // The button pointers are only compared by address later, never followed, as the
                // box need not exist any more by then. A box without a No button gives null for
                // noButton.
                defaultButton = box->defaultButton();
                noButton = box->button(QMessageBox::No);
                box->button(row.press)->click();
            });
            platform::QtDialogs dialogs;
            QCOMPARE(dialogs.messageBox("prompt", row.style, {}, nullptr), row.answer);
            QCOMPARE(title, QStringLiteral("detagger"));
            QCOMPARE(icon, row.icon);
            // Only this style has Yes and No buttons, and No must be the default, so that a plain
            // Enter does not confirm.
            if (row.style == 292) {
                QCOMPARE(defaultButton, noButton);
            }
        }
    }

    // A path of short folders and one of a single very long name, from 30
    // to 600 characters: the box stays on the screen, its lines are the
    // message end to end with nothing added, each fits, and a copy of the
    // box holds the message as it was given.
    void longPathsWrapWithoutAddedCharacters_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shortFolders");
        const QString folders = QStringLiteral("/home/u1/Documents/Website/2024/products/");
        QTest::newRow("30 characters") << QStringLiteral("/home/u1/Documents/page-01.htm") << true;
        QTest::newRow("50 characters, folders")
            << QStringLiteral("/home/u1/Documents/Website/2024/products/index.htm") << true;
        QString deep = QStringLiteral("/");
        // Each turn adds 10 characters, from 1 up to 591, and "index.htm" makes it 600. The
        // remainder by 97 keeps the folder number at two digits, so every folder has the same
        // length: at size 101 it is folder-04.
        while (deep.size() < 590) {
            deep += QStringLiteral("folder-%1/").arg(deep.size() % 97, 2, 10, QLatin1Char('0'));
        }
        QTest::newRow("600 characters, folders") << deep + QStringLiteral("index.htm") << true;
        // The name is 251 + 4 = 255 characters without a separator. The false turns off the check
        // that lines end at a separator or blank, as such a name may have to break inside.
        QTest::newRow("255-character file name")
            << folders + QString(251, QLatin1Char('d')) + QStringLiteral(".htm") << false;
        QTest::newRow("600 characters, one name")
            << QStringLiteral("/") + QString(595, QLatin1Char('x')) + QStringLiteral(".htm") << false;
    }

    void longPathsWrapWithoutAddedCharacters() {
        QFETCH(QString, path);
        QFETCH(bool, shortFolders);
        // The path appears twice, so a 600-character path makes a message of 600 + 30 + 600 = 1230
        // characters.
        const QString prompt = path + QStringLiteral(" was succesfully converted to ") + path;
        QRect box;
        QRect screen;
        QString copied;
        QString accessible;
        std::vector<platform::LineSpan> lines;
        QString labelText;
        int labelWidth = 0;
        QFont font;
        whenShown<QMessageBox>([&](QMessageBox* dialog) {
            box = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            // The label is found by name as a QLabel and then narrowed. If it is missing or of
            // another type, the stored texts stay empty and the comparisons with the prompt fail.
            auto* text = dynamic_cast<platform::MessageLabel*>(
                dialog->findChild<QLabel*>(QStringLiteral("detagger_message_label")));
            if (text != nullptr) {
                labelText = text->text();
                lines = text->shownLines();
                labelWidth = text->contentsRect().width();
                font = text->font();
                if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(text)) {
                    accessible = reader->text(QAccessible::Name);
                }
            }
            // A known text goes in first, so a copy that does nothing shows up as "before" and not
            // as a leftover of an earlier row.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            dialog->button(QMessageBox::Ok)->click();
        });
        platform::QtDialogs dialogs;
        dialogs.messageBox(prompt.toStdString(), platform::message_box::kInformation, {}, nullptr);
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                                      .arg(box.width()).arg(box.height())
                                                      .arg(screen.width()).arg(screen.height())));
        QCOMPARE(labelText, prompt);
        QCOMPARE(accessible, prompt);
        QCOMPARE(copied, prompt);
        // Even the shortest row gives a message of 90 characters and is expected to wrap.
        QVERIFY(lines.size() > 1);
        QString joined;
        const QFontMetricsF metrics(font);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QStringView piece = QStringView(prompt).mid(lines[i].start, lines[i].length);
            // Each line must start where the previous ones ended, beginning at 0: after a first
            // line of 25 characters the next one starts at 25. This rules out gaps and overlaps.
            QCOMPARE(lines[i].start, joined.size());
            joined += piece;
            // Width and length are judged on the shown part, while the joining above uses the
            // whole span.
            const QStringView shown = platform::shownPart(prompt, lines[i]);
            QVERIFY2(metrics.horizontalAdvance(shown.toString()) <= labelWidth, qPrintable(shown.toString()));
            QVERIFY2(shown.size() > 1, qPrintable(QStringLiteral("line %1 is \"%2\"").arg(i).arg(shown)));
            // Where every folder fits a line, lines end at a separator or a
            // blank only.
            if (shortFolders && i + 1 < lines.size()) {
                // The whole span is used here, since a blank at the end of a line belongs to it.
                // The last line is exempt because it ends with the file name.
                const QChar last = piece.back();
                QVERIFY2(last == QLatin1Char('/') || last == QLatin1Char(' '), qPrintable(piece.toString()));
            }
        }
        // The check on starts says nothing about where the last line ends; this comparison catches
        // a missing tail.
        QCOMPARE(joined, prompt);
    }

    // The rule alone, each character one unit wide.
    void lineBreakRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("expected");
        const QString quit = QStringLiteral("Are you sure you want to quit ?");
        // "Are you sure you want to quit" is exactly 29 wide and would fit, but it would leave "?"
        // alone, so "quit" moves down too.
        QTest::newRow("the question mark stays with its word")
            << quit << 29 << QStringList{"Are you sure you want to ", "quit ?"};
        QTest::newRow("narrow: still no lone question mark")
            << quit << 6 << QStringList{"Are ", "you ", "sure ", "you ", "want ", "to ", "quit ?"};
        QTest::newRow("path breaks after its separators")
            << QStringLiteral("/home/u1/Documents/index.htm") << 12
            << QStringList{"/home/u1/", "Documents/", "index.htm"};
        // "converted to /" is exactly 14 wide, yet the separator goes to the next line with the
        // path it opens.
        QTest::newRow("the separator that opens a path stays with it")
            << QStringLiteral("converted to /tmp/wl-long/x.txt") << 14
            << QStringList{"converted to ", "/tmp/wl-long/", "x.txt"};
        // The name has 11 letters. Full lines would give 5, 5 and 1, so the second gives up a
        // letter: 5, 4 and 2.
        QTest::newRow("a name longer than the line breaks inside, never leaving one character")
            << QStringLiteral("/a/abcdefghijk") << 5 << QStringList{"/a/", "abcde", "fghi", "jk"};
        // Nine characters at width 4 would split as 4, 4 and 1; the expected split is 4, 3 and 2.
        QTest::newRow("a one-character line never starts a path")
            << QStringLiteral("/abcdefgh") << 4 << QStringList{"/abc", "def", "gh"};
        // A line feed belongs to the line it ends, so the empty line is a span of length one.
        QTest::newRow("line feeds end lines, an empty line stays")
            << QStringLiteral("Cannot read:\n\nreason") << 40 << QStringList{"Cannot read:\n", "\n", "reason"};
        QTest::newRow("fits whole") << QStringLiteral("short") << 40 << QStringList{"short"};
    }

    void lineBreakRule() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, expected);
        // The measure returns the character count, so widths here are plain counts and the results
        // depend on no font.
        const auto lines = platform::breakLines(text, width, [](QStringView part) { return qreal(part.size()); });
        QStringList pieces;
        for (const platform::LineSpan& line : lines) {
            pieces << text.mid(line.start, line.length);
        }
        QCOMPARE(pieces, expected);
    }

    // Every width from two characters up: the quit question never leaves
    // its "?" alone and no line is a single character.
    void questionNeverEndsAlone() {
        const QString quit = QStringLiteral("Are you sure you want to quit ?");
        // The loop starts at 2 because a width of one allows nothing but single characters. It
        // ends at the full 31 characters, where the question fits on one line.
        for (int width = 2; width <= quit.size(); ++width) {
            const auto lines = platform::breakLines(quit, width, [](QStringView part) { return qreal(part.size()); });
            for (const platform::LineSpan& line : lines) {
                QVERIFY2(platform::shownPart(quit, line).size() > 1,
                         qPrintable(QStringLiteral("width %1: \"%2\"").arg(width).arg(platform::shownPart(quit, line))));
            }
        }
    }
};

QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
