// Windows statistics: processor times, memory status, volume performance counters, the interface
// table and the process table.
#define WIN32_LEAN_AND_MEAN
// Winsock's IP definitions before the helper API: netioapi.h declares the interface table
// (GetIfTable2, MIB_IF_TABLE2) only when ws2ipdef.h came first.
#include <winsock2.h>
#include <ws2ipdef.h>

#include <windows.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <winioctl.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "platform/process_win_text.h"
#include "platform/system_stats.h"

namespace korvix::platform {
namespace {

// Joins the two 32-bit halves into one count of 100-nanosecond units.
uint64_t filetime_value(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The layout of the process records that NtQuerySystemInformation(SystemProcessInformation)
// returns, as far as it is read here.
struct ProcessRecord {
    // The cast in processes reads these bytes in place, so field order and types must match the
    // system's record exactly.
    ULONG NextEntryOffset;
    ULONG NumberOfThreads;
    LARGE_INTEGER WorkingSetPrivateSize;
    ULONG HardFaultCount;
    ULONG NumberOfThreadsHighWatermark;
    ULONGLONG CycleTime;
    LARGE_INTEGER CreateTime;
    LARGE_INTEGER UserTime;
    LARGE_INTEGER KernelTime;
    UNICODE_STRING ImageName;
    LONG BasePriority;
    HANDLE UniqueProcessId;
    HANDLE InheritedFromUniqueProcessId;
    ULONG HandleCount;
    ULONG SessionId;
    ULONG_PTR UniqueProcessKey;
    SIZE_T PeakVirtualSize;
    SIZE_T VirtualSize;
    ULONG PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
};

using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);

// Holds no data of its own; each method asks the system afresh.
class WindowsSystemStats final : public SystemStats {
public:
    std::optional<CpuTimes> cpu_times() override {
        FILETIME idle, kernel, user;
        if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
        // Kernel time includes the idle time.
        const uint64_t total = filetime_value(kernel) + filetime_value(user);
        const uint64_t idle_ticks = filetime_value(idle);
        // Idle is taken out of the total to get busy time, clamped at zero, e.g. kernel 900, user
        // 300, idle 700 give busy 500 of 1200.
        return CpuTimes{total >= idle_ticks ? total - idle_ticks : 0, total};
    }

    size_t cpu_count() override {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwNumberOfProcessors;
    }

    std::optional<MemoryInfo> memory() override {
        MEMORYSTATUSEX status{};
        // GlobalMemoryStatusEx requires dwLength to be set to the structure size before the call.
        status.dwLength = sizeof(status);
        if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
        return MemoryInfo{status.ullTotalPhys, status.ullAvailPhys};
    }

    // Per drive-letter volume (never physical drives as well, which would count twice).
    std::optional<std::vector<NamedCounters>> disks() override {
        std::vector<NamedCounters> out;
        // Bit 0 stands for drive A, bit 25 for Z.
        const DWORD drives = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if (!(drives & (1u << i))) continue;
            const wchar_t letter = static_cast<wchar_t>(L'A' + i);
            const std::wstring root = std::wstring(1, letter) + L":\\";
            // Only fixed drives are kept, so removable, network and optical drives are skipped.
            if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) continue;
            const std::wstring device = L"\\\\.\\" + std::wstring(1, letter) + L":";
            HANDLE h =
                CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            DISK_PERFORMANCE perf{};
            DWORD got = 0;
            // Volumes that refuse the query are left out; the rest are named like "C:".
            if (DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &perf, sizeof(perf), &got, nullptr)) {
                out.push_back(NamedCounters{std::string(1, static_cast<char>('A' + i)) + ":",
                                            static_cast<uint64_t>(perf.BytesRead.QuadPart),
                                            static_cast<uint64_t>(perf.BytesWritten.QuadPart)});
            }
            CloseHandle(h);
        }
        // Never gives nothing; with no answering volume the list is empty.
        return out;
    }

    std::optional<std::vector<NamedCounters>> interfaces() override {
        MIB_IF_TABLE2* table = nullptr;
        if (GetIfTable2(&table) != NO_ERROR || !table) return std::nullopt;
        std::vector<NamedCounters> out;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& row = table->Table[i];
            // Filter interfaces are skipped; they sit on other interfaces and would repeat their
            // counts.
            if (row.InterfaceAndOperStatusFlags.FilterInterface) continue;
            // The friendly alias, converted from UTF-16, becomes the interface name.
            out.push_back(NamedCounters{from_wide(row.Alias), row.InOctets, row.OutOctets});
        }
        FreeMibTable(table);
        return out;
    }

    std::optional<std::vector<ProcessInfo>> processes() override {
        // The function is looked up once, on the first call.
        static const auto query = reinterpret_cast<QuerySystemInformation>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
        if (!query) return std::nullopt;
        ULONG size = 1 << 20;
        std::vector<unsigned char> buffer;
        LONG status = kInfoLengthMismatch;
        // The process list can grow between calls, so each retry asks for the larger of double the
        // size and the reported need plus 64 KiB, e.g. 1 MiB with a need of 1.3 MiB gives 2 MiB.
        // At most 8 tries are made.
        for (int tries = 0; tries < 8 && status == kInfoLengthMismatch; ++tries) {
            buffer.resize(size);
            ULONG needed = 0;
            status = query(kSystemProcessInformation, buffer.data(), size, &needed);
            size = std::max<ULONG>(size * 2, needed + 65536);
        }
        // A negative status is a failure, including a size mismatch still left after the last try.
        if (status < 0) return std::nullopt;
        std::vector<ProcessInfo> out;
        size_t offset = 0;
        for (;;) {
            // Records are walked in place, each one's NextEntryOffset giving the distance to the
            // next.
            const auto* p = reinterpret_cast<const ProcessRecord*>(buffer.data() + offset);
            const auto pid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p->UniqueProcessId));
            // The idle pseudo-process would top the list at the machine's whole capacity.
            if (pid != 0) {
                ProcessInfo info;
                // Length counts bytes, so it is halved into UTF-16 units. A null buffer gives an
                // empty name.
                info.name = from_wide(std::wstring_view(p->ImageName.Buffer ? p->ImageName.Buffer : L"",
                                                        p->ImageName.Length / sizeof(wchar_t)));
                info.pid = pid;
                // The creation time tells a process from a later one that reuses its id.
                info.start_id = static_cast<uint64_t>(p->CreateTime.QuadPart);
                // 100 ns units.
                info.cpu_time_ns = static_cast<uint64_t>(p->UserTime.QuadPart + p->KernelTime.QuadPart) * 100;
                // The working set size is already in bytes.
                info.resident = p->WorkingSetSize;
                out.push_back(std::move(info));
            }
            if (p->NextEntryOffset == 0) break;
            offset += p->NextEntryOffset;
            // The walk stops before reading a record header that would run past the buffer.
            if (offset + sizeof(ProcessRecord) > buffer.size()) break;
        }
        return out;
    }

    size_t logical_processors() override {
        // ALL_PROCESSOR_GROUPS counts processors across all groups. A zero result, such as on
        // failure, is raised to 1.
        const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        return n > 0 ? n : 1;
    }
};

}  // namespace

std::unique_ptr<SystemStats> make_system_stats() { return std::make_unique<WindowsSystemStats>(); }

}  // namespace korvix::platform
