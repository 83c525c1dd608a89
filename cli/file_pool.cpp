// SPDX-License-Identifier: MIT
#include "cli/file_pool.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform/files.h"
#include "base/platform/processors.h"

namespace vindle::cli {

namespace {

// Quota over period, rounded up; nothing for no quota ("max", -1) or a value that makes no sense.
std::optional<unsigned> cpusOfQuota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    const long long cpus = (quota + period - 1) / period;
    return static_cast<unsigned>(std::min<long long>(cpus, 1u << 20));
}

// Paths are joined as strings: libstdc++ 12's path::operator/ corrupts the heap when an
// allocation fails in it, and a run that runs out of memory must still end with its message.
std::optional<std::string> firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// v2: "max 100000" or "200000 100000".
std::optional<unsigned> limitOfCpuMax(const std::string& group) {
    const std::optional<std::string> line = firstLine(group + "/cpu.max");
    if (!line) return std::nullopt;
    std::istringstream fields(*line);
    std::string quota;
    long long period = 0;
    if (!(fields >> quota >> period) || quota == "max") return std::nullopt;
    try {
        return cpusOfQuota(std::stoll(quota), period);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// v1: the quota and the period in two files, -1 for no quota.
std::optional<unsigned> limitOfCfsQuota(const std::string& group) {
    const std::optional<std::string> quota = firstLine(group + "/cpu.cfs_quota_us");
    const std::optional<std::string> period = firstLine(group + "/cpu.cfs_period_us");
    if (!quota || !period) return std::nullopt;
    try {
        return cpusOfQuota(std::stoll(*quota), std::stoll(*period));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<unsigned> smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The smallest limit on the way from the process's group up to the hierarchy's root. A group
// that is not there under the mount (a container sees its own group as the root of the mount,
// while /proc/self/cgroup may still name it by its path outside) is passed over.
std::optional<unsigned> limitOnTheWayUp(const std::string& mount, const std::string& groupPath,
                                        std::optional<unsigned> (*limitOf)(const std::string&)) {
    std::vector<std::string> parts;
    std::istringstream names(groupPath);
    for (std::string name; std::getline(names, name, '/');) {
        if (name == "..") {
            // Outside the root of the process's cgroup namespace: only the mount's own group.
            parts.clear();
            break;
        }
        if (!name.empty()) parts.push_back(name);
    }
    std::optional<unsigned> limit;
    for (std::size_t depth = parts.size() + 1; depth-- > 0;) {
        std::string group = mount;
        for (std::size_t k = 0; k < depth; ++k)
            group += "/" + parts[k];
        limit = smaller(limit, limitOf(group));
    }
    return limit;
}

}  // namespace

std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& root) {
    // Each line of /proc/self/cgroup: hierarchy id, controllers (empty for v2), the group's path.
    const std::string top = root.string();
    std::ifstream groups(top + "/proc/self/cgroup");
    const std::string cgroups = top + "/sys/fs/cgroup";
    std::optional<unsigned> limit;
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            limit = smaller(limit, limitOnTheWayUp(cgroups, path, limitOfCpuMax));
            continue;
        }
        bool hasCpu = false;
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            hasCpu = hasCpu || name == "cpu";
        if (!hasCpu) continue;
        // Mounted under the names of its controllers ("cpu,cpuacct"), with "cpu" as a link to it.
        std::string mount = cgroups + "/" + controllers;
        platform::FileStatus status;
        if (!platform::pathStatus(mount, platform::Links::Followed, status) ||
            status.kind != platform::FileKind::Folder) {
            mount = cgroups + "/cpu";
        }
        limit = smaller(limit, limitOnTheWayUp(mount, path, limitOfCfsQuota));
    }
    return limit;
}

unsigned availableCores(const std::filesystem::path& root) {
    unsigned cores = platform::processorsForThisProcess();
    if (cores == 0) cores = std::thread::hardware_concurrency();
    if (const std::optional<unsigned> limit = cgroupCpuLimit(root)) cores = std::min(cores, *limit);
    return std::max(cores, 1u);
}

}  // namespace vindle::cli
