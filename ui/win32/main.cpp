// Start and end of the desktop program on Windows: one window thread, its
// message loop, and the two windows over the model.
#include "form.h"

#include <commctrl.h>

#include "main_window.h"
#include "win32_dialogs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    platform::Win32Dialogs dialogs;
    ui::win32::MainWindow form1(dialogs);
    if (!form1.create(showCommand)) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form1.preTranslate(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
