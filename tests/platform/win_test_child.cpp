// The Windows platform tests' child: "child.exe RECORD [ARGS...]" writes what it was given to
// RECORD, UTF-8, one item per line: "arg:" and each argument after RECORD as the C runtime's
// parser (CommandLineToArgvW) splits the command line, "console:" and "group:" as its start
// left them, then "env:" and each variable of its environment block. Written beside RECORD first and then renamed into
// place, so a reader never sees half a record.
#include <windows.h>

#include <shellapi.h>
#include <winternl.h>

#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    std::string record;
    for (int i = 2; i < argc; ++i) record += "arg:" + utf8(argv[i]) + "\n";
    // What CreateProcessW left in the process parameters: the console handle (none, -1 for a
    // detached process, or a console) and the console flags (bit 0: Ctrl+C ignored, as in a new
    // process group). The two fields follow four ULONGs at the start of the structure.
    PROCESS_BASIC_INFORMATION info{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0)
        return 6;
    const auto* raw = reinterpret_cast<const unsigned char*>(info.PebBaseAddress->ProcessParameters);
    HANDLE console_handle;
    ULONG console_flags;
    memcpy(&console_handle, raw + 16, sizeof console_handle);
    memcpy(&console_flags, raw + 16 + sizeof(HANDLE), sizeof console_flags);
    record += std::string("console:") +
              (!console_handle                                  ? "none"
               : console_handle == reinterpret_cast<HANDLE>(-1) ? "detached"
                                                                : "yes") +
              "\n";
    record += std::string("group:") + ((console_flags & 1) ? "new" : "inherited") + "\n";
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) record += "env:" + utf8(p) + "\n";
        FreeEnvironmentStringsW(block);
    }
    const std::wstring target = argv[1];
    const std::wstring partial = target + L".partial";
    HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || written != record.size()) return 4;
    if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 5;
    LocalFree(argv);
    return 0;
}
