// Runs a test step in a forked child, so that what it does to its process (an address-space
// limit, a private mount, another user) stays there and a crash in it does not end the test
// program. The step answers an empty text when all went well, else what went wrong; a text starting
// with "skip: " says it could not be run here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace WexoTest {

using ChildStep = std::function<std::string()>;

// The step's answer, or what ended the child. With a budget, the child's address space may
// grow by at most that many bytes beyond what it had at the fork.
std::string RunInChild(const ChildStep& step, uint64_t addressSpaceBudget = 0);
// Runs the step in a child with its own mount namespace and a fresh tmpfs of `size` bytes at
// `folder` (an existing empty folder); "skip: ..." when the system refuses (not root, no
// namespaces).
std::string RunOnSmallTmpfs(const std::filesystem::path& folder, uint64_t size,
                            const ChildStep& step);
// Runs the step in a child that has become the unprivileged user nobody (uid and gid 65534, no
// other groups), so file permissions bind as for any user; "skip: ..." when the process cannot
// switch user (it is not root).
std::string RunAsNobody(const ChildStep& step);
bool IsSkip(const std::string& answer);

}  // namespace WexoTest
