// The two windows as plain data, with no toolkit in them: every control of
// the main window (Form1) and of the About window (Form3) with its name,
// kind, caption, place and size in twips, tab index and settings; the help
// line's text per control; the stored settings of the two file dialogs and
// what is set on them before and after each showing; every message with its
// style and title; the rule of the Convert caption and the About text.
//
// Every front end builds its windows from these tables and only creates the
// controls, wires their events and draws; nothing here may be restated in a
// front end. Texts are UTF-8. Places are in twips (15 to a pixel at 96 dots
// per inch), measured from the top-left corner of the window's client area,
// or of the container for a control inside a frame; every value divides by
// 15. An "&" in a caption marks the next character as the access key.
//
// The texts are the program's own, as its users have always read them,
// and are kept letter for letter: what looks like a slip is meant ("wich"
// in the path labels' help, "Click Here" in the input button's, the space
// in "end ." in Quit's, "succesfully" in the completion message), and
// tests hold every one.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "common_dialog.h"
#include "message_box.h"

namespace ui::window {

inline constexpr int kTwipsPerPixel = 15;

struct Twips {
    int left, top, width, height;
};

constexpr bool wholePixels(Twips t) {
    return t.left % kTwipsPerPixel == 0 && t.top % kTwipsPerPixel == 0 && t.width % kTwipsPerPixel == 0 &&
           t.height % kTwipsPerPixel == 0;
}

enum class ControlKind { Frame, CheckBox, PushButton, Label };

// What a click on a control does: the command of the window's logic
// (main_window_commands.h) that the front end hands the click to.
enum class Command {
    None,  // a click changes nothing but the control itself (the check box toggles)
    ChooseInputFile,
    ChooseOutputFile,
    RunConversion,
    ShowInformation,
    ConfirmQuit,
    CloseAbout,
};

// What a control is for beyond its kind, which every front end draws the
// same way wherever the control stands; nothing else tells the front ends
// one control from another.
enum class Role {
    Plain,            // drawn as its kind is: a frame, a check box, a button
    PathLabel,        // a chosen path on one line, shortened in its middle (the file name kept)
                      // kPathTextInset inside its border
    HelpLine,         // one line, its text fitted in a smaller font (fitting.h), cut past that
    WrappingCaption,  // a button whose caption names both paths: wrapped over its lines, the paths
                      // shortened alike where the whole does not fit (fitting.h)
    BorderedLabel,    // text as it stands in its border and font, wrapped at word boundaries where
                      // wordWrap says
};

struct Font {
    std::string_view face;
    int points;
    int weight;  // 400 regular
};

struct Control {
    std::string_view name;
    ControlKind kind;
    std::string_view caption;  // at start
    Twips place;
    int tabIndex;
    std::string_view container = {};  // a control of the same window; empty for the window itself
    std::string_view help = {};       // what the help line shows over it; empty: nothing
    Command onClick = Command::None;  // what a click does
    bool border = false;              // labels: a single-line border
    bool ticked = false;              // check boxes: ticked at start
    bool wordWrap = false;            // labels: wrapped at word boundaries
    const Font* font = nullptr;       // none: the window's font
    Role role = Role::Plain;
    bool firstFocus = false;          // takes the focus when its window first shows
};

struct Form {
    std::string_view name;
    std::string_view caption;
    Twips client;  // the client area: its place on the screen and its size
};

// The main window. The controls stand in the order the window holds them
// (no two overlap, so the order has no visible effect).
inline constexpr Form kForm1{"Form1", "Detagger", {1065, 1485, 6990, 5085}};

inline constexpr std::array<Control, 10> kForm1Controls{{
    {.name = "Frame1", .kind = ControlKind::Frame, .caption = "Options", .place = {360, 1560, 6375, 855},
     .tabIndex = 8, .help = "Here you can select which options to assign the conversion."},
    {.name = "Check1", .kind = ControlKind::CheckBox, .caption = "Include links", .place = {240, 360, 1215, 255},
     .tabIndex = 9, .container = "Frame1",
     .help = "By choosing this option, you include the address to linked objects in the html file.",
     .ticked = true},
    {.name = "Command5", .kind = ControlKind::PushButton, .caption = "&Quit", .place = {4560, 4320, 2055, 615},
     .tabIndex = 6, .help = "Click here to end .", .onClick = Command::ConfirmQuit},
    {.name = "Command4", .kind = ControlKind::PushButton, .caption = "&Information",
     .place = {360, 4320, 2055, 615}, .tabIndex = 5,
     .help = "Click here to get more Information about this program.", .onClick = Command::ShowInformation},
    {.name = "Command3", .kind = ControlKind::PushButton, .caption = "&Convert", .place = {360, 2640, 6255, 975},
     .tabIndex = 4, .help = "Click here to convert the input file to the output file.",
     .onClick = Command::RunConversion, .role = Role::WrappingCaption},
    {.name = "Command2", .kind = ControlKind::PushButton, .caption = "&Output file",
     .place = {360, 840, 2295, 495}, .tabIndex = 2, .help = "Click here to select the text file to create.",
     .onClick = Command::ChooseOutputFile},
    {.name = "Command1", .kind = ControlKind::PushButton, .caption = "&Input file", .place = {360, 120, 2295, 495},
     .tabIndex = 0, .help = "Click Here to select the html source file to convert.",
     .onClick = Command::ChooseInputFile, .firstFocus = true},
    {.name = "Label3", .kind = ControlKind::Label, .caption = "", .place = {360, 3840, 6255, 255}, .tabIndex = 7,
     .help = "Here you can see small help messages.", .border = true, .role = Role::HelpLine},
    {.name = "Label2", .kind = ControlKind::Label, .caption = "", .place = {2880, 960, 3855, 255}, .tabIndex = 3,
     .help = "Here you can see wich output file you have selected.", .border = true, .role = Role::PathLabel},
    {.name = "Label1", .kind = ControlKind::Label, .caption = "", .place = {2880, 240, 3855, 255}, .tabIndex = 1,
     .help = "Here you can see wich input file you have selected.", .border = true, .role = Role::PathLabel},
}};

// The About window.
inline constexpr Form kForm3{"Form3", "About", {1650, 1560, 6720, 4350}};

inline constexpr Font kCreditFont{"Times New Roman", 12, 400};

// Leading blanks, not an alignment, place the credit near the middle of the
// label's first line, so that it reads the same in any label width; with
// the serif font, 17 of them bring it there. The sign between "19" and "96"
// is the copyright sign (A9 in Windows-1252).
inline constexpr std::string_view kCreditLine = "                 Detagger version 2.00 - 19\u00a996";

inline constexpr std::array<Control, 2> kForm3Controls{{
    {.name = "Label1", .kind = ControlKind::Label, .caption = kCreditLine, .place = {120, 120, 6495, 3255},
     .tabIndex = 2, .border = true, .wordWrap = true, .font = &kCreditFont, .role = Role::BorderedLabel},
    {.name = "Command1", .kind = ControlKind::PushButton, .caption = "&OK", .place = {120, 3600, 2535, 615},
     .tabIndex = 1, .onClick = Command::CloseAbout, .firstFocus = true},
}};

// The control of `controls` named `name`; a name that is not there does not
// compile where it is used in a constant expression.
template <std::size_t N>
constexpr const Control& control(const std::array<Control, N>& controls, std::string_view name) {
    for (const Control& c : controls) {
        if (c.name == name) {
            return c;
        }
    }
    throw "no such control";
}

// The first control of `controls` with `role`.
template <std::size_t N>
constexpr const Control& withRole(const std::array<Control, N>& controls, Role role) {
    for (const Control& c : controls) {
        if (c.role == role) {
            return c;
        }
    }
    throw "no control has that role";
}

// What a front end built of the controls with `role`, in the order of their
// tab indexes: `built` holds each control (`control`) with what was made
// of it.
template <typename Built>
std::vector<const Built*> withRoleInTabOrder(const std::vector<Built>& built, Role role) {
    std::vector<const Built*> found;
    for (const Built& b : built) {
        if (b.control->role == role) {
            found.push_back(&b);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Built* a, const Built* b) { return a->control->tabIndex < b->control->tabIndex; });
    return found;
}

// The control of `controls` that takes the focus first.
template <std::size_t N>
constexpr const Control& firstFocus(const std::array<Control, N>& controls) {
    for (const Control& c : controls) {
        if (c.firstFocus) {
            return c;
        }
    }
    throw "no control takes the focus first";
}

// Each window has one control that takes the focus first, one that can.
template <std::size_t N>
constexpr bool oneFirstFocus(const std::array<Control, N>& controls) {
    int first = 0;
    for (const Control& c : controls) {
        first += c.firstFocus ? 1 : 0;
        if (c.firstFocus && c.kind != ControlKind::PushButton && c.kind != ControlKind::CheckBox) {
            return false;
        }
    }
    return first == 1;
}
static_assert(oneFirstFocus(kForm1Controls) && oneFirstFocus(kForm3Controls));

// A role stands only on the kind that can draw it.
template <std::size_t N>
constexpr bool rolesFitKinds(const std::array<Control, N>& controls) {
    for (const Control& c : controls) {
        const bool label = c.kind == ControlKind::Label;
        switch (c.role) {
        case Role::Plain:
            break;
        case Role::PathLabel:
        case Role::HelpLine:
        case Role::BorderedLabel:
            if (!label) {
                return false;
            }
            break;
        case Role::WrappingCaption:
            if (c.kind != ControlKind::PushButton) {
                return false;
            }
            break;
        }
    }
    return true;
}
static_assert(rolesFitKinds(kForm1Controls) && rolesFitKinds(kForm3Controls));

constexpr bool allWholePixels() {
    bool whole = wholePixels(kForm1.client) && wholePixels(kForm3.client);
    for (const Control& c : kForm1Controls) {
        whole = whole && wholePixels(c.place);
    }
    for (const Control& c : kForm3Controls) {
        whole = whole && wholePixels(c.place);
    }
    return whole;
}
static_assert(allWholePixels());
static_assert(control(kForm1Controls, "Check1").container == "Frame1");

// The stored settings of one file dialog. The filter list is one text of
// display names and patterns separated by "|"; the selected entry counts
// from 1; the default extension is added to a typed name that has none.
struct FileDialog {
    std::string_view name;
    std::string_view title;
    std::string_view filter;
    int filterIndex;
    std::string_view defaultExt;
    int flags;
    int maxFileSize;  // characters of the name buffer, path included
};

inline constexpr FileDialog kCommonDialog1{
    "CommonDialog1", "Open input file",
    "HTML Document (*.htm)|*.htm|Text File (*.txt)|*.txt|Any File (*.*)|*.*", 1, "1", 0, 260};
inline constexpr FileDialog kCommonDialog2{
    "CommonDialog2", "Save output file as", "Html file (*.htm)|*.htm|Text file (*.txt)|*.txt|Any file (*.*)|*.*",
    1, "", 0, 260};

// What the commands set on the dialogs around each showing. The open dialog
// starts in the root of drive C where the file system has one, in the
// user's home folder elsewhere (platform/start_folder.h); the save dialog in
// the platform's default folder.
inline constexpr int kOpenFilterIndexAfterShowing = 1;
inline constexpr std::string_view kSaveInitialFolder = "";
inline constexpr int kSaveFilterIndexBeforeShowing = 2;
inline constexpr int kSaveFlagsBeforeShowing = platform::CommonDialog::kOverwritePrompt;

// The path labels keep their text this far inside their border, left and
// right, so that a path, shortened or whole, never touches it.
inline constexpr int kPathTextInset = 45;
static_assert(kPathTextInset % kTwipsPerPixel == 0);

// The help line's text is fitted into its line in a smaller font where the
// window's is too wide, down to this size; past it, it is cut.
inline constexpr int kHelpLineSmallestPoints = 6;

// The Convert caption once a file is chosen: the prefix, the input path,
// the middle, the output path, with nothing else between them. The paths go
// in with every "&" doubled, so that they show it instead of an access key.
inline constexpr std::string_view kConvertCaptionPrefix = "&Convert ";
inline constexpr std::string_view kConvertCaptionMiddle = " to ";

// Messages: a text with its style (a sum of message_box flags) and title.
struct Message {
    std::string_view text;
    int style;
    std::string_view title = platform::message_box::kApplicationTitle;
};

namespace messages {
using namespace platform::message_box;

inline constexpr Message kMissingInput{"You must select an input file", kOkOnly};
inline constexpr Message kMissingOutput{"You must select an output file", kOkOnly};
// The input's label, this text, the output's label.
inline constexpr Message kConverted{" was succesfully converted to ", kInformation};
inline constexpr Message kQuitPrompt{"Are you sure you want to quit ?", kYesNo + kQuestion + kDefaultButton2,
                                     "Detagger"};
static_assert(kQuitPrompt.style == 292);

// The program's own reports of what the rules above do not cover. Each is
// shown with kFailureStyle: the warning icon tells a failure from a notice.
inline constexpr int kFailureStyle = kOkOnly + kExclamation;
// A file refused in a role: its path, then one of these two.
inline constexpr std::string_view kAlreadyChosenAsOutput = "\nis already chosen as the output file.";
inline constexpr std::string_view kAlreadyChosenAsInput = "\nis already chosen as the input file.";
// A run refused because the output became the input: the output's path,
// this, the input's path, the end.
inline constexpr std::string_view kNowSameAsInput = "\nis now the same file as the input file ";
inline constexpr std::string_view kNowSameAsInputEnd = ".";
// After either refusal.
inline constexpr std::string_view kMustDiffer = " The input file and the output file must be different files.";
// The input's path between these two.
inline constexpr std::string_view kOutOfMemory = "There is not enough memory to convert ";
inline constexpr std::string_view kOutOfMemoryEnd = ".";
// A failed file operation: this, the engine's phrase for the operation
// around kTheFile and the path ("open the file X for writing"), the
// separator, the reason.
inline constexpr std::string_view kCannot = "Cannot ";
inline constexpr std::string_view kTheFile = "the file ";
inline constexpr std::string_view kReasonFollows = ":\n";
// What became of the output after a failed run: the output's path between
// the two parts; the reason follows the second part of the second note.
inline constexpr std::string_view kOutputEmptied[2] = {"\n\nThe output file ",
                                                       " has been emptied: the conversion did not complete."};
inline constexpr std::string_view kOutputNotEmptied[2] = {
    "\n\nThe output file ", " holds an unfinished conversion and could not be emptied: "};
// A run that stopped for a reason no rule names: this, then the reason.
inline constexpr std::string_view kStopped = "The conversion stopped: ";
}  // namespace messages

}  // namespace ui::window
