#include "qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "common_dialog.h"
#include "message_box.h"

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

// A path has no spaces to wrap at, and a box with a long one grows wider
// than the screen and cuts its end off. A zero-width space after each
// separator, and within any run of 30 characters without one, lets the
// text wrap there without showing anything more.
QString wrappable(const QString& text) {
    constexpr int kLongestRun = 30;
    const QChar kBreak(0x200B);
    QString result;
    result.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        result += c;
        if (c.isSpace()) {
            run = 0;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('\\') || ++run == kLongestRun) {
            result += kBreak;
            run = 0;
        }
    }
    return result;
}

}  // namespace

int QtDialogs::messageBox(const std::string& prompt, int style, const std::string& title, Owner owner) {
    using namespace message_box;
    QMessageBox box(widgetOf(owner));
    box.setWindowTitle(title.empty() ? QString::fromLatin1(kApplicationTitle) : text(title));
    box.setText(wrappable(text(prompt)));
    box.setTextFormat(Qt::PlainText);
    switch (style & kIconMask) {
    case kQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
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
