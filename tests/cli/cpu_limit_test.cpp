// SPDX-License-Identifier: MIT
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/file_pool.h"
#include "tests/support/image_builder.h"

namespace vindle::cli {
namespace {

namespace fs = std::filesystem;

// A file tree with the /proc/self/cgroup and the /sys/fs/cgroup files of one case.
struct CgroupCase {
    const char* what;
    const char* groups;                                      // /proc/self/cgroup
    std::vector<std::pair<const char*, const char*>> files;  // under /sys/fs/cgroup
    // The whole CPUs expected of cgroupCpuLimit. nullopt stands for no limit, which is also the
    // answer when the files are absent or hold no usable number.
    std::optional<unsigned> limit;
};

// Lays the case out under a root of its own, which the calls under test take in place of /. The
// old tree goes first, since a quota file left by an earlier run would be read as part of this
// case. With no files listed, sys/fs/cgroup is not created at all.
fs::path writeTree(const std::string& name, const CgroupCase& c) {
    const fs::path root = testing::tempPath(name);
    fs::remove_all(root);
    fs::create_directories(root / "proc/self");
    std::ofstream(root / "proc/self/cgroup") << c.groups;
    for (const auto& [path, text] : c.files) {
        const fs::path file = root / "sys/fs/cgroup" / path;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the caller reads it.
        std::ofstream(file) << text << "\n";
    }
    return root;
}

TEST(CgroupCpuLimit, ReadsTheQuotaOfTheProcesssGroupsInEitherVersion) {
    // The limit is quota over period, rounded up: 150000 / 100000 = 1.5 gives 2, 250000 / 100000 =
    // 2.5 gives 3 and 20000 / 100000 = 0.2 gives 1. Of nested groups the tighter holds: 8 CPUs in
    // ci/job below 3 in ci gives 3.
    const CgroupCase cases[] = {
        {"v2 quota of two CPUs", "0::/ci/job\n", {{"ci/job/cpu.max", "200000 100000"}}, 2},
        {"v2 quota rounded up", "0::/ci/job\n", {{"ci/job/cpu.max", "150000 100000"}}, 2},
        {"v2 under one CPU is one", "0::/ci/job\n", {{"ci/job/cpu.max", "20000 100000"}}, 1},
        {"v2 no quota", "0::/ci/job\n", {{"ci/job/cpu.max", "max 100000"}}, std::nullopt},
        {"v2 the smaller quota of a group above",
         "0::/ci/job\n",
         {{"ci/job/cpu.max", "800000 100000"}, {"ci/cpu.max", "300000 100000"}},
         3},
        {"v2 a container sees its group as the root", "0::/\n", {{"cpu.max", "400000 100000"}}, 4},
        {"v1 quota over period",
         "12:pids:/docker/abc\n3:cpu,cpuacct:/docker/abc\n0::/\n",
         {{"cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "250000"},
          {"cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000"}},
         3},
        {"v1 no quota",
         "3:cpu,cpuacct:/docker/abc\n",
         {{"cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "-1"},
          {"cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000"}},
         std::nullopt},
        {"v1 mounted as cpu alone, the group not under the mount",
         "5:cpuacct:/docker/abc\n4:cpu:/docker/abc\n",
         {{"cpu/cpu.cfs_quota_us", "100000"}, {"cpu/cpu.cfs_period_us", "50000"}},
         2},
        {"v1 a controller that is not cpu is passed over",
         "2:cpuacct:/\n",
         {{"cpuacct/cpu.cfs_quota_us", "100000"}, {"cpuacct/cpu.cfs_period_us", "100000"}},
         std::nullopt},
        {"no cgroup files at all", "", {}, std::nullopt},
        {"a file that makes no sense", "0::/\n", {{"cpu.max", "lots 100000"}}, std::nullopt},
    };
    int k = 0;
    for (const CgroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = writeTree("cgroup-" + std::to_string(k++), c);
        EXPECT_EQ(cgroupCpuLimit(root), c.limit);
    }
}

unsigned coresInTheAffinityMask() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning unsigned
    // does not allow. Pid 0 asks for the calling thread's mask.
    EXPECT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
    return static_cast<unsigned>(CPU_COUNT(&mask));
}

// The mask is read at run time because it differs between machines. The last quota, 100000000 /
// 100000 = 1000 CPUs, is there to lie above the mask, so that the mask decides; with the quota of
// one CPU the quota decides.
TEST(AvailableCores, IsTheSmallerOfTheAffinityMaskAndTheQuota) {
    const unsigned mask = coresInTheAffinityMask();
    const fs::path one = writeTree("cores-one", {"", "0::/\n", {{"cpu.max", "100000 100000"}}, 1});
    EXPECT_EQ(availableCores(one), 1u);
    const fs::path none = writeTree("cores-none", {"", "0::/\n", {{"cpu.max", "max 100000"}}, {}});
    EXPECT_EQ(availableCores(none), mask);
    const fs::path many =
        writeTree("cores-many", {"", "0::/\n", {{"cpu.max", "100000000 100000"}}, 1000});
    EXPECT_EQ(availableCores(many), mask);
}

}  // namespace
}  // namespace vindle::cli
