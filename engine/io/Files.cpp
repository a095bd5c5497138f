/*
 * Wraps POSIX calls and std::filesystem so that failed operations surface as IoError, while plain
 * queries answer false or nothing. Whole-file reads share one template and plain writes one
 * function, with each descriptor owned by an object that closes it on an early exit. The atomic
 * replace fills a sibling temporary, then flushes, closes and renames it, in that order; the sweep
 * for stale temporaries depends on the name pattern the replace gives them. The data directory
 * lives in one mutex-guarded state, where an override goes before the cached platform path.
 */
#include "engine/io/Files.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace Engine::Files {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
    return std::system_category().message(error);
}

[[noreturn]] void ThrowErrno(const std::string& operation, const std::string& path, int error) {
    throw IoError(operation, path, ErrnoText(error), error);
}

// Keeps a lone "/" as it is, since stripping it would turn the root into an empty path: "/data//"
// becomes "/data", "/" stays "/".
std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct PersistentState {
    std::mutex mutex;
    std::optional<std::string> overridePath;
    std::optional<std::string> platformPath;
};

PersistentState& PathState() {
    static PersistentState state;
    return state;
}

// Owns a POSIX descriptor so every early exit closes it.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now so that a failing close (a late write error on some file systems) is reported.
    int Close() {
        int result = ::close(fd_);
        // Cleared even when the close failed, so the destructor does not close the same number a
        // second time, by when it might belong to another file.
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// write may accept fewer bytes than asked, so the loop advances by what was taken: of 10 bytes, 4
// taken first leave 6 for the next call. A signal that arrives before anything was written (EINTR)
// repeats the call. An empty span writes nothing.
void WriteFully(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("write", path, errno);
        }
        done += static_cast<std::size_t>(written);
    }
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <typename Container>
Container ReadWhole(std::string_view path) {
    const std::string p(path);
    Descriptor file(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) ThrowErrno("read", p, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) ThrowErrno("read", p, errno);
    // Opening a directory read-only succeeds and only the later read would fail, so the check here
    // gives a clearer message.
    if (S_ISDIR(info.st_mode)) throw IoError("read", p, "it is a directory, not a file", EISDIR);

    Container content;
    if (S_ISREG(info.st_mode) && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    // The size is only a hint: the file may change between fstat and read, so read until end of file.
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("read", p, errno);
        }
        if (got == 0) break;
        content.insert(content.end(), buffer, buffer + got);
    }
    return content;
}

void WriteWhole(std::string_view path, std::span<const std::uint8_t> bytes) {
    const std::string p(path);
    // O_TRUNC empties the file before the first byte is written, so a failure after this line has
    // already lost the old content. The process's umask narrows the mode 0666.
    Descriptor file(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0) ThrowErrno("write", p, errno);
    WriteFully(file.Get(), bytes, p);
    if (file.Close() != 0) ThrowErrno("write", p, errno);
}

}  // namespace

std::string PersistentDataPath() {
    PersistentState& state = PathState();
    std::lock_guard lock(state.mutex);
    if (state.overridePath) return *state.overridePath;
    if (!state.platformPath) {
        char* pref = SDL_GetPrefPath("OfficeHours", "OfficeHours");
        if (pref == nullptr) {
            throw IoError("find the persistent data directory", "OfficeHours/OfficeHours", SDL_GetError());
        }
        std::string path = StripTrailingSeparators(pref);
        SDL_free(pref);
        state.platformPath = std::move(path);
    }
    return *state.platformPath;
}

std::string BasePath() {
    static const std::string path = [] {
        char* base = SDL_GetBasePath();
        if (base == nullptr) return std::string();
        std::string result = StripTrailingSeparators(base);
        SDL_free(base);
        return result;
    }();
    return path;
}

void SetPersistentDataPath(std::string_view directory) {
    PersistentState& state = PathState();
    if (directory.empty()) {
        std::lock_guard lock(state.mutex);
        state.overridePath.reset();
        return;
    }
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(std::string(directory)), error);
    if (error) throw IoError("use as data directory", std::string(directory), error.message());
    // Normalising resolves "." and ".." by text alone, without looking at symbolic links:
    // "/home/x/../save/" ends up as "/home/save".
    std::string path = StripTrailingSeparators(absolute.lexically_normal().string());
    // The directory is created before the shared state is touched, so a failure throws and leaves
    // the previous override in force. The lock covers only the assignment.
    CreateDirectory(path);
    std::lock_guard lock(state.mutex);
    state.overridePath = std::move(path);
}

std::string Combine(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    if (b.front() == '/') return std::string(b);
    std::string joined(a);
    if (joined.back() != '/') joined += '/';
    joined += b;
    return joined;
}

std::string GetDirectoryName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string GetFileName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetExtension(std::string_view path) {
    std::string name = GetFileName(path);
    // A name whose only dot comes first is all extension here: ".config" yields ".config", where
    // std::filesystem would report none.
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

// The error_code overload does not throw for file system errors, and the code is ignored, so a
// path that cannot be examined, say for lack of permission, reads as absent. The two queries below
// work the same way.
bool Exists(std::string_view path) {
    std::error_code error;
    return fs::exists(fs::path(std::string(path)), error);
}

bool IsFile(std::string_view path) {
    std::error_code error;
    return fs::is_regular_file(fs::path(std::string(path)), error);
}

bool IsDirectory(std::string_view path) {
    std::error_code error;
    return fs::is_directory(fs::path(std::string(path)), error);
}

void CreateDirectory(std::string_view path) {
    const std::string p(path);
    if (p.empty()) throw IoError("create directory", p, "the path is empty");
    std::error_code error;
    fs::create_directories(fs::path(p), error);
    if (error) throw IoError("create directory", p, error.message(), error.value());
    if (!IsDirectory(p))
        throw IoError("create directory", p, "something that is not a directory is in the way", ENOTDIR);
}

bool Delete(std::string_view path) {
    const std::string p(path);
    std::error_code error;
    bool removed = fs::remove(fs::path(p), error);
    if (error) throw IoError("delete", p, error.message(), error.value());
    return removed;
}

void Move(std::string_view from, std::string_view to) {
    const std::string source(from);
    const std::string target(to);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        // Saved first, because building the message strings may change errno.
        const int code = errno;
        throw IoError("move", source, ErrnoText(code) + " (target '" + target + "')", code);
    }
}

