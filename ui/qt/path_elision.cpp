#include "path_elision.h"

#include <algorithm>

namespace ui {

namespace {

// The largest n in [0, limit] for which shown(n) fits, 0 when none does;
// the width of shown(n) grows with n.
template <typename Shown>
qsizetype longestFitting(qsizetype limit, qreal width, const MeasureWidth& measure, Shown shown) {
    qsizetype low = 0;
    qsizetype high = limit;
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (measure(shown(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Cuts at `n` characters from the start without parting a surrogate pair.
qsizetype wholeCharacters(const QString& text, qsizetype n) {
    return n > 0 && n < text.size() && text[n].isLowSurrogate() ? n - 1 : n;
}

}  // namespace

QString elidePath(const QString& path, qreal width, const MeasureWidth& measure) {
    if (measure(path) <= width) {
        return path;
    }
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The name keeps the separator before it, so that the ellipsis stands
    // for folders: "/home/u1/Docu…/index.htm".
    const QString name = path.mid(separator < 0 ? 0 : separator);
    const QString head = path.left(std::max<qsizetype>(separator, 0));
    if (name.size() > 1 && measure(kEllipsis + name) <= width) {
        const qsizetype kept = longestFitting(head.size(), width, measure, [&](qsizetype n) {
            return head.left(wholeCharacters(head, n)) + kEllipsis + name;
        });
        return head.left(wholeCharacters(head, kept)) + kEllipsis + name;
    }
    // The name alone is too wide: as much of the start as of the end.
    const auto shown = [&](qsizetype n) {
        const qsizetype start = wholeCharacters(path, (n + 1) / 2);
        qsizetype end = n / 2;
        if (end > 0 && path[path.size() - end].isLowSurrogate()) {
            --end;
        }
        return path.left(start) + kEllipsis + path.right(end);
    };
    return shown(longestFitting(path.size() - 1, width, measure, shown));
}

}  // namespace ui
