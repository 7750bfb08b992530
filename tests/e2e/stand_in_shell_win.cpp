// The shell of the Windows program's end-to-end test under Wine, where a program started on a
// pseudo-console gets no standard handles: it opens the console itself. It prints a banner
// (accented text and a row of bright magenta cells to find in a screenshot), then reads key
// events raw and logs each key press to the file KORVIX_STAND_IN_LOG names, one line each:
// "PID key vk=0x31 char=0x0031 state=0x0002" (the control-key state of the event). It echoes
// typed characters and ends, logging "PID exit", when the line "exit" is entered.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE log_file = INVALID_HANDLE_VALUE;

void log_line(const char* text) {
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%lu %s\n", GetCurrentProcessId(), text);
    DWORD written = 0;
    if (n > 0) WriteFile(log_file, line, static_cast<DWORD>(n), &written, nullptr);
}

void write(HANDLE out, const std::wstring& text) {
    DWORD written = 0;
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main() {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KORVIX_STAND_IN_LOG", path, MAX_PATH);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || length == 0 || length >= MAX_PATH) return 1;
    // Appends, so the shells of several panes share one log.
    log_file = CreateFileW(path, FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log_file == INVALID_HANDLE_VALUE) return 2;
    log_line("start");

    write(out, L"korvix stand-in shell: h\u00e9llo w\u00f6rld, \u017c\u00f3\u0142w\r\n");
    // Wine's console host turns attributes into SGR colours (bright magenta: 105); a change of the
    // foreground back to the default resets them all.
    SetConsoleTextAttribute(out, BACKGROUND_RED | BACKGROUND_BLUE | BACKGROUND_INTENSITY | FOREGROUND_RED |
                                     FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY);
    write(out, std::wstring(16, L' '));
    SetConsoleTextAttribute(out, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
    write(out, L"\r\n> ");

    SetConsoleMode(in, 0);
    std::wstring typed;
    for (;;) {
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (!ReadConsoleInputW(in, records, 16, &count)) return 3;
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            char text[64];
            std::snprintf(text, sizeof text, "key vk=0x%02x char=0x%04x state=0x%04lx", key.wVirtualKeyCode,
                          static_cast<unsigned>(key.uChar.UnicodeChar), key.dwControlKeyState);
            log_line(text);
            const wchar_t c = key.uChar.UnicodeChar;
            if (c == L'\r') {
                if (typed == L"exit") {
                    log_line("exit");
                    return 0;
                }
                typed.clear();
                write(out, L"\r\n> ");
            } else if (c >= 0x20) {
                typed += c;
                write(out, std::wstring(1, c));
            }
        }
    }
}
