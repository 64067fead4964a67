/*
 * Fits paths, button captions and help text into limited space by trying candidates against the
 * caller's measuring functions. Path and caption fitting search by halves, so they count on a
 * longer candidate never fitting where a shorter one fails. The caption search calls the path
 * shortening anew for each budget it tries, while the help text steps its font size down. Nothing
 * is kept between calls.
 */
#include "fitting.h"

#include <algorithm>
#include <cstddef>

#include "window_description.h"
#include "window_texts.h"

namespace ui {

namespace {

// Where each character of `text` starts, and its end: a cut at any of
// these parts no character.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and start no character: "aé" takes three
        // bytes and yields 0, 1 and then the end, 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

// The largest n in [0, limit] for which shown(n) fits `width`, 0 when none
// does; the width of shown(n) grows with n.
template <typename Shown>
std::size_t longestFitting(std::size_t limit, double width, const MeasureWidth& measure, Shown shown) {
    std::size_t low = 0;
    std::size_t high = limit;
    while (low < high) {
        // Rounding up keeps the loop finite: with low 3 and high 4, rounding down would try 3 and
        // leave low there for good.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (measure(shown(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

std::string shortenedPath(std::string_view path, double width, const MeasureWidth& measure) {
    if (measure(path) <= width) {
        return std::string(path);
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t split = slash == std::string_view::npos ? 0 : slash;
    const std::string_view head = path.substr(0, split);
    const std::string_view name = path.substr(split);
    const auto join = [](std::string_view start, std::string_view end) {
        std::string shown(start);
        shown += kEllipsis;
        shown += end;
        return shown;
    };
    // The name still holds its separator, so size 1 means a path ending in one, with no name to
    // keep.
    if (name.size() > 1 && measure(join({}, name)) <= width) {
        const std::vector<std::size_t> starts = characterStarts(head);
        const auto shown = [&](std::size_t n) { return join(head.substr(0, starts[n]), name); };
        return shown(longestFitting(starts.size() - 1, width, measure, shown));
    }
    // The name alone is too wide: as much of the start as of the end.
    const std::vector<std::size_t> starts = characterStarts(path);
    const std::size_t characters = starts.size() - 1;
    // Without this return, characters - 1 below would wrap around to a huge limit.
    if (characters == 0) {
        return std::string(path);
    }
    // An odd character goes to the start: n = 5 keeps three there and two at the end.
    const auto shown = [&](std::size_t n) {
        const std::size_t fromEnd = n / 2;
        return join(path.substr(0, starts[(n + 1) / 2]), path.substr(starts[characters - fromEnd]));
    };
    return shown(longestFitting(characters - 1, width, measure, shown));
}

std::string fittedCaption(std::string_view marked, const std::vector<std::string>& paths, int widest,
                          const MeasureWidth& measure, const std::function<bool(const std::string&)>& fits) {
    const std::string whole(marked);
    if (paths.empty() || fits(whole)) {
        return whole;
    }
    const auto shortened = [&](int budget) {
        std::string caption = whole;
        std::size_t from = 0;
        for (const std::string& path : paths) {
            const std::string written = literalCaption(path);
            const std::size_t at = path.empty() ? std::string::npos : caption.find(written, from);
            if (at == std::string::npos) {
                continue;
            }
            // Searching on from behind the replacement lets two equal paths each find their own
            // place.
            const std::string replacement = literalCaption(shortenedPath(path, budget, measure));
            caption.replace(at, written.size(), replacement);
            from = at + replacement.size();
        }
        return caption;
    };
    // Budget 0 is never tested; it is the fallback when no larger one fits.
    int low = 0;
    int high = std::max(widest, 0);
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (fits(shortened(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return shortened(low);
}

double helpLinePoints(double windowPoints, const std::function<bool(double points)>& fits) {
    constexpr double kStep = 0.5;
    const double smallest = window::kHelpLineSmallestPoints;
    double points = windowPoints;
    // The next size is checked before stepping: from 7.2 with a smallest of 6, the last size is
    // 6.2.
    while (!fits(points) && points - kStep >= smallest) {
        points -= kStep;
    }
    return points;
}

}  // namespace ui
