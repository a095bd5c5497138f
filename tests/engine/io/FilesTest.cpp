// The file layer under the save game: path helpers, whole-file reads and writes, and above all that a
// crash-safe replace either lands completely or leaves the old file untouched.
#include "engine/io/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace Files = Engine::Files;
using Engine::IoError;

// Gives each test an empty directory of its own, so a listing of root_ shows exactly what the test
// and the file functions left there.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "oh-files-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so root_ can only be taken
        // from pattern after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A test that fails while its directory is read-only would otherwise leave it undeletable.
        // The error codes are dropped so that cleaning up does not throw.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
        // The data path outlives a single test, so an override that points into the deleted
        // directory must be dropped here.
        Files::SetPersistentDataPath("");
    }

    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    std::vector<std::string> Entries(const std::string& directory) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
        // Directory iteration has no fixed order, so the names are sorted to make them comparable
        // with an expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_;
};

// Expects `call` to raise IoError naming `path`, and returns the error text.
template <typename Call>
std::string ExpectIoError(Call call, const std::string& path) {
    // Only IoError is caught. An exception of another type leaves the function and fails the test
    // in the framework instead of passing for the expected error.
    try {
        call();
    } catch (const IoError& error) {
        EXPECT_EQ(error.Path(), path);
        EXPECT_FALSE(error.Reason().empty());
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        return error.what();
    }
    // Reached when the call returned normally. The failure does not end the test; the caller gets
    // an empty text, so a later search in the message fails as well.
    ADD_FAILURE() << "no IoError for " << path;
    return {};
}

TEST(FilesPaths, Combine) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // One slash is placed between the parts, without doubling one that is there. An absolute
    // second path replaces the first, and an empty part adds no slash.
    const Case cases[] = {
        {"dir", "file", "dir/file"},
        {"dir/", "file", "dir/file"},
        {"", "file", "file"},
        {"dir", "", "dir"},
        {"dir", "/abs/file", "/abs/file"},
        {"/", "file", "/file"},
        {"a/b", "c/d.bin", "a/b/c/d.bin"},
    };
    for (const Case& c : cases) EXPECT_EQ(Files::Combine(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(FilesPaths, DirectoryFileNameAndExtension) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // The extension starts at the last dot of the file name, so the dot in "dir.v2/data" does not
    // count and "archive.tar.gz" gives ".gz". A dot at the very end gives no extension, while
    // ".bin" is an extension as a whole. After a trailing slash the name is empty.
    const Case cases[] = {
        {"a/b/data.bin", "a/b", "data.bin", ".bin"},
        {"data.json", "", "data.json", ".json"},
        {"/data.JSON", "/", "data.JSON", ".JSON"},
        {"dir.v2/data", "dir.v2", "data", ""},
        {"a/archive.tar.gz", "a", "archive.tar.gz", ".gz"},
        {"a/trailing.", "a", "trailing.", ""},
        {"a/.bin", "a", ".bin", ".bin"},
        {"a/b/", "a/b", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Files::GetDirectoryName(c.path), c.directory);
        EXPECT_EQ(Files::GetFileName(c.path), c.name);
        EXPECT_EQ(Files::GetExtension(c.path), c.extension);
    }
}

TEST_F(FilesTest, PlatformDefaultIsThePreferencePathAndAnOverrideReplacesIt) {
    // SDL derives the preference path from XDG_DATA_HOME on Linux; point it into the test folder so
    // that the test leaves nothing in the real home directory.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1), 0);
    // Asking for the path is enough to have the directory created, as the check below shows. The
    // environment variable has to be set before this first question.
    const std::string platform = Files::PersistentDataPath();
    EXPECT_EQ(platform, Path("xdg") + "/OfficeHours/OfficeHours");
    EXPECT_TRUE(Files::IsDirectory(platform));

    // The override creates missing parents as well, and the trailing slash is removed, so paths
    // built from it stay uniform.
    Files::SetPersistentDataPath(Path("custom/nested/"));
    EXPECT_EQ(Files::PersistentDataPath(), Path("custom/nested"));
    EXPECT_TRUE(Files::IsDirectory(Path("custom/nested")));

    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), platform);
}

