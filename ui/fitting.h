// How a text is fitted into a control too small for it, written once for
// every front end: the front end only measures, in its own units and font,
// and draws what these rules give. Texts are UTF-8 and are never cut inside
// a character.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The width a text takes as the front end draws it.
using MeasureWidth = std::function<double(std::string_view)>;

inline constexpr std::string_view kEllipsis = "\u2026";

// A path shown in `width`: whole where it fits. Else the start of the path,
// an ellipsis and the file name whole, the separator before it kept, so
// that the ellipsis stands for folders ("/home/u1/Docu…/index.htm") and
// the name that tells files apart is always seen. A name too wide alone
// keeps as much of the start of the path as of its end (the extension).
std::string shortenedPath(std::string_view path, double width, const MeasureWidth& measure);

// The caption `marked` (access-key markers and all) as it fits its button:
// whole where `fits` takes it; else with each of `paths` (as shown, found in
// order where literalCaption put them) shortened alike, to the widest
// budget from 0 to `widest` that `fits` takes. The markers stay where they
// were, so the access key is the same.
std::string fittedCaption(std::string_view marked, const std::vector<std::string>& paths, int widest,
                          const MeasureWidth& measure, const std::function<bool(const std::string&)>& fits);

// The size in points the help line sets a text in: the window's
// `windowPoints` where the text fits the line in it (`fits(points)`), else
// the largest smaller size in steps of half a point that fits, down to
// kHelpLineSmallestPoints; a text too wide even then is set in that size
// and cut. The line keeps its place and size.
double helpLinePoints(double windowPoints, const std::function<bool(double points)>& fits);

}  // namespace ui
