// How a path is shown in a place too narrow for it, in Qt's terms: the
// rule every front end shares (ui/fitting.h, shortenedPath), measured in a
// Qt font. Only what is drawn changes: the controls keep the whole path as
// their text.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace ui {

using MeasureQtWidth = std::function<qreal(const QString&)>;

QString elidePath(const QString& path, qreal width, const MeasureQtWidth& measure);

// `measure` for the shared rules, which measure UTF-8.
std::function<double(std::string_view)> measuringUtf8(const MeasureQtWidth& measure);

}  // namespace ui
