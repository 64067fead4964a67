#include "controls.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "path_label.h"
#include "placement.h"
#include "wrapping_button.h"

namespace ui {

namespace {

QLabel* label(const window::Control& control, QWidget* parent) {
    auto* label = control.role == window::Role::PathLabel ? new PathLabel(parent) : new QLabel(parent);
    if (control.border) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    // A text is shown as it is: no markup, no access keys.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(control.wordWrap);
    // A label of one line centres it; a bordered text starts at the top.
    label->setAlignment(control.role == window::Role::BorderedLabel ? Qt::AlignLeft | Qt::AlignTop
                                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    if (control.font != nullptr) {
        // Qt's weights run from 100 to 900 as the description's do.
        QFont font(text(control.font->face), control.font->points, control.font->weight, false);
        font.setStyleHint(QFont::Serif);
        label->setFont(font);
    }
    label->setText(text(control.caption));
    label->setGeometry(pixels(control.place));
    return label;
}

QPushButton* pushButton(const window::Control& control, QWidget* parent) {
    // A caption that names both paths wraps, the paths shortened to fit.
    QPushButton* button =
        control.role == window::Role::WrappingCaption ? new WrappingButton(parent) : new QPushButton(parent);
    button->setText(text(control.caption));
    // Return presses the focused button, as Space does; none is the default.
    button->setAutoDefault(true);
    button->setDefault(false);
    button->setGeometry(pixels(control.place));
    return button;
}

QCheckBox* checkBox(const window::Control& control, QWidget* parent) {
    auto* check = new QCheckBox(text(control.caption), parent);
    check->setChecked(control.ticked);
    // Its stored width cuts the caption in most fonts; nothing stands to
    // its right inside the frame, so it grows that way to fit.
    QRect place = pixels(control.place);
    place.setWidth(std::max(place.width(), check->sizeHint().width()));
    check->setGeometry(place);
    return check;
}

bool takesFocus(const window::Control& control) {
    return control.kind == window::ControlKind::PushButton || control.kind == window::ControlKind::CheckBox;
}

}  // namespace

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QWidget* buildControl(const window::Control& control, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (control.kind) {
    case window::ControlKind::Frame: {
        auto* frame = new QGroupBox(text(control.caption), parent);
        frame->setGeometry(pixels(control.place));
        widget = frame;
        break;
    }
    case window::ControlKind::CheckBox:
        widget = checkBox(control, parent);
        break;
    case window::ControlKind::PushButton:
        widget = pushButton(control, parent);
        break;
    case window::ControlKind::Label:
        widget = label(control, parent);
        break;
    }
    widget->setObjectName(text(control.name));
    return widget;
}

std::vector<std::pair<const window::Control*, QWidget*>> buildControls(const window::Control* controls,
                                                                       std::size_t count, QWidget* window) {
    std::vector<std::pair<const window::Control*, QWidget*>> built;
    const auto container = [&](const window::Control& control) -> QWidget* {
        for (const auto& [c, widget] : built) {
            if (c->name == control.container) {
                return widget;
            }
        }
        return window;
    };
    for (std::size_t i = 0; i < count; ++i) {
        built.emplace_back(&controls[i], buildControl(controls[i], container(controls[i])));
    }

    // Labels and the frame never take the focus.
    std::vector<std::pair<int, QWidget*>> focusOrder;
    for (const auto& [c, widget] : built) {
        if (takesFocus(*c)) {
            focusOrder.emplace_back(c->tabIndex, widget);
        }
    }
    std::sort(focusOrder.begin(), focusOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < focusOrder.size(); ++i) {
        QWidget::setTabOrder(focusOrder[i - 1].second, focusOrder[i].second);
    }
    for (const auto& [c, widget] : built) {
        if (c->firstFocus) {
            widget->setFocus();
        }
    }
    return built;
}

}  // namespace ui
