-- wrk script for keno-server: the profile restore (GET) or save (PUT) of the game client, spread over
-- devices whose secrets run.sh bound before the run. "static" asks nginx for the same bytes as a file.
--
--   wrk ... -s profile.lua URL -- get|put|static DEVICES PROFILE_FILE
--   wrk ... -s profile.lua URL -- path 1 /URL/PATH        the same path every time (badge pictures)
--
-- Device i is "bench-<i>" with the secret secretFor(i): 43 base64url characters, as the client sends.

local threadIndex = 0
local threads = {}

function setup(thread)
    thread:set("threadIndex", threadIndex)
    threadIndex = threadIndex + 1
    table.insert(threads, thread)
end

function secretFor(i)
    return string.format("%042d", i) .. "0"
end

local mode, devices, body, nextDevice, fixedPath

function init(args)
    mode = args[1] or "get"
    devices = tonumber(args[2] or "1")
    if mode == "path" then fixedPath = args[3] end
    if mode == "put" then
        local file = assert(io.open(args[3], "rb"))
        body = file:read("*a")
        file:close()
    end
    -- Threads start at different devices so that no two walk the same ones in step.
    nextDevice = (threadIndex * 7919) % devices
end

function request()
    if mode == "static" then
        return wrk.format("GET", "/profile.json", {["Content-Type"] = "application/json"})
    end
    if mode == "path" then
        return wrk.format("GET", fixedPath)
    end
    local i = nextDevice
    nextDevice = (nextDevice + 1) % devices
    local path = "/games/Velmora%20Keno/users/bench-" .. i .. "/"
    local headers = {
        ["Authorization"] = "Device " .. secretFor(i),
        ["Content-Type"] = "application/json",
    }
    if mode == "put" then
        return wrk.format("PUT", path .. "?platform=android", headers, body)
    end
    return wrk.format("GET", path, headers)
end

-- One line for run.sh: requests, seconds, p50 and p99 in microseconds, then the error counts.
function done(summary, latency, requests)
    local e = summary.errors
    io.write(string.format("RESULT %d %.3f %d %d %d %d %d %d %d\n", summary.requests, summary.duration / 1e6,
        latency:percentile(50), latency:percentile(99), e.connect, e.read, e.write, e.status, e.timeout))
end
