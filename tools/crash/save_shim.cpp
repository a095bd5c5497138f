// save_shim: an LD_PRELOAD library that makes the file system misbehave under one directory, for the
// crash harness and the failing-disk tests. It watches the calls that change files below
// OH_SHIM_DIR (open for writing, write, fsync, fdatasync, close, rename, link, unlink, mkdir) and:
//   OH_SHIM_KILL_AT=N       kills the process with SIGKILL at the N-th such call,
//   OH_SHIM_KILL_WHEN=after    after the call has done its work (default: before it starts);
//   OH_SHIM_FAIL=ENOSPC     makes writes fail as on a full disk (EDQUOT, EIO alike); EROFS makes every
//                           change fail as on a read-only file system;
//   OH_SHIM_TRACE=FILE      appends "N call path" for every such call.
// Nothing outside OH_SHIM_DIR is touched. Linux and glibc only.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Filled once from the environment and constant afterwards. A zero dirLength means no path is
// watched, a zero killAt that no call is fatal, a zero fail that no error is injected; otherwise
// fail holds the errno value to report.
struct Settings {
    const char* dir = nullptr;
    std::size_t dirLength = 0;
    long killAt = 0;
    bool killAfter = false;
    int fail = 0;
    const char* trace = nullptr;
};

// The function-local static is built at the first intercepted call, however early in the process
// that comes, and its initialization is thread-safe. Later changes to the variables' values are
// not a way to reconfigure a running process.
const Settings& Config() {
    static const Settings settings = [] {
        Settings s;
        s.dir = std::getenv("OH_SHIM_DIR");
        if (s.dir && *s.dir) s.dirLength = std::strlen(s.dir);
        // Text that is not a number gives 0, which never matches, because the first call is number
        // 1.
        if (const char* at = std::getenv("OH_SHIM_KILL_AT")) s.killAt = std::atol(at);
        if (const char* when = std::getenv("OH_SHIM_KILL_WHEN"))
            s.killAfter = std::strcmp(when, "after") == 0;
        // An unknown name leaves fail at 0, so calls go through normally.
        if (const char* fail = std::getenv("OH_SHIM_FAIL")) {
            if (!std::strcmp(fail, "ENOSPC")) s.fail = ENOSPC;
            if (!std::strcmp(fail, "EDQUOT")) s.fail = EDQUOT;
            if (!std::strcmp(fail, "EIO")) s.fail = EIO;
            if (!std::strcmp(fail, "EROFS")) s.fail = EROFS;
        }
        s.trace = std::getenv("OH_SHIM_TRACE");
        return s;
    }();
    return settings;
}

constexpr int kMaxFd = 65536;
// Remembers which descriptors came from a watched path, since write, fsync and close receive only
// a number. Static storage starts it all false; descriptors of kMaxFd and above are passed through
// uncounted.
std::atomic<bool> watchedFd[kMaxFd];
std::atomic<long> calls{0};

// Compares text only, so OH_SHIM_DIR must be spelled as the program spells its paths and without a
// trailing slash. The character after the prefix keeps siblings out: with /tmp/save, /tmp/save/a
// has '/' at index 9 and matches, while /tmp/saves/a has 's' there and does not.
bool Watched(const char* path) {
    const Settings& s = Config();
    return s.dirLength && path && std::strncmp(path, s.dir, s.dirLength) == 0 &&
           (path[s.dirLength] == '/' || path[s.dirLength] == '\0');
}
bool WatchedFd(int fd) {
    return fd >= 0 && fd < kMaxFd && watchedFd[fd].load();
}

// RTLD_NEXT finds the definition that follows this library in the search order; an ordinary lookup
// by name could return the wrapper itself and recurse.
template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Trace(long n, const char* call, const char* path) {
    const Settings& s = Config();
    if (!s.trace) return;
    // The real functions are called directly, so tracing adds nothing to the count even when the
    // trace file lies in the watched directory.
    static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    int fd = realOpen(s.trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // realOpen bypasses Opened, so a mark left on this number must be cleared here, or the close
    // below would count as a watched call and trace again.
    if (fd < kMaxFd) watchedFd[fd] = false;
    char line[4200];
    int length = std::snprintf(line, sizeof line, "%ld %s %s\n", n, call, path ? path : "");
    // snprintf returns the length the full text would have had, so a cut line is limited to what
    // the buffer holds: 5000 becomes 4199.
    if (length > 0) realWrite(fd, line, static_cast<size_t>(std::min<int>(length, sizeof line - 1)));
    ::close(fd);
}

// Counts one watched call; kills before it when that is its turn. Returns the call's number.
long Enter(const char* call, const char* path) {
    // The atomic increment gives each call its own number, even across threads. For open, write,
    // fsync, close, rename the numbers are 1 to 5, so killing before 5 leaves the written file
    // under its old name.
    const long n = ++calls;
    // Traced before the possible kill, so the last line of the trace names the fatal call.
    Trace(n, call, path);
    const Settings& s = Config();
    if (s.killAt == n && !s.killAfter) ::kill(::getpid(), SIGKILL);
    return n;
}
// Takes the number from Enter instead of reading the counter, which another thread may have moved
// on during the real call.
void Leave(long n) {
    const Settings& s = Config();
    if (s.killAt == n && s.killAfter) ::kill(::getpid(), SIGKILL);
}

// O_RDONLY is zero, so the access mode has to be masked out and compared. A read-only open with
// O_CREAT or O_TRUNC still counts, as it can change the directory or the file.
bool Writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
}

