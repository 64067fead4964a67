// Dialogs whose answers a test scripts in advance, recording everything
// shown. A dialog that appears with no answer scripted, or of another kind
// than the next answer, is a failure that problems() reports; so is a
// scripted answer left unused. Message boxes are scripted too, so a test
// cannot pass over a message it did not expect.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "common_dialog.h"
#include "dialogs.h"
#include "message_box.h"

namespace testing_ui {

// A file dialog's settings as it was given them, as Qt text.
struct ShownSettings {
    ShownSettings() = default;
    explicit ShownSettings(const platform::CommonDialog& d)
        : dialogTitle(QString::fromStdString(d.dialogTitle)), filter(QString::fromStdString(d.filter)),
          filterIndex(d.filterIndex), defaultExt(QString::fromStdString(d.defaultExt)), flags(d.flags),
          initDir(QString::fromStdString(d.initDir)), fileName(QString::fromStdString(d.fileName)) {}

    QString dialogTitle;
    QString filter;
    int filterIndex = 1;
    QString defaultExt;
    int flags = 0;
    QString initDir;
    QString fileName;
};

struct Shown {
    enum class Kind { Open, Save, Message } kind;
    ShownSettings settings;
    QString prompt;
    int style = 0;
    QString title;
};

class ScriptedDialogs final : public platform::Dialogs {
public:
    // The next file dialog chooses `path`, from entry `filterIndex` when given.
    void choose(const QString& path, int filterIndex = 0) { m_script.push_back({Shown::Kind::Open, path, 0, filterIndex}); }
    void chooseToSave(const QString& path) { m_script.push_back({Shown::Kind::Save, path, 0, 0}); }
    void cancelOpen() { m_script.push_back({Shown::Kind::Open, QString(), 0, 0}); }
    void cancelSave() { m_script.push_back({Shown::Kind::Save, QString(), 0, 0}); }
    void answer(int reply) { m_script.push_back({Shown::Kind::Message, QString(), reply, 0}); }
    // The next dialog is a message box, answered with OK.
    void expectMessage() { answer(platform::message_box::kAnswerOk); }

    bool showOpen(platform::CommonDialog& dialog, platform::Owner) override {
        return fileDialog(Shown::Kind::Open, dialog);
    }
    bool showSave(platform::CommonDialog& dialog, platform::Owner) override {
        return fileDialog(Shown::Kind::Save, dialog);
    }

    int messageBox(const std::string& utf8Prompt, int style, const std::string& title,
                   platform::Owner) override {
        const QString prompt = QString::fromStdString(utf8Prompt);
        m_shown.push_back({Shown::Kind::Message, {}, prompt, style, QString::fromStdString(title)});
        if (m_script.empty() || m_script.front().kind != Shown::Kind::Message) {
            m_problems << QStringLiteral("unscripted message box \"%1\"").arg(prompt);
            return platform::message_box::kAnswerOk;
        }
        const int reply = m_script.front().reply;
        m_script.pop_front();
        return reply;
    }

    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<Shown> messages() const {
        std::vector<Shown> result;
        for (const Shown& s : m_shown) {
            if (s.kind == Shown::Kind::Message) {
                result.push_back(s);
            }
        }
        return result;
    }
    void forget() { m_shown.clear(); }

    // Empty when every scripted answer was used and no dialog came unasked.
    QStringList problems() const {
        QStringList result = m_problems;
        if (!m_script.empty()) {
            result << QStringLiteral("%1 scripted answer(s) never used").arg(m_script.size());
        }
        return result;
    }

private:
    struct Step {
        Shown::Kind kind;
        QString path;
        int reply;
        int filterIndex;
    };

    bool fileDialog(Shown::Kind kind, platform::CommonDialog& dialog) {
        m_shown.push_back({kind, ShownSettings(dialog), {}, 0, {}});
        if (m_script.empty() || m_script.front().kind != kind) {
            m_problems << QStringLiteral("unscripted file dialog \"%1\"").arg(QString::fromStdString(dialog.dialogTitle));
            return false;
        }
        const Step step = m_script.front();
        m_script.pop_front();
        if (step.path.isEmpty()) {
            return false;
        }
        dialog.fileName = step.path.toStdString();
        if (step.filterIndex > 0) {
            dialog.filterIndex = step.filterIndex;
        }
        return true;
    }

    std::deque<Step> m_script;
    std::vector<Shown> m_shown;
    QStringList m_problems;
};

}  // namespace testing_ui
