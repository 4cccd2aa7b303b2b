#include "tests/fakes/call_network.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fakes {

namespace {

struct NetworkOutcome {
    bool ready = false;
    std::string whyNot;
};

std::optional<NetworkOutcome>& networkOutcome()
{
    static std::optional<NetworkOutcome> outcome;
    return outcome;
}

std::string findIpTool()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

bool writeProcFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

// Runs the tool with the arguments and waits for it; its output goes to the process's own.
bool runTool(const std::string& tool, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string name = tool;
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

NetworkOutcome makeNetwork()
{
    const std::string ip = findIpTool();
    if (ip.empty()) {
        return {false, "the ip tool (iproute2) is not installed"};
    }
    // A process started by one already in the call network (a helper client of a test) is in it too.
    // (Asked of the namespace itself: /sys shows the links of the namespace it was mounted in.)
    if (::if_nametoindex(CallNetwork::clientLink) != 0 && ::if_nametoindex(CallNetwork::serverLink) != 0) {
        return {true, {}};
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNET) != 0) {
        const int rootError = errno;
        // Without the right to make a network namespace, a user namespace of our own gives it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            return {false, std::string("no network namespace can be made here: ") + std::strerror(rootError) +
                               ", and in a user namespace: " + std::strerror(errno)};
        }
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return {false, "the user namespace's identity maps could not be written"};
        }
    }
    const std::string server = CallNetwork::serverLink;
    const std::string client = CallNetwork::clientLink;
    const std::vector<std::vector<std::string>> steps = {
        {"link", "set", "lo", "up"},
        {"link", "add", server, "type", "veth", "peer", "name", client},
        {"addr", "add", std::string(CallNetwork::serverAddress) + "/24", "dev", server},
        {"addr", "add", std::string(CallNetwork::clientAddress) + "/24", "dev", client},
        {"link", "set", server, "up"},
        {"link", "set", client, "up"},
    };
    for (const auto& step : steps) {
        if (!runTool(ip, step)) {
            std::string command = "ip";
            for (const auto& argument : step) {
                command += " " + argument;
            }
            return {false, "setting up the call namespace failed at: " + command};
        }
    }
    for (const auto& link : {server, client}) {
        // The ICE agents send through the end their address is on, so a packet between the two ends crosses
        // the pair and arrives with a source address that is local too: accept it (and the address
        // resolution that comes first) instead of dropping it as a martian.
        if (!writeProcFile("/proc/sys/net/ipv4/conf/" + link + "/accept_local", "1")) {
            return {false, "the call namespace's links do not accept local sources (" + link + ")"};
        }
        // The pair's IPv6 link-local addresses would only be more candidates for the agents to try.
        writeProcFile("/proc/sys/net/ipv6/conf/" + link + "/disable_ipv6", "1");
    }
    return {true, {}};
}

} // namespace

QString CallNetwork::enter()
{
    auto& outcome = networkOutcome();
    if (!outcome) {
        outcome = makeNetwork();
    }
    return QString::fromStdString(outcome->whyNot);
}

bool CallNetwork::enterAtStart()
{
    enter();
    return true;
}

bool CallNetwork::isReady() { return networkOutcome() && networkOutcome()->ready; }

QString CallNetwork::whyNot()
{
    return networkOutcome() ? QString::fromStdString(networkOutcome()->whyNot) : QString();
}

} // namespace fakes