// Stores false as well as true, because the kernel reuses numbers and an old mark must not pass to
// an unrelated file.
int Opened(int fd, const char* path) {
    if (fd >= 0 && fd < kMaxFd) watchedFd[fd] = Watched(path);
    return fd;
}

template <class Real>
int OpenWith(Real real, const char* path, int flags, mode_t mode) {
    if (Watched(path) && Writes(flags)) {
        // Refused before Enter, so a failed open takes no number and leaves no trace line. Plain
        // reads skip this branch and keep working.
        if (Config().fail == EROFS) {
            errno = EROFS;
            return -1;
        }
        const long n = Enter("open", path);
        int fd = real(path, flags, mode);
        Leave(n);
        return Opened(fd, path);
    }
    int fd = real(path, flags, mode);
    // A directory opened for fsync is watched too.
    return Opened(fd, path);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static auto real = Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenWith([](const char* p, int f, mode_t m) { return real(p, f, m); }, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    static auto real = Next<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenWith([](const char* p, int f, mode_t m) { return real(p, f, m); }, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenWith([dirfd](const char* p, int f, mode_t m) { return real(dirfd, p, f, m); }, path, flags,
                    mode);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    // Sockets, pipes, the terminal and files elsewhere leave here untouched.
    if (!WatchedFd(fd)) return real(fd, buffer, count);
    const int fail = Config().fail;
    // Every fail setting stops writes, EROFS included; none of the bytes reach the file and the
    // call is not counted.
    if (fail) {
        errno = fail;
        return -1;
    }
    const long n = Enter("write", nullptr);
    ssize_t result = real(fd, buffer, count);
    Leave(n);
    return result;
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    if (!WatchedFd(fd)) return real(fd);
    const long n = Enter("fsync", nullptr);
    int result = real(fd);
    Leave(n);
    return result;
}

int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    if (!WatchedFd(fd)) return real(fd);
    const long n = Enter("fdatasync", nullptr);
    int result = real(fd);
    Leave(n);
    return result;
}

int close(int fd) {
    static auto real = Next<int (*)(int)>("close");
    if (!WatchedFd(fd)) return real(fd);
    // Cleared before the real close: once that returns, another thread's open may receive the same
    // number, and clearing later would wipe its new mark.
    watchedFd[fd] = false;
    const long n = Enter("close", nullptr);
    int result = real(fd);
    Leave(n);
    return result;
}

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    // Either end inside the directory is enough, since a move in or out changes it too. The trace
    // shows the target.
    if (!Watched(from) && !Watched(to)) return real(from, to);
    if (Config().fail == EROFS) {
        errno = EROFS;
        return -1;
    }
    const long n = Enter("rename", to);
    int result = real(from, to);
    Leave(n);
    return result;
}

int link(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("link");
    // Only the new name matters, as link adds an entry there and leaves the source's directory
    // alone.
    if (!Watched(to)) return real(from, to);
    if (Config().fail == EROFS) {
        errno = EROFS;
        return -1;
    }
    const long n = Enter("link", to);
    int result = real(from, to);
    Leave(n);
    return result;
}

int unlink(const char* path) {
    static auto real = Next<int (*)(const char*)>("unlink");
    if (!Watched(path)) return real(path);
    if (Config().fail == EROFS) {
        errno = EROFS;
        return -1;
    }
    const long n = Enter("unlink", path);
    int result = real(path);
    Leave(n);
    return result;
}

// Has its own wrapper and appears in the trace as "remove", so a deletion is counted whichever of
// the two functions the program uses.
int remove(const char* path) {
    static auto real = Next<int (*)(const char*)>("remove");
    if (!Watched(path)) return real(path);
    if (Config().fail == EROFS) {
        errno = EROFS;
        return -1;
    }
    const long n = Enter("remove", path);
    int result = real(path);
    Leave(n);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    static auto real = Next<int (*)(const char*, mode_t)>("mkdir");
    // Watched also accepts the directory itself, so creating OH_SHIM_DIR is a counted call, while
    // creating its parents is not.
    if (!Watched(path)) return real(path, mode);
    if (Config().fail == EROFS) {
        errno = EROFS;
        return -1;
    }
    const long n = Enter("mkdir", path);
    int result = real(path, mode);
    Leave(n);
    return result;
}

}  // extern "C"