TEST_F(FilesTest, RelativeDataDirectoryIsFixedAtTheTimeItIsSet) {
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    Files::SetPersistentDataPath("./run/../data");
    // The working directory changes back before the path is read. The result must still lie under
    // root_, which shows that it was made absolute when it was set.
    fs::current_path(previous);
    // The step through "run" cancels out in the text of the path, so "./run/../data" becomes
    // "data" although no directory "run" was ever made.
    EXPECT_EQ(Files::PersistentDataPath(), fs::path(root_ + "/data").lexically_normal().string());
    EXPECT_TRUE(Files::IsDirectory(Path("data")));
}

TEST_F(FilesTest, DataDirectoryThatCannotBeCreatedIsAnError) {
    Files::WriteAllText(Path("file"), "x");
    // A regular file stands where a parent directory is needed. The error names the full path that
    // was asked for, not the file in the way.
    ExpectIoError([&] { Files::SetPersistentDataPath(Path("file/sub")); }, Path("file/sub"));
}

TEST_F(FilesTest, TextAndBytesRoundTripExactly) {
    using namespace std::string_literals;
    // The s suffix builds the string with its full length; a plain literal would end at the nul
    // byte. The text also holds a carriage return, a byte order mark and a two-byte character,
    // none of which may be converted.
    const std::string text = "line\r\nnul\0byte \xEF\xBB\xBF caf\xC3\xA9\n"s;
    Files::WriteAllText(Path("t.txt"), text);
    EXPECT_EQ(Files::ReadAllText(Path("t.txt")), text);

    // These values include a line ending, 0x1A and bytes above 0x7F, which reading or writing in a
    // text mode could alter on some platforms.
    const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 0x80};
    Files::WriteAllBytes(Path("b.bin"), bytes);
    EXPECT_EQ(Files::ReadAllBytes(Path("b.bin")), bytes);

    Files::WriteAllText(Path("empty"), "");
    EXPECT_EQ(Files::ReadAllText(Path("empty")), "");
}

TEST_F(FilesTest, LargeFileIsReadWhole) {
    // The size is 307207 bytes, not a multiple of a usual buffer size, so a loop that drops its
    // last partial block would be noticed. The single 'A' in the middle reveals blocks that are
    // repeated or out of order.
    std::string text(300 * 1024 + 7, 'z');
    text[150000] = 'A';
    Files::WriteAllText(Path("big"), text);
    EXPECT_EQ(Files::ReadAllText(Path("big")), text);
}

TEST_F(FilesTest, WriteTruncatesALongerFile) {
    Files::WriteAllText(Path("t.txt"), "a much longer old content");
    Files::WriteAllText(Path("t.txt"), "new");
    EXPECT_EQ(Files::ReadAllText(Path("t.txt")), "new");
}

TEST_F(FilesTest, ReadingWhatIsNotAFileIsAnErrorWithTheOsReason) {
    const std::string message = ExpectIoError([&] { Files::ReadAllText(Path("missing")); }, Path("missing"));
    // The message has to carry the system's own wording for a missing file, not just the path.
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    // A directory can be opened for reading on Linux, so the failure must also be noticed when it
    // only appears on reading.
    ExpectIoError([&] { Files::ReadAllBytes(root_); }, root_);
    // Writing does not create missing parent directories; that needs a separate CreateDirectory
    // call.
    ExpectIoError([&] { Files::WriteAllText(Path("no/dir/file"), "x"); }, Path("no/dir/file"));
}

