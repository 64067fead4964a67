// window-spy: what a tester reads from outside a running program through
// the Win32 API, as a window spy does. The program under test has no test
// mode; this reads its windows as any other program could.
//
//   window-spy list TITLE [CLASS]    the visible top-level window titled
//                                    TITLE (of that class when given): its
//                                    client area on the screen, then one
//                                    line per child window (id, class,
//                                    rectangle in the client area, state,
//                                    text)
//   window-spy wait TITLE S [CLASS]  waits up to S seconds for it to appear
//                                    (exit 1 when it does not)
//   window-spy gone TITLE S [CLASS]  waits up to S seconds for it to go
//   window-spy enabled TITLE CLASS   "enabled" or "disabled", read without a
//                                    message to the window, so also while
//                                    the program is busy
//   window-spy close TITLE CLASS     asks the window to close, as a window
//                                    manager's close button does
//   window-spy resources FILE        what the program file carries, as the
//                                    system reads it: the version strings,
//                                    each image of its icon, its manifest
//
// Texts are printed as UTF-8 with "\n" for line breaks.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    const wchar_t* title;
    const wchar_t* windowClass;  // null: any
    HWND found;
};

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string printable(const std::wstring& text) {
    std::string out;
    for (const char c : utf8(text)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// The text through WM_GETTEXT, which the system carries across processes
// for every window, controls included.
std::wstring textOf(HWND hwnd) {
    wchar_t buffer[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &copied);
    return std::wstring(buffer, copied);
}

std::wstring classOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

// A top-level window's title as the system keeps it: no message goes to
// the window, so a program busy in a long run is found too.
std::wstring titleOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(hwnd, buffer, 1024);
    return buffer;
}

BOOL CALLBACK findTopLevel(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(hwnd) && titleOf(hwnd) == search->title &&
        (search->windowClass == nullptr || classOf(hwnd) == search->windowClass)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND find(const wchar_t* title, const wchar_t* windowClass) {
    Search search{title, windowClass, nullptr};
    EnumWindows(&findTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Listing {
    HWND top;
    HWND focus;
};

BOOL CALLBACK listChild(HWND hwnd, LPARAM data) {
    const auto* listing = reinterpret_cast<const Listing*>(data);
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, listing->top, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    const std::wstring cls = classOf(hwnd);
    std::string state;
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        const LRESULT check = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
        state += check == BST_CHECKED ? " checked" : "";
    }
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        // Whether an icon shows; which one cannot be told from outside, as
        // each program gets its own handles of the system's icons.
        state += SendMessageW(hwnd, STM_GETICON, 0, 0) != 0 ? " icon=shown" : " icon=none";
    }
    state += IsWindowVisible(hwnd) ? "" : " hidden";
    state += IsWindowEnabled(hwnd) ? "" : " disabled";
    state += hwnd == listing->focus ? " focus" : "";
    std::printf("control %d %s %ld %ld %ld %ld style=0x%08lx%s text=%s\n", GetDlgCtrlID(hwnd),
                utf8(cls).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                static_cast<unsigned long>(style), state.c_str(), printable(textOf(hwnd)).c_str());
    return TRUE;
}

int list(const wchar_t* title, const wchar_t* windowClass) {
    HWND top = find(title, windowClass);
    if (top == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    RECT client;
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &thread);
    std::printf("window %s client %ld %ld %ld %ld%s%s\n", utf8(classOf(top)).c_str(), origin.x, origin.y,
                client.right, client.bottom, IsWindowEnabled(top) ? "" : " disabled",
                thread.hwndActive == top ? " active" : "");
    Listing listing{top, thread.hwndFocus};
    EnumChildWindows(top, &listChild, reinterpret_cast<LPARAM>(&listing));
    return 0;
}

int wait(const wchar_t* title, const wchar_t* windowClass, double seconds, bool present) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if ((find(title, windowClass) != nullptr) == present) {
            return 0;
        }
        if (GetTickCount64() > until) {
            return 1;
        }
        Sleep(50);
    }
}

int close(const wchar_t* title, const wchar_t* windowClass) {
    HWND top = find(title, windowClass);
    if (top == nullptr) {
        return 1;
    }
    PostMessageW(top, WM_CLOSE, 0, 0);
    return 0;
}

void printVersion(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::string data(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, data.data())) {
        std::printf("version none\n");
        return;
    }
    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductVersion", L"ProductName"}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && length > 0) {
            std::printf("version %s=%s\n", utf8(name).c_str(), utf8(value).c_str());
        }
    }
}

// The directory of an icon group: a header of three 16-bit fields, then one
// entry of 14 bytes per image.
BOOL CALLBACK printIconGroup(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
    HRSRC found = FindResourceW(module, name, type);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    if (bytes == nullptr || size < 6) {
        return TRUE;
    }
    const unsigned count = bytes[4] | (bytes[5] << 8);
    for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= size; ++i) {
        const std::uint8_t* entry = bytes + 6 + 14 * i;
        const unsigned width = entry[0] == 0 ? 256 : entry[0];
        const unsigned height = entry[1] == 0 ? 256 : entry[1];
        const unsigned bits = entry[6] | (entry[7] << 8);
        std::printf("icon %ux%u colours=%u bits=%u\n", width, height, entry[2], bits);
    }
    return TRUE;
}

int resources(const wchar_t* file) {
    printVersion(file);
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        std::printf("no resources\n");
        return 1;
    }
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14), &printIconGroup, 0);  // RT_GROUP_ICON
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (manifest != nullptr) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        std::printf("manifest %.*s\n", static_cast<int>(SizeofResource(module, manifest)), text);
    }
    FreeLibrary(module);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wcscmp(argv[1], L"list") == 0) {
        return list(argv[2], argc >= 4 ? argv[3] : nullptr);
    }
    if (argc >= 4 && (std::wcscmp(argv[1], L"wait") == 0 || std::wcscmp(argv[1], L"gone") == 0)) {
        return wait(argv[2], argc >= 5 ? argv[4] : nullptr, std::wcstod(argv[3], nullptr),
                    std::wcscmp(argv[1], L"wait") == 0);
    }
    if (argc >= 4 && std::wcscmp(argv[1], L"enabled") == 0) {
        HWND top = find(argv[2], argv[3]);
        std::printf("%s\n", top == nullptr ? "no window" : IsWindowEnabled(top) ? "enabled" : "disabled");
        return top == nullptr ? 1 : 0;
    }
    if (argc >= 4 && std::wcscmp(argv[1], L"close") == 0) {
        return close(argv[2], argv[3]);
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"resources") == 0) {
        return resources(argv[2]);
    }
    std::fprintf(stderr, "usage: window-spy list TITLE [CLASS] | wait|gone TITLE SECONDS [CLASS] | "
                         "enabled|close TITLE CLASS | resources FILE\n");
    return 2;
}
