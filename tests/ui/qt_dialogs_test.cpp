// The Qt file dialogs and message box as the settings objects set them up:
// a test drives the real dialog while it is shown.
#include <QApplication>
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
#include "qt_dialogs.h"

namespace {

// Runs `drive` on the modal dialog of type T once it is up.
template <typename T>
void whenShown(std::function<void(T*)> drive) {
    // The timer waits for an event loop, and the loop of the dialog opened next is the one that
    // runs it. Queue the driver first and open the dialog second; the other way round, the
    // blocking call would never be answered.
    QTimer::singleShot(0, [drive] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(w); dialog != nullptr && dialog->isVisible()) {
                // Runs inside the dialog's loop, so `drive` has to close the dialog for the show
                // call to return.
                drive(dialog);
                return;
            }
        }
        QFAIL("the dialog did not appear");
    });
}

void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// What the file list shows once it shows `expected` many files: the folder
// is read in the background, so the list is given time to fill.
QStringList visibleFiles(QFileDialog* dialog, int expected) {
    // The view and the model are children of Qt's own widget dialog; if either is not found, the
    // empty result makes the caller's comparison fail.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) {
        return {};
    }
    const auto list = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            // Folders are skipped so that `expected` counts files alone, whatever subfolders the
            // list shows.
            if (!view->isRowHidden(row) && !model->isDir(index)) {
                names << model->fileName(index);
            }
        }
        names.sort();
        return names;
    };
    // Polling handles events between the checks, without which the folder's rows would not arrive.
    // After 5 seconds the current names are returned anyway, with a warning.
    if (!QTest::qWaitFor([&] { return list().size() == expected; }, 5000)) {
        qWarning("the file list did not settle at %d files", expected);
    }
    return list();
}

}  // namespace

