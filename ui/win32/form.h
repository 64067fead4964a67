// What both Win32 windows share: pixels from twips at the screen's dots per
// inch (twips × DPI / 1440, so 96 DPI gives the designed pixels), the
// system's dialog font, placing a client area on the screen and into view,
// and creating one control from its description.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "window_description.h"

namespace ui::win32 {

inline constexpr int kTwipsPerInch = 1440;

// The dots per inch of the screen the program was started on.
int screenDpi();

int pixels(int twips, int dpi);
RECT pixelRect(window::Twips place, int dpi);

// The message font of the non-client metrics: the font the system's own
// dialogs use. The caller deletes it.
HFONT createDialogFont();
HFONT createFont(const window::Font& font, int dpi);

std::wstring wide(std::string_view utf8);
std::string utf8(const std::wstring& text);
std::wstring windowText(HWND window);

// The frame of a window with `style` whose client area lies at `client`
// (screen pixels), moved just enough to lie inside the work area of the
// nearest monitor; to its top-left corner when it is larger.
RECT placedFrame(RECT client, DWORD style, DWORD exStyle);

// The shift that brings `frame` inside `area`.
POINT shiftIntoView(const RECT& frame, const RECT& area);

// Creates `control` in `parent` with the id given, the style the kind asks
// for and `extraStyle`, at its place (offset by its container's place when
// it has one), in `font`.
HWND createControl(HWND parent, const window::Control& control, int id, DWORD extraStyle, int dpi, HFONT font,
                   const window::Control* container);

// As a dialog manager keeps it: the push button `focused` of `window` is
// its default button, drawn with the default border and pressed by Enter;
// no other is. With the focus on another control, none is.
void markDefaultButton(HWND window, HWND focused);
// The id of `window`'s push button that has the focus, for DM_GETDEFID:
// DC_HASDEFID with it, 0 when the focus is on no push button.
LRESULT defaultButtonId(HWND window);

// A path label drawn by its owner: the text whole or shortened in its
// middle (the file name kept), kPathTextInset inside the border.
void drawPathLabel(const DRAWITEMSTRUCT& item, int dpi);

// The width `text` takes in `font` on `window`.
int textWidth(HWND window, HFONT font, const std::wstring& text);

}  // namespace ui::win32
