#include "tests/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>

#include "platform/win/file_api.h"

// Steps under an address-space limit must see a failed allocation as std::bad_alloc, also when
// a sanitizer is built in (it would end the process instead).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace WexoTest {

namespace {

constexpr unsigned kStepSeconds = 60;

// The address space the process holds now, from /proc/self/status (VmSize, in KiB).
uint64_t AddressSpaceNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

std::string LimitAddressSpace(uint64_t budget) {
    const uint64_t now = AddressSpaceNow();
    if (now == 0) return "skip: the address space in use is unknown";
    const rlimit limit{now + budget, now + budget};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit: ") + strerror(errno);
    return {};
}

}  // namespace

std::string RunInChild(const ChildStep& step, uint64_t addressSpaceBudget) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe: ") + strerror(errno);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return std::string("fork: ") + strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        // A step that hangs or crawls (the fault it tests for may do that) fails instead.
        alarm(kStepSeconds);
        std::string answer;
        try {
            if (addressSpaceBudget != 0) answer = LimitAddressSpace(addressSpaceBudget);
            if (answer.empty()) answer = step();
        } catch (const std::exception& e) {
            answer = std::string("exception: ") + e.what();
        }
        // The step may have left a fault hook set; the answer must still get through.
        Platform::Win32::SetFileFaultHook(nullptr);
        Platform::Win32::WriteAll(fds[1], answer.data(), answer.size());
        _exit(0);  // no exit handlers: they belong to the parent
    }
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (size_t n = 0; Platform::Win32::ReadAll(fds[0], buffer, sizeof buffer, n) && n > 0;)
        answer.append(buffer, n);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        answer += " (the child died of signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer += " (the child ended with status " + std::to_string(WEXITSTATUS(status)) + ")";
    return answer;
}

std::string RunOnSmallTmpfs(const std::filesystem::path& folder, uint64_t size,
                            const ChildStep& step) {
    return RunInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("skip: no private mount namespace: ") + strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: mounts cannot be made private: ") + strerror(errno);
        const std::string options = "size=" + std::to_string(size);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::string("skip: no tmpfs: ") + strerror(errno);
        return step();
    });
}

std::string RunAsNobody(const ChildStep& step) {
    return RunInChild([&]() -> std::string {
        constexpr uid_t kNobody = 65534;
        if (geteuid() != 0) return "skip: only root can switch to another user";
        // Groups first: they can no longer be changed once the user is.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            return std::string("skip: cannot become nobody: ") + strerror(errno);
        return step();
    });
}

bool IsSkip(const std::string& answer) { return answer.rfind("skip: ", 0) == 0; }

}  // namespace WexoTest
