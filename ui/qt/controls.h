// The controls of a window description as Qt widgets, for both Qt windows:
// a control's kind and role decide the widget and how it draws, never its
// name, which the widget only carries as its object name.
#pragma once

#include <QString>

#include <string_view>
#include <utility>
#include <vector>

#include "window_description.h"

class QWidget;

namespace ui {

QString text(std::string_view utf8);

// One control, placed in `parent` as the description says.
QWidget* buildControl(const window::Control& control, QWidget* parent);

// Every control of `controls`, each in its container (`window` for none),
// a frame before what it holds, in the order the description gives; the
// focus moves among those that take it in the order of their tab indexes,
// and the first focus goes where the description says.
template <std::size_t N>
std::vector<std::pair<const window::Control*, QWidget*>> buildControls(const std::array<window::Control, N>& controls,
                                                                       QWidget* window);
std::vector<std::pair<const window::Control*, QWidget*>> buildControls(const window::Control* controls,
                                                                       std::size_t count, QWidget* window);

template <std::size_t N>
std::vector<std::pair<const window::Control*, QWidget*>> buildControls(const std::array<window::Control, N>& controls,
                                                                       QWidget* window) {
    return buildControls(controls.data(), N, window);
}

}  // namespace ui
