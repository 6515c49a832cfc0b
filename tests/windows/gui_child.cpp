// A GUI program for the launch tests: it creates its message queue and waits
// for messages, idle for input, until it is ended. It never listens.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MSG m;
    ::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    while (::GetMessageA(&m, nullptr, 0, 0) > 0) ::DispatchMessageA(&m);
    return 0;
}
