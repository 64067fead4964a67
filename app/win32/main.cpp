// Start and end of the desktop program on Windows: one window thread, its
// message loop, and the two windows over the window's commands.
#include "form.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "io/processor_count.h"
#include "kernels/kernel.h"
#include "main_window.h"
#include "win32_dialogs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // What every run of this program converts with, read once: the kernel
    // DETAGGER_KERNEL names (a name that cannot run is said on standard
    // error) and the processors this process may use.
    const detagger::KernelChoice kernel = detagger::chooseKernel(std::getenv(detagger::kKernelVariable));
    if (!kernel.message.empty()) {
        std::fprintf(stderr, "detagger: %s\n", kernel.message.c_str());
    }
    platform::Win32Dialogs dialogs;
    ui::win32::MainWindow form1(dialogs, kernel.kernel, detagger::usableProcessorCount());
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
