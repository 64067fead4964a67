// Where a message breaks into lines to fit a width. The lines are pieces of
// the text itself, in order and end to end: nothing is added (no break
// marks, no hyphens) and nothing is dropped, so what a user copies or a
// screen reader reads is the message exactly as it was given.
//
// The rules, in the order they are tried for each line:
// - a line feed always ends a line;
// - a line breaks after a blank or after a path separator ("/" or "\")
//   inside a word, as late as still fits; the separator that opens a path
//   stays with it;
// - a run that fits on no line (a very long file name) breaks inside, as
//   late as still fits;
// - no line is a single character: no break leaves one character behind
//   (the "?" that ends a question stays with the word before it), and none
//   is taken after a single leading character.
// Widths are measured without the blanks that end a line.
#pragma once

#include <QStringView>

#include <functional>
#include <vector>

namespace platform {

struct LineSpan {
    qsizetype start = 0;
    qsizetype length = 0;  // a line feed that ends the line is counted in it
};

using MeasureText = std::function<qreal(QStringView)>;

std::vector<LineSpan> breakLines(QStringView text, qreal width, const MeasureText& measure);

// What a line shows: its text without the line feed and the blanks that
// end it.
QStringView shownPart(QStringView text, LineSpan line);

}  // namespace platform
