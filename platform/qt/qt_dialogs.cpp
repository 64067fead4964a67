#include "qt_dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "common_dialog.h"
#include "message_box.h"
#include "message_label.h"

namespace platform {

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

bool useNativeDialogs() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

// Each entry becomes "Name (patterns)". With the details hidden, Qt shows
// only what stands before the last parenthesis, so the stored display name,
// which carries its own "(*.htm)", is shown exactly as stored.
QStringList qtNameFilters(const std::vector<FilterEntry>& entries) {
    QStringList filters;
    for (const FilterEntry& entry : entries) {
        filters << text(entry.name) + QStringLiteral(" (") + matchingPatterns(text(entry.pattern)) + QLatin1Char(')');
    }
    return filters;
}

bool showFileDialog(CommonDialog& dialog, QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog box(parent, text(dialog.dialogTitle));
    box.setAcceptMode(mode);
    box.setFileMode(QFileDialog::AnyFile);
    box.setOption(QFileDialog::DontUseNativeDialog, !useNativeDialogs());
    box.setOption(QFileDialog::HideNameFilterDetails, true);
    box.setOption(QFileDialog::DontConfirmOverwrite, (dialog.flags & CommonDialog::kOverwritePrompt) == 0);
    box.setDefaultSuffix(text(dialog.defaultExt));

    const std::vector<FilterEntry> entries = parseFilter(dialog.filter);
    const QStringList filters = qtNameFilters(entries);
    box.setNameFilters(filters);
    if (dialog.filterIndex >= 1 && dialog.filterIndex <= filters.size()) {
        box.selectNameFilter(filters[dialog.filterIndex - 1]);
    }
    if (!dialog.initDir.empty()) {
        box.setDirectory(text(dialog.initDir));
    }
    if (!dialog.fileName.empty()) {
        box.selectFile(text(dialog.fileName));
    }

    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        return false;
    }
    const QString chosen = box.selectedFiles().constFirst();
    if (chosen.isEmpty()) {
        return false;
    }
    dialog.fileName = QDir::toNativeSeparators(chosen).toStdString();
    // With the details hidden Qt reports the shortened text; either form
    // identifies the entry.
    const QString selected = box.selectedNameFilter();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (selected == filters[static_cast<qsizetype>(i)] || selected == text(entries[i].name)) {
            dialog.filterIndex = static_cast<int>(i) + 1;
        }
    }
    return true;
}

}  // namespace

QString matchingPatterns(const QString& storedPattern) {
    if (storedPattern == QLatin1String("*.*")) {
        return QStringLiteral("*");
    }
    const qsizetype dot = storedPattern.lastIndexOf(QLatin1Char('.'));
    if (storedPattern.startsWith(QLatin1Char('*')) && dot >= 0 && storedPattern.size() - dot - 1 == 3) {
        return storedPattern + QLatin1Char('*');
    }
    return storedPattern;
}

bool QtDialogs::showOpen(CommonDialog& dialog, Owner owner) {
    return showFileDialog(dialog, widgetOf(owner), QFileDialog::AcceptOpen);
}

bool QtDialogs::showSave(CommonDialog& dialog, Owner owner) {
    return showFileDialog(dialog, widgetOf(owner), QFileDialog::AcceptSave);
}

namespace {

// The box's own label breaks a long path only anywhere or not at all; the
// message's lines are drawn by a label of ours in its place instead, which
// breaks at blanks and separators. The box keeps the text for copying.
void showTextByOurLabel(QMessageBox& box, const QString& prompt) {
    auto* theirs = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int index = grid != nullptr && theirs != nullptr ? grid->indexOf(theirs) : -1;
    if (index < 0) {
        return;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    theirs->hide();
    auto* ours = new MessageLabel(prompt, &box);
    ours->setTextInteractionFlags(Qt::NoTextInteraction);
    grid->addWidget(ours, row, column, rowSpan, columnSpan);
    // Copy takes the whole message, exactly as given.
    auto* copy = new QAction(&box);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(copy, &QAction::triggered, &box, [prompt] { QGuiApplication::clipboard()->setText(prompt); });
    box.addAction(copy);
}

}  // namespace

int QtDialogs::messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) {
    using namespace message_box;
    QMessageBox box(widgetOf(owner));
    box.setWindowTitle(title.empty() ? QString::fromLatin1(kApplicationTitle) : text(title));
    const QString shown = text(prompt);
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    // The icon first: setting it lays the box out afresh.
    switch (style & kIconMask) {
    case kQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case kInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    showTextByOurLabel(box, shown);
    if ((style & kButtonsMask) == kYesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton((style & kDefaultButton2) != 0 ? no : yes);
        box.exec();
        return box.clickedButton() == yes ? kAnswerYes : kAnswerNo;
    }
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
    return kAnswerOk;
}

}  // namespace platform
