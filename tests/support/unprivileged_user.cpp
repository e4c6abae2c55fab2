/*
 * Runs a test body directly when the process is not root, and otherwise in a forked child that has
 * dropped to an unprivileged user. The folder changes owner before the fork, while the process
 * still has the right to do so. Since the child has its own memory, only its exit status brings
 * the outcome back: 0 for success, 1 for test failures, 2 when the change of user failed.
 * Variables that the body sets are not seen by the caller in that case.
 */
#include "tests/support/unprivileged_user.h"

#include <cstdio>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsu::testing {
namespace {

// Debian's nobody and nogroup; the numbers stand in where the names are missing.
uid_t unprivileged_uid() {
    passwd const* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

gid_t unprivileged_gid() {
    group const* entry = ::getgrnam("nogroup");
    return entry != nullptr ? entry->gr_gid : 65534;
}

void hand_over(std::filesystem::path const& folder, uid_t uid, gid_t gid) {
    // `lchown` changes a symbolic link itself, so a link that points out of the folder leaves its
    // target's owner alone.
    ASSERT_EQ(::lchown(folder.c_str(), uid, gid), 0) << folder;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

} // namespace

void as_unprivileged_user(std::filesystem::path const& folder, std::function<void()> const& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    uid_t const uid = unprivileged_uid();
    gid_t const gid = unprivileged_gid();
    ASSERT_NO_FATAL_FAILURE(hand_over(folder, uid, gid));
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t const child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The user ID goes last: once it is given up, the process may no longer change its groups.
        // Setting the real, effective and saved IDs together leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // No exit handlers: the parent's fixtures and files belong to the parent.
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status has meaning only after a normal exit, so a death by signal is ruled out
    // before the codes are read.
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the body failed as the unprivileged user (see above)";
}

} // namespace tamsu::testing