TEST_F(FilesTest, ExistenceQueries) {
    Files::WriteAllText(Path("f"), "x");
    Files::CreateDirectory(Path("d"));
    EXPECT_TRUE(Files::Exists(Path("f")));
    EXPECT_TRUE(Files::IsFile(Path("f")));
    EXPECT_FALSE(Files::IsDirectory(Path("f")));
    EXPECT_TRUE(Files::Exists(Path("d")));
    EXPECT_FALSE(Files::IsFile(Path("d")));
    EXPECT_TRUE(Files::IsDirectory(Path("d")));
    EXPECT_FALSE(Files::Exists(Path("none")));
    // Looking below a regular file is an error for the system, but the query answers false and
    // does not throw.
    EXPECT_FALSE(Files::Exists(Path("f/below-a-file")));
}

TEST_F(FilesTest, CreateDirectoryMakesParentsAndAcceptsExisting) {
    Files::CreateDirectory(Path("a/b/c"));
    EXPECT_TRUE(Files::IsDirectory(Path("a/b/c")));
    Files::CreateDirectory(Path("a/b/c"));  // again: fine

    Files::WriteAllText(Path("a/file"), "keep");
    // An existing directory is accepted, but an existing file of that name is an error, and its
    // content must survive.
    ExpectIoError([&] { Files::CreateDirectory(Path("a/file")); }, Path("a/file"));
    EXPECT_EQ(Files::ReadAllText(Path("a/file")), "keep");
}

TEST_F(FilesTest, DeleteReportsWhetherSomethingWasRemoved) {
    Files::WriteAllText(Path("f"), "x");
    EXPECT_TRUE(Files::Delete(Path("f")));
    EXPECT_FALSE(Files::Exists(Path("f")));
    // A missing path is an ordinary result, reported as false, so callers need no existence check
    // before deleting.
    EXPECT_FALSE(Files::Delete(Path("f")));
}

TEST_F(FilesTest, DeleteRefusesANonEmptyDirectory) {
    Files::CreateDirectory(Path("d"));
    Files::WriteAllText(Path("d/inner"), "x");
    // Deletion is not recursive: the call fails and leaves the directory with its content as it
    // was.
    ExpectIoError([&] { Files::Delete(Path("d")); }, Path("d"));
    EXPECT_EQ(Files::ReadAllText(Path("d/inner")), "x");
}

TEST_F(FilesTest, MoveRenamesAndReplacesTheTarget) {
    Files::WriteAllText(Path("from"), "new");
    Files::WriteAllText(Path("to"), "old");
    Files::Move(Path("from"), Path("to"));
    EXPECT_FALSE(Files::Exists(Path("from")));
    EXPECT_EQ(Files::ReadAllText(Path("to")), "new");

    // The source is gone after the first move. The error's path is the source, while the text must
    // name the target too, so that both ends can be read from the message.
    const std::string message = ExpectIoError([&] { Files::Move(Path("from"), Path("x")); }, Path("from"));
    EXPECT_NE(message.find(Path("x")), std::string::npos) << message;
}

TEST_F(FilesTest, ReplaceCreatesOrReplacesWholeAndLeavesNoTemporaryFile) {
    const std::string save = Path("data.bin");
    Files::ReplaceFileAtomically(save, std::string(1000, 'o'));
    EXPECT_EQ(Files::ReadAllText(save), std::string(1000, 'o'));

    const std::vector<std::uint8_t> shorter = {1, 2, 3};
    // The same function takes text or bytes. The new content is shorter on purpose, 3 bytes after
    // 1000, so writing over the old file without cutting it would leave a tail.
    Files::ReplaceFileAtomically(save, shorter);
    EXPECT_EQ(Files::ReadAllBytes(save), shorter);  // no tail of the longer old file
    // The new content passes through a temporary file in the same directory, and this listing
    // shows that it is gone after success.
    EXPECT_EQ(Entries(root_), std::vector<std::string>{"data.bin"});
}

