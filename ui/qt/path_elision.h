// How a path is shown in a place too narrow for it: the start of the path,
// an ellipsis, and the file name whole ("/home/u1/Docu…/index.htm"), so
// that the name that tells files apart is always seen. A file name that
// alone is too wide keeps the start of the path and the end of the name
// (its extension) instead. A path that fits is shown as it is. Only what is
// drawn changes: the controls keep the whole path as their text.
#pragma once

#include <QString>

#include <functional>

namespace ui {

using MeasureWidth = std::function<qreal(const QString&)>;

inline constexpr QChar kEllipsis(0x2026);

QString elidePath(const QString& path, qreal width, const MeasureWidth& measure);

}  // namespace ui