// The dialog tests need a running application with widgets, which QTEST_MAIN at the end sets up.
// Their drivers only collect values and close the dialog; nearly all checks come after the
// blocking call, in the test itself, where a failing macro ends the test.
class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void parsesStoredFilterText() {
        const auto entries = platform::parseFilter("Html file (*.htm)|*.htm|Any file (*.*)|*.*");
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(entries[0].name, std::string("Html file (*.htm)"));
        QCOMPARE(entries[1].pattern, std::string("*.*"));
    }

    void openDialogShowsEntriesAsStoredAndMatchesLikeWindows() {
        QTemporaryDir dir;
        // Five files for the counts below: two match *.htm as expected here, and all five match
        // *.*, including the one without an extension.
        for (const char* name : {"a.htm", "B.HTML", "c.txt", "d.TXT", "noext"}) {
            touch(dir.filePath(QString::fromLatin1(name)));
        }
        platform::CommonDialog settings;
        settings.dialogTitle = "Open input file";
        settings.filter = "HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*";
        // An unusual extension makes it plain that the ending of "typed.1" came from this setting
        // and not from a filter pattern.
        settings.defaultExt = "1";
        settings.initDir = dir.path().toStdString();

        QStringList shownEntries;
        QStringList htmFiles;
        QStringList anyFiles;
        QString title;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // If the combo box is not found, the loop is skipped and the empty list fails the
            // comparison.
            for (int i = 0; types != nullptr && i < types->count(); ++i) {
                shownEntries << types->itemText(i);
            }
            htmFiles = visibleFiles(dialog, 2);
            // Selecting the third filter changes both the list read next and the index that
            // showOpen stores. The expected count rises from 2 to 5, so the wait cannot end on the
            // old list.
            dialog->selectNameFilter(dialog->nameFilters().at(2));
            anyFiles = visibleFiles(dialog, 5);
            // A typed name that names no file is accepted, completed with
            // the default extension.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("typed"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        platform::QtDialogs dialogs;
        QVERIFY(dialogs.showOpen(settings, nullptr));
        QCOMPARE(title, QStringLiteral("Open input file"));
        QCOMPARE(shownEntries, (QStringList{"HTML Document (*.htm)", "Text File (*.txt)", "Any File (*.*)"}));
        QCOMPARE(htmFiles, (QStringList{"B.HTML", "a.htm"}));
        QCOMPARE(anyFiles, (QStringList{"B.HTML", "a.htm", "c.txt", "d.TXT", "noext"}));
        // The result is expected with the platform's separators, so the expected path is converted
        // the same way.
        QCOMPARE(QString::fromStdString(settings.fileName),
                 QDir::toNativeSeparators(dir.filePath(QStringLiteral("typed.1"))));
        QCOMPARE(settings.filterIndex, 3);
    }

    void cancelReturnsNoPath() {
        platform::CommonDialog settings;
        settings.fileName = "earlier";
        // Rejecting must give a false result and leave the preset name alone, which the two checks
        // below cover.
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        platform::QtDialogs dialogs;
        QVERIFY(!dialogs.showSave(settings, nullptr));
        QCOMPARE(settings.fileName, std::string("earlier"));
    }

    void overwritePromptOnlyWithItsFlag() {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("out.txt"));
        touch(existing);
        // The same save runs without and with the flag. Settings are built anew in each pass
        // because showSave writes its result into them.
        for (int flags : {0, platform::CommonDialog::kOverwritePrompt}) {
            platform::CommonDialog settings;
            settings.filter = "Text file (*.txt)|*.txt";
            settings.flags = flags;
            settings.fileName = existing.toStdString();
            bool asked = false;
            // The prompt, if any, comes up inside the dialog's own loop.
            QTimer answerPrompt;
            answerPrompt.setInterval(20);
            // The prompt runs a nested loop inside accept, so the driver is stuck there and cannot
            // press the button. This timer ticks in that loop and presses Yes.
            QObject::connect(&answerPrompt, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    // Stopped before the click, so no further tick can press the button a second
                    // time.
                    answerPrompt.stop();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            whenShown<QFileDialog>([&](QFileDialog* dialog) {
                answerPrompt.start();
                QMetaObject::invokeMethod(dialog, "accept");
            });
            platform::QtDialogs dialogs;
            QVERIFY(dialogs.showSave(settings, nullptr));
            // Both passes must succeed with the same path; only whether a question was asked may
            // differ.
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
        // Each row gives a style, the button to press, and the answer and icon expected. The style
        // with two buttons has one row for each.
        const Row rows[] = {
            {0, QMessageBox::Ok, platform::message_box::kAnswerOk, QMessageBox::NoIcon},
            {64, QMessageBox::Ok, platform::message_box::kAnswerOk, QMessageBox::Information},
            {292, QMessageBox::Yes, platform::message_box::kAnswerYes, QMessageBox::Question},
            {292, QMessageBox::No, platform::message_box::kAnswerNo, QMessageBox::Question},
        };
        for (const Row& row : rows) {
            QString title;
            // Starts at a value that no row expects, so the comparison passes only if the icon was
            // really read.
            QMessageBox::Icon icon = QMessageBox::Critical;
            QAbstractButton* defaultButton = nullptr;
            QAbstractButton* noButton = nullptr;
            whenShown<QMessageBox>([&](QMessageBox* box) {
                title = box->windowTitle();
                icon = box->icon();
                // Taken while the box is open and compared afterwards as addresses only.
                defaultButton = box->defaultButton();
                noButton = box->button(QMessageBox::No);
                box->button(row.press)->click();
            });
            platform::QtDialogs dialogs;
            QCOMPARE(dialogs.messageBox("prompt", row.style, {}, nullptr), row.answer);
            QCOMPARE(title, QStringLiteral("detagger"));
            QCOMPARE(icon, row.icon);
            // In the other rows the box is not expected to have a No button, so there is nothing
            // to compare.
            if (row.style == 292) {
                QCOMPARE(defaultButton, noButton);
            }
        }
    }

    // Two long paths: the box stays on the screen and shows them whole,
    // wrapped where they must be.
    void longPathsWrapWithinTheScreen() {
        // The path has 11 + 400 + 4 = 415 characters, and the whole message 415 + 30 + 415 = 860.
        // The 400 equal letters offer no blank or separator to break at.
        const QString longPath = QStringLiteral("/home/user/") + QString(400, QLatin1Char('d')) + QStringLiteral(".htm");
        const QString prompt = longPath + QStringLiteral(" was succesfully converted to ") + longPath;
        QRect box;
        QRect screen;
        QString shown;
        bool whole = false;
        whenShown<QMessageBox>([&](QMessageBox* dialog) {
            box = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            // "qt_msgbox_label" is the name Qt gives the text label of a message box. If it is not
            // found, `shown` stays empty and `whole` stays false, so both checks at the end fail.
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label != nullptr) {
                // U+200B is the zero-width space, an invisible place where a line may break.
                // Taking it out lets the text be compared with the prompt; the removal works on a
                // copy and leaves the label unchanged.
                shown = label->text().remove(QChar(0x200B));
                // Wrapped text is whole when the height it needs at the label's width is no more
                // than the height it has; without word wrap this question does not arise.
                whole = label->heightForWidth(label->width()) <= label->height() || !label->wordWrap();
            }
            dialog->button(QMessageBox::Ok)->click();
        });
        platform::QtDialogs dialogs;
        dialogs.messageBox(prompt.toStdString(), platform::message_box::kInformation, {}, nullptr);
        // The frame is included in the box and panels are excluded from the screen area, so a
        // title bar pushed off the edge fails too.
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                                      .arg(box.width()).arg(box.height())
                                                      .arg(screen.width()).arg(screen.height())));
        QCOMPARE(shown, prompt);
        QVERIFY(whole);
    }
};

// Supplies main with a QApplication and runs the slots above. The moc output is included below
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
