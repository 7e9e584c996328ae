// The real binary replacing a user's file: afterwards it must be the same
// file, with its owner, group, permissions, ACL, extended attributes and
// every name it had, only with the new satellites in it. Names that the
// system follows (symbolic links) or limits (255 characters) must work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

constexpr const char* kEarlier = "EARLIER FILE\r\n";
constexpr uid_t kNobody = 65534;

struct stat StatusOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::stat(name.c_str(), &info), 0) << name;
  return info;
}

std::string Acl(const std::string& name) {
  return CommandOutput("getfacl -c " + Quoted(name) + " 2>&1");
}

class FileIdentityTest : public ::testing::Test {
 protected:
  FileIdentityTest() {
    CopyExampleFiles();
    EXPECT_EQ(RunWithoutTerminal("nasa.txt reference.new KEPC.DAT", "\run"), 0);
    updated_ = ReadFile("reference.new");
  }
  int RunWithoutTerminal(const std::string& arguments, const std::string& keys,
                         const std::string& as_user = "") {
    return solvarra::testing::RunWithoutTerminal(dir_.path(), arguments, keys, as_user);
  }
  // An update of `output` from the example files, by `as_user`.
  void ExpectUpdated(const std::string& output, const std::string& as_user = "") {
    EXPECT_EQ(RunWithoutTerminal("nasa.txt " + Quoted(output) + " KEPC.DAT", "\run", as_user), 0)
        << ReadFile("errors.txt");
    EXPECT_EQ(ReadFile(output), updated_);
    EXPECT_TRUE(TemporaryFiles(dir_.path(), ".").empty());
  }

  TempDir dir_;
  std::string updated_;
};

TEST_F(FileIdentityTest, TheReplacedFileKeepsItsAclAndExtendedAttributes) {
  WriteFile("KEPC.NEW", kEarlier);
  ::chmod("KEPC.NEW", 0640);
  if (std::system("setfacl -m u:1000:rw,g::r KEPC.NEW 2>/dev/null") != 0 ||
      ::setxattr("KEPC.NEW", "user.station", "G4ABC", 5, 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes on this file system";
  }
  // More names than the first read of the list takes.
  std::vector<std::string> passes;
  for (int i = 0; i < 80; ++i) passes.push_back("user.pass-" + std::to_string(1000 + i));
  for (const std::string& name : passes) {
    ASSERT_EQ(::setxattr("KEPC.NEW", name.c_str(), name.data(), name.size(), 0), 0) << name;
  }
  std::string acl = Acl("KEPC.NEW");
  mode_t mode = StatusOf("KEPC.NEW").st_mode;
  ExpectUpdated("KEPC.NEW");
  EXPECT_EQ(Acl("KEPC.NEW"), acl);
  EXPECT_EQ(StatusOf("KEPC.NEW").st_mode, mode) << std::oct << mode;  // the group gained nothing
  char value[16] = {};
  EXPECT_EQ(::getxattr("KEPC.NEW", "user.station", value, sizeof value), 5);
  EXPECT_STREQ(value, "G4ABC");
  for (const std::string& name : passes) {
    EXPECT_EQ(::getxattr("KEPC.NEW", name.c_str(), value, sizeof value),
              static_cast<ssize_t>(name.size()))
        << name;
  }
}

// A new file in a directory with a default ACL inherits it; the file it
// replaces had none, so neither has the replacement.
TEST_F(FileIdentityTest, AnAclTheDirectoryHandsDownIsNotAddedToTheFile) {
  ::mkdir("shared", 0755);
  WriteFile("shared/KEPC.NEW", kEarlier);
  ::chmod("shared/KEPC.NEW", 0600);
  if (std::system("setfacl -d -m u:1000:rwx shared 2>/dev/null") != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  std::string acl = Acl("shared/KEPC.NEW");
  ExpectUpdated("shared/KEPC.NEW");
  EXPECT_EQ(Acl("shared/KEPC.NEW"), acl);
  EXPECT_EQ(StatusOf("shared/KEPC.NEW").st_mode & 07777, 0600u);
}

TEST_F(FileIdentityTest, TheReplacedFileKeepsItsOwnerAndGroup) {
  struct Case {
    uid_t owner;
    gid_t group;
  };
  // The run is root's: the second file differs from what it makes in its
  // group alone.
  for (const Case& c : {Case{1234, 4321}, Case{0, 4321}}) {
    SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group));
    WriteFile("KEPC.NEW", kEarlier);
    ASSERT_EQ(::chown("KEPC.NEW", c.owner, c.group), 0);
    ::chmod("KEPC.NEW", 0640);
    ExpectUpdated("KEPC.NEW");
    struct stat after = StatusOf("KEPC.NEW");
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
  }
}

