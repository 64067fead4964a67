// Dialogs whose answers a test scripts in advance, recording everything
// shown. A dialog that appears with no answer scripted, or of another kind
// than the next answer, is a problem that problems() reports; so is a
// scripted answer left unused. Message boxes are scripted too, so a test
// cannot pass over a message it did not expect.
//
// `Texts` says in which text type the test reads and writes: UTF-8
// std::string (Utf8Texts) or a toolkit's own (the Qt tests give QString).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common_dialog.h"
#include "dialogs.h"
#include "message_box.h"

namespace detagger::testing {

struct Utf8Texts {
    using Text = std::string;
    static Text from(const std::string& utf8) { return utf8; }
    static std::string utf8(const Text& text) { return text; }
};

template <typename Texts>
class ScriptedDialogsOf final : public platform::Dialogs {
public:
    using Text = typename Texts::Text;

    // A file dialog's settings as it was given them.
    struct Settings {
        Settings() = default;
        explicit Settings(const platform::CommonDialog& d)
            : dialogTitle(Texts::from(d.dialogTitle)), filter(Texts::from(d.filter)), filterIndex(d.filterIndex),
              defaultExt(Texts::from(d.defaultExt)), flags(d.flags), initDir(Texts::from(d.initDir)),
              fileName(Texts::from(d.fileName)), maxFileSize(d.maxFileSize) {}

        Text dialogTitle;
        Text filter;
        int filterIndex = 1;
        Text defaultExt;
        int flags = 0;
        Text initDir;
        Text fileName;
        int maxFileSize = 0;
    };

    struct Shown {
        enum class Kind { Open, Save, Message } kind;
        Settings settings;
        Text prompt;
        int style = 0;
        Text title;
    };

    // The next file dialog chooses `path`, from entry `filterIndex` when given.
    void choose(const Text& path, int filterIndex = 0) {
        m_script.push_back({Shown::Kind::Open, Texts::utf8(path), 0, filterIndex});
    }
    void chooseToSave(const Text& path) { m_script.push_back({Shown::Kind::Save, Texts::utf8(path), 0, 0}); }
    void cancelOpen() { m_script.push_back({Shown::Kind::Open, {}, 0, 0}); }
    void cancelSave() { m_script.push_back({Shown::Kind::Save, {}, 0, 0}); }
    void answer(int reply) { m_script.push_back({Shown::Kind::Message, {}, reply, 0}); }
    // The next dialog is a message box, answered with OK.
    void expectMessage() { answer(platform::message_box::kAnswerOk); }

    bool showOpen(platform::CommonDialog& dialog, platform::Owner owner) override {
        return fileDialog(Shown::Kind::Open, dialog, owner);
    }
    bool showSave(platform::CommonDialog& dialog, platform::Owner owner) override {
        return fileDialog(Shown::Kind::Save, dialog, owner);
    }

    int messageBox(const std::string& prompt, int style, const std::string& title, platform::Owner owner) override {
        m_shown.push_back({Shown::Kind::Message, {}, Texts::from(prompt), style, Texts::from(title)});
        m_owner = owner;
        if (m_script.empty() || m_script.front().kind != Shown::Kind::Message) {
            m_problems.push_back("unscripted message box \"" + prompt + "\"");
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
    // The window the last dialog was given as its owner.
    platform::Owner lastOwner() const { return m_owner; }

    // Empty when every scripted answer was used and no dialog came unasked.
    std::vector<std::string> problems() const {
        std::vector<std::string> result = m_problems;
        if (!m_script.empty()) {
            result.push_back(std::to_string(m_script.size()) + " scripted answer(s) never used");
        }
        return result;
    }

private:
    struct Step {
        typename Shown::Kind kind;
        std::string path;  // UTF-8; empty: cancel
        int reply;
        int filterIndex;
    };

    bool fileDialog(typename Shown::Kind kind, platform::CommonDialog& dialog, platform::Owner owner) {
        m_shown.push_back({kind, Settings(dialog), {}, 0, {}});
        m_owner = owner;
        if (m_script.empty() || m_script.front().kind != kind) {
            m_problems.push_back("unscripted file dialog \"" + dialog.dialogTitle + "\"");
            return false;
        }
        const Step step = m_script.front();
        m_script.pop_front();
        if (step.path.empty()) {
            return false;
        }
        dialog.fileName = step.path;
        if (step.filterIndex > 0) {
            dialog.filterIndex = step.filterIndex;
        }
        return true;
    }

    std::deque<Step> m_script;
    std::vector<Shown> m_shown;
    std::vector<std::string> m_problems;
    platform::Owner m_owner = nullptr;
};

using ScriptedDialogs = ScriptedDialogsOf<Utf8Texts>;

}  // namespace detagger::testing