TEST_F(FilesTest, ReplaceKeepsThePermissionsOfTheOldFile) {
    const std::string save = Path("data.bin");
    Files::WriteAllText(save, "old");
    // The mode is set with chmod because that is not affected by the umask. The replacement is a
    // new file that takes over the name, so it has this mode only if it is copied over.
    ASSERT_EQ(::chmod(save.c_str(), 0640), 0);
    Files::ReplaceFileAtomically(save, "new");
    struct stat info {};
    ASSERT_EQ(::stat(save.c_str(), &info), 0);
    // st_mode also holds the file type, and the mask 07777 leaves just the permission and special
    // bits for the comparison.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplaceInAMissingDirectoryFailsAndCreatesNothing) {
    // The error names the target that the caller knows, not the temporary file that could not be
    // created.
    ExpectIoError([&] { Files::ReplaceFileAtomically(Path("none/data.bin"), "x"); }, Path("none/data.bin"));
    EXPECT_TRUE(Entries(root_).empty());
}

TEST_F(FilesTest, ReplaceFailingAtTheRenameRemovesTheTemporaryFile) {
    // The content is written and flushed, then the rename fails: a non-empty directory is in the way.
    Files::CreateDirectory(Path("data.bin"));
    // This file keeps the directory from being empty, and reading it back afterwards shows that
    // the failed replace did not touch what was in the way.
    Files::WriteAllText(Path("data.bin/keep"), "x");
    ExpectIoError([&] { Files::ReplaceFileAtomically(Path("data.bin"), "new"); }, Path("data.bin"));
    EXPECT_EQ(Entries(root_), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(Files::ReadAllText(Path("data.bin/keep")), "x");
}

// Simulates a full disk: writes beyond a small file-size limit fail with EFBIG (even for root), so the
// replace fails halfway through writing its temporary file.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process when a write crosses the limit. It has to be ignored
        // before the limit is lowered, so that the write returns an error instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so a process without
        // privileges can raise the soft one again afterwards.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The limit is lifted before the handler is put back, the reverse of the constructor, so
        // there is no moment in which a write could raise the signal with its default action.
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    // The limit and the signal handler apply to the whole process, so the saved values have to be
    // restored before other tests write files.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FilesTest, ReplaceFailingMidWriteKeepsTheOldFileIntact) {
    const std::string save = Path("data.bin");
    Files::WriteAllText(save, "old complete content");
    {
        // The old file was written before the limit applies. Of the 4096 new bytes only 64 fit, so
        // the temporary file is begun but cannot be completed. The block ends the limit before the
        // final checks.
        FileSizeLimit limit(64);
        const std::string message =
            ExpectIoError([&] { Files::ReplaceFileAtomically(save, std::string(4096, 'n')); }, save);
        // This is part of the system's text for EFBIG, and it shows that the replace failed
        // because of the limit and not for some other reason.
        EXPECT_NE(message.find("too large"), std::string::npos) << message;
    }
    EXPECT_EQ(Files::ReadAllText(save), "old complete content");
    // The half-written temporary file must be removed as well, not only kept away from the save.
    EXPECT_EQ(Entries(root_), std::vector<std::string>{"data.bin"});
}

TEST_F(FilesTest, ReplaceInAReadOnlyDirectoryKeepsTheOldFileIntact) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    const std::string save = Path("data.bin");
    Files::WriteAllText(save, "old");
    // Mode 0555 still allows the directory to be listed and its files to be read, but no entry can
    // be created or renamed in it, so the temporary file cannot be made.
    ASSERT_EQ(::chmod(root_.c_str(), 0555), 0);
    ExpectIoError([&] { Files::ReplaceFileAtomically(save, "new"); }, save);
    // Write access comes back before the checks, and the listing then shows that just the old file
    // is there.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    EXPECT_EQ(Files::ReadAllText(save), "old");
    EXPECT_EQ(Entries(root_), std::vector<std::string>{"data.bin"});
}

}  // namespace
