// A push button whose caption wraps over as many lines as its height allows,
// instead of being cut at both ends. The caption keeps its "&" access key.
#pragma once

#include <QPushButton>

namespace ui {

class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
