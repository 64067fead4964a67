#include "line_breaks.h"

#include <algorithm>

namespace platform {

namespace {

constexpr QChar kLineFeed(u'\n');
constexpr QChar kSpace(u' ');

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

bool isBlank(QChar c) { return c == kSpace || c == u'\t'; }

// The length of `part` without the blanks that end it.
qsizetype visibleLength(QStringView part) {
    qsizetype length = part.size();
    while (length > 0 && (isBlank(part[length - 1]) || part[length - 1] == kLineFeed)) {
        --length;
    }
    return length;
}

// The characters from `at` up to the next blank or the paragraph's end.
qsizetype wordLength(QStringView paragraph, qsizetype at) {
    qsizetype end = at;
    while (end < paragraph.size() && !isBlank(paragraph[end])) {
        ++end;
    }
    return end - at;
}

// Whether the character before `at` is a separator that opens a word (the
// "/" at the start of a path), which stays with what follows it.
bool opensWord(QStringView paragraph, qsizetype at) { return at < 2 || isBlank(paragraph[at - 2]); }

// The places in one paragraph (no line feed in it) where a line may end:
// after a blank, or after a separator within a word; never before a blank,
// and never where the word that would start the next line is a single
// character.
std::vector<qsizetype> breakPlaces(QStringView paragraph) {
    std::vector<qsizetype> places;
    for (qsizetype at = 1; at < paragraph.size(); ++at) {
        const QChar before = paragraph[at - 1];
        const bool after = isBlank(before) || (isSeparator(before) && !opensWord(paragraph, at));
        if (after && !isBlank(paragraph[at]) && wordLength(paragraph, at) > 1) {
            places.push_back(at);
        }
    }
    return places;
}

// A break inside the run that starts the line and ends at `runEnd` (the
// next break place or the paragraph's end): the last place that still
// fits, keeping at least two characters on each side and surrogate pairs
// whole. A run too short for two such pieces stays whole, even too wide.
qsizetype forcedBreak(QStringView paragraph, qsizetype start, qsizetype runEnd, qreal width,
                      const MeasureText& measure) {
    const qsizetype visibleEnd = start + visibleLength(paragraph.mid(start, runEnd - start));
    if (visibleEnd - start < 4) {
        return runEnd;
    }
    qsizetype low = start + 2;
    qsizetype high = visibleEnd - 2;
    // The largest `at` in [low, high] whose line fits; low when none does.
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (measure(paragraph.mid(start, middle - start)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    qsizetype at = low;
    if (at > start + 2 && paragraph[at].isLowSurrogate()) {
        --at;
    }
    return at;
}

void breakParagraph(QStringView paragraph, qsizetype offset, qreal width, const MeasureText& measure,
                    std::vector<LineSpan>& lines) {
    const std::vector<qsizetype> places = breakPlaces(paragraph);
    qsizetype start = 0;
    do {
        const QStringView rest = paragraph.mid(start);
        qsizetype end = paragraph.size();
        if (visibleLength(rest) > 1 && measure(rest.left(visibleLength(rest))) > width) {
            // The last break place that leaves this line at least two
            // characters and still fits.
            auto first = std::upper_bound(places.begin(), places.end(), start);
            while (first != places.end() && visibleLength(paragraph.mid(start, *first - start)) < 2) {
                ++first;
            }
            const qsizetype runEnd = first != places.end() ? *first : paragraph.size();
            auto last = places.end();
            auto fitting = places.end();
            while (first < last) {
                const auto middle = first + (last - first) / 2;
                const QStringView line = paragraph.mid(start, *middle - start);
                if (measure(line.left(visibleLength(line))) <= width) {
                    fitting = middle;
                    first = middle + 1;
                } else {
                    last = middle;
                }
            }
            end = fitting != places.end() ? *fitting : forcedBreak(paragraph, start, runEnd, width, measure);
        }
        lines.push_back({offset + start, end - start});
        start = end;
    } while (start < paragraph.size());
}

}  // namespace

std::vector<LineSpan> breakLines(QStringView text, qreal width, const MeasureText& measure) {
    std::vector<LineSpan> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(kLineFeed, start);
        const qsizetype end = feed < 0 ? text.size() : feed;
        breakParagraph(text.mid(start, end - start), start, width, measure, lines);
        if (feed < 0) {
            break;
        }
        ++lines.back().length;  // the line feed ends the paragraph's last line
        start = feed + 1;
    }
    return lines;
}

QStringView shownPart(QStringView text, LineSpan line) {
    const QStringView part = text.mid(line.start, line.length);
    return part.left(visibleLength(part));
}

}  // namespace platform