// A value longer than the first read of it takes still goes to the new file.
TEST_F(FileIdentityTest, ALongAttributeValueIsCopiedToTheNewFile) {
  WriteFile("KEPC.NEW", kEarlier);
  std::string value(3000, 'v');
  for (std::size_t i = 0; i < value.size(); i += 7) value[i] = static_cast<char>('a' + i % 26);
  if (::setxattr("KEPC.NEW", "user.notes", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  ino_t inode = StatusOf("KEPC.NEW").st_ino;
  ExpectUpdated("KEPC.NEW");
  EXPECT_NE(StatusOf("KEPC.NEW").st_ino, inode);  // a new file, not the old one written over
  std::string copied(4096, '\0');
  ssize_t size = ::getxattr("KEPC.NEW", "user.notes", copied.data(), copied.size());
  ASSERT_GE(size, 0);
  copied.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(copied, value);
}

// A single-file bind mount, as a container's `-v file:file` gives: the file
// is a mount point that no rename may replace, so it is written over in
// place; mounted read-only, it cannot be written at all, which the run says
// before any question.
TEST_F(FileIdentityTest, ASingleFileBindMountIsWrittenInPlaceOrReportedReadOnly) {
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespaces here";
  ::mkdir("mounted", 0755);
  WriteFile("mounted/KEPC.NEW", kEarlier);
  WriteFile("source.new", kEarlier);
  std::string bind = "mount --bind source.new mounted/KEPC.NEW";
  auto run = [&](const std::string& mount) {
    std::string script =
        mount + " && cd " + Quoted(dir_.path()) + " && " + Quoted(kBinary) +
        " -u nasa.txt mounted/KEPC.NEW < /dev/null > screen.txt 2> errors.txt; echo $?";
    return std::stoi(
        CommandOutput("cd " + Quoted(dir_.path()) + " && unshare -m sh -c " + Quoted(script)));
  };
  EXPECT_EQ(run(bind), 0) << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("source.new"), updated_);
  EXPECT_TRUE(TemporaryFiles(dir_.path() + "/mounted", ".").empty());
  WriteFile("source.new", kEarlier);
  EXPECT_EQ(run(bind + " && mount -o remount,bind,ro mounted/KEPC.NEW"), 30);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 030 at create mounted/KEPC.NEW: Read-only file system.\n");
  EXPECT_EQ(ReadFile("source.new"), kEarlier);
}

// A shared file of root's, writable by all, updated by another user: a new
// file would be that user's, so the file is written over in place. In a
// sticky directory only the file's owner may replace it, so there too.
TEST_F(FileIdentityTest, AnotherUsersWritableFileStaysTheirs) {
  ::chmod(dir_.path().c_str(), 0755);
  for (mode_t directory_mode : {mode_t{0777}, mode_t{01777}}) {
    SCOPED_TRACE(directory_mode);
    ::mkdir("common", 0755);
    ASSERT_EQ(::chmod("common", directory_mode), 0);
    WriteFile("common/KEPC.NEW", kEarlier);
    ASSERT_EQ(::chmod("common/KEPC.NEW", 0666), 0);
    ino_t inode = StatusOf("common/KEPC.NEW").st_ino;
    ::chmod("KEPC.DAT", 0644);
    ExpectUpdated("common/KEPC.NEW", kAsNobody);
    struct stat after = StatusOf("common/KEPC.NEW");
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    std::system("rm -rf common");
  }
}

TEST_F(FileIdentityTest, AFileWithASecondNameKeepsBothNames) {
  WriteFile("KEPC.NEW", kEarlier);
  ASSERT_EQ(::link("KEPC.NEW", "backup.new"), 0);
  ExpectUpdated("KEPC.NEW");
  EXPECT_EQ(ReadFile("backup.new"), updated_);
  EXPECT_EQ(StatusOf("KEPC.NEW").st_nlink, 2u);
}

TEST_F(FileIdentityTest, TheLongestNameTheSystemTakesIsWritten) {
  std::string longest(255, 'k');
  ExpectUpdated(longest);
  WriteFile(longest, kEarlier);
  ExpectUpdated(longest);  // replaced, through a temporary name that fits
}

TEST_F(FileIdentityTest, ADanglingSymbolicLinkCreatesItsTarget) {
  ::mkdir("real", 0755);
  ASSERT_EQ(::symlink("real/KEPC.NEW", "KEPC.NEW"), 0);
  ASSERT_EQ(::symlink("../KEPC.NEW", "real/chained.new"), 0);  // a link to that link
  ExpectUpdated("real/chained.new");
  struct stat link;
  ASSERT_EQ(::lstat("KEPC.NEW", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(::lstat("real/chained.new", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadFile("real/KEPC.NEW"), updated_);
}

TEST_F(FileIdentityTest, ALoopOfSymbolicLinksIsAnIoErrorBeforeAnyQuestion) {
  ASSERT_EQ(::symlink("loop.b", "loop.a"), 0);
  ASSERT_EQ(::symlink("loop.a", "loop.b"), 0);
  EXPECT_EQ(RunWithoutTerminal("nasa.txt loop.a KEPC.DAT", "\run"), 40);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 040 at create loop.a: Too many levels of symbolic links.\n");
  EXPECT_EQ(ReadFile("screen.txt").find("Enter QTH file name"), std::string::npos);
  struct stat link;
  ASSERT_EQ(::lstat("loop.a", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

}  // namespace
}  // namespace solvarra::testing
