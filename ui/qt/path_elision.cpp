/*
 * Bridges Qt strings to the shared shortening rule, which takes and measures UTF-8.
 */
#include "path_elision.h"

#include "fitting.h"

namespace ui {

std::function<double(std::string_view)> measuringUtf8(const MeasureQtWidth& measure) {
    // The copy of `measure` lets the function outlive the argument.
    return [measure](std::string_view part) {
        return measure(QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
    };
}

QString elidePath(const QString& path, qreal width, const MeasureQtWidth& measure) {
    // Named so that the bytes outlive the view passed below.
    const QByteArray utf8 = path.toUtf8();
    return QString::fromStdString(shortenedPath(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), width, measuringUtf8(measure)));
}

}  // namespace ui