std::string ReadAllText(std::string_view path) {
    return ReadWhole<std::string>(path);
}

std::vector<std::uint8_t> ReadAllBytes(std::string_view path) {
    return ReadWhole<std::vector<std::uint8_t>>(path);
}

void WriteAllText(std::string_view path, std::string_view text) {
    WriteWhole(path, AsBytes(text));
}

void WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes) {
    WriteWhole(path, bytes);
}

void ReplaceFileAtomically(std::string_view path, std::span<const std::uint8_t> bytes) {
    const std::string target(path);
    const std::string name = GetFileName(target);
    // Refuses paths whose last part cannot be a file to replace: "saves/" gives an empty name, and
    // "." and ".." are directories.
    if (name.empty() || name == "." || name == "..")
        throw IoError("replace", target, "the path names no file");
    std::string directory = GetDirectoryName(target);
    if (directory.empty()) directory = ".";

    struct stat old {};
    const bool hadOldFile = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // The temporary file must live in the target's directory: rename is atomic only within one file
    // system. A unique name per process and call keeps two running copies of the game from sharing one.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    // O_EXCL makes open fail with EEXIST rather than reuse a file left by an earlier process with
    // the same id, and the next attempt takes the next counter value. For the name "save", process
    // 42 and counter 0, the temporary is ".save.tmp-42-0". Any other error ends the search at
    // once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = Combine(
            directory, "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) ThrowErrno("create a temporary file to replace", target, errno);
    }
    if (fd < 0) throw IoError("create a temporary file to replace", target, "every temporary name is taken");

    Descriptor file(fd);
    bool renamed = false;
    // Declared after the descriptor, so on an early exit it runs first and may unlink a file that
    // is still open, which POSIX allows. It refers to the flag instead of copying it, to see the
    // value at scope end.
    struct RemoveUnlessRenamed {
        const std::string& path;
        const bool& renamed;
        ~RemoveUnlessRenamed() {
            if (!renamed) ::unlink(path.c_str());
        }
    } cleanup{temporary, renamed};

    // The mask 07777 keeps the permission, set-id and sticky bits and drops the file type. The
    // mode given to open would not do, as the umask cuts it.
    if (hadOldFile && ::fchmod(file.Get(), old.st_mode & 07777) != 0) ThrowErrno("replace", target, errno);
    WriteFully(file.Get(), bytes, target);
    // Without this flush the rename could reach the disk before the data, and a power loss would leave
    // an empty or partial file under the target's name.
    if (::fsync(file.Get()) != 0) ThrowErrno("flush", target, errno);
    if (file.Close() != 0) ThrowErrno("write", target, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) ThrowErrno("replace", target, errno);
    // Set only once the rename has succeeded; set any earlier, a failed rename would leave the
    // temporary behind.
    renamed = true;

    // Flushing the directory makes the rename itself durable. Some file systems cannot flush a
    // directory; the replace stays consistent without it (a crash then shows the old file), so only a
    // real I/O error is reported.
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0 && ::fsync(dir.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        ThrowErrno("flush the directory of", target, errno);
    }
}

std::optional<FileStamp> StampOf(std::string_view path) {
    struct stat info {};
    if (::stat(std::string(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

void KeepCopy(std::string_view path, std::string_view copyPath) {
    const std::string source(path);
    const std::string target(copyPath);
    if (::link(source.c_str(), target.c_str()) == 0) return;
    const int code = errno;
    // Only this error is final. Other link failures fall through to the copy, which raises its own
    // error if the source cannot be read.
    if (code == EEXIST) throw IoError("keep a copy of", source, "'" + target + "' already exists", code);
    // File systems without hard links (FAT on a memory card) get a real copy.
    ReplaceFileAtomically(target, ReadAllBytes(source));
}

int RemoveStaleTemporaries(std::string_view path) {
    const std::string target(path);
    std::string directory = GetDirectoryName(target);
    if (directory.empty()) directory = ".";
    const std::string prefix = "." + GetFileName(target) + ".tmp-";
    int removed = 0;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error) return 0;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // ".<name>.tmp-<pid>-<counter>": a temporary of a process that still runs may be in use.
        const std::string rest = name.substr(prefix.size());
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        // Skips names whose pid part is missing, not positive or not followed by '-': "42-0" gives
        // 42, "x-0" is left alone. Zero and negative numbers must not reach kill, where they
        // address process groups.
        if (end == rest.c_str() || *end != '-' || pid <= 0) continue;
        // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
        // does, but under another user. This process's own id counts as not running, so leftovers
        // of an earlier process with the same id go too. The sweep must therefore not run during a
        // replace of the same path.
        const bool running = pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (running) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

void ReplaceFileAtomically(std::string_view path, std::string_view text) {
    ReplaceFileAtomically(path, AsBytes(text));
}

}  // namespace Engine::Files
