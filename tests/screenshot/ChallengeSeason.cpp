/*
 * Brings up a keno-server with badges, a published season and a player's progress, so that the
 * game finds them when it starts. The steps run in a fixed order and the first failure ends them,
 * leaving its reason in error. The server stays with the caller, who must keep it alive while the
 * game runs.
 */
#include "screenshot/ChallengeSeason.h"

#include <vector>

namespace screenshot {

namespace fs = std::filesystem;

bool prepareChallengeSeason(const fs::path& work, const fs::path& data, const std::string& kenoProgram,
                            e2e::ServerProcess& server, std::string& error) {
    const fs::path fixtures = KENO_TEST_FIXTURES;
    fs::create_directories(work);
    const fs::path token = work / "tok";
    e2e::writeFile(token, e2e::randomHex(24) + "\n");
    fs::permissions(token, fs::perms::owner_read | fs::perms::owner_write);
    if (!server.start(work,
                      {"--admin-token-file", token.string(), "--badge-dir", (work / "badges").string()})) {
        error = "keno-server did not start: " + e2e::readFile(work / "server.log");
        return false;
    }
    auto admin = [&](std::vector<std::string> arguments) {
        // Four connection arguments go in front, so arguments[4] is the command's first word, such
        // as "badges", which the error message names.
        arguments.insert(arguments.begin(), {"--server", server.url(), "--token-file", token.string()});
        const e2e::Outcome outcome = e2e::run(e2e::kAdminBinary, arguments, work);
        if (outcome.exitCode != 0)
            error = "keno-admin " + arguments[4] + " failed: " + outcome.out + outcome.err;
        return outcome.exitCode == 0;
    };
    for (const char* badge : {"spin.png", "win.png", "earn.png"})
        if (!admin({"badges", "upload", (fixtures / "badges" / badge).string()})) return false;
    if (!admin({"challenges", "publish", (fixtures / "challenges/season.json").string()})) return false;

    const e2e::Outcome device = e2e::run(kenoProgram, {"--data-dir", data.string(), "--device-id"}, work);
    // Keeps the first line only. Without a newline the whole output is taken, and an empty result
    // counts as failure.
    const std::string identity = device.out.substr(0, device.out.find('\n'));
    if (device.exitCode != 0 || identity.empty()) {
        error = "keno --device-id failed: " + device.err;
        return false;
    }
    return admin(
        {"profile", "push", identity, (fixtures / "profile-level7-challenge-progress.json").string()});
}

}  // namespace screenshot
