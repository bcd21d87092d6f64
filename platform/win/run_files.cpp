// The registry of a run's own files and their removal on a signal or by a later run.
//
// The registry lives in static storage and is read by a signal handler, so it holds plain
// arrays and lock-free atomics only. It is reached through the functions below alone, so that
// the copies of this code in the program and its libraries share the one that the dynamic
// linker binds first.
#include "platform/win/run_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace zolva::win {
namespace {

constexpr int kSlotCount = 64;
constexpr std::size_t kNameBytes = 4096;
constexpr std::size_t kSuffixLength = 6;

enum SlotState : int { kFree = 0, kBusy = 1, kRegistered = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    int directoryFd = AT_FDCWD;
    char name[kNameBytes] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlotCount];

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void removeRunFilesAndEnd(int signal)
{
    const int saved = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kRegistered)
            ::unlinkat(slot.directoryFd, slot.name, 0);
    }
    // The default action, once this handler returns: the program ends by the signal, as the
    // process that sent it expects.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
    errno = saved;
}

bool alphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The process id of a run file's name after its prefix, or 0 when the name is none.
pid_t ownerOf(std::string_view rest)
{
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() != dash + 1 + kSuffixLength)
        return 0;
    for (char c : rest.substr(dash + 1))
        if (!alphanumeric(c))
            return 0;
    long id = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, id);
    if (error != std::errc{} || end != rest.data() + dash || id <= 0 || id > 0x7fffffffL)
        return 0;
    return static_cast<pid_t>(id);
}

}  // namespace

int registerRunFile(int directoryFd, std::string_view name)
{
    if (name.empty() || name.size() >= kNameBytes || name.find('\0') != std::string_view::npos)
        return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire))
            continue;
        slot.directoryFd = directoryFd;
        std::memcpy(slot.name, name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.state.store(kRegistered, std::memory_order_release);
        return i;
    }
    return -1;
}

HeldRunSignals::HeldRunSignals()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldRunSignals::~HeldRunSignals()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void unregisterRunFile(int registration)
{
    if (registration >= 0 && registration < kSlotCount)
        slots[registration].state.store(kFree, std::memory_order_release);
}

void removeRunFilesOnSignals()
{
    for (int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = removeRunFilesAndEnd;
        sigemptyset(&action.sa_mask);
        // One removal at a time: the other two signals wait for the first.
        for (int other : kSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

std::string runTag()
{
    return std::to_string(::getpid()) + "-";
}

void removeAbandonedRunFiles(int directoryFd, std::string_view prefix)
{
    if (prefix.empty())
        return;
    const int listFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* directory = ::fdopendir(listFd);
    if (directory == nullptr) {
        ::close(listFd);
        return;
    }
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix))
            continue;
        const pid_t owner = ownerOf(name.substr(prefix.size()));
        // A process that exists, or one of another user (EPERM), still owns its file.
        if (owner == 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::fstatat(directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != user)
            continue;
        ::unlinkat(directoryFd, entry->d_name, 0);
    }
    ::closedir(directory);
}

}  // namespace zolva::win
