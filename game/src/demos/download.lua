-- Downloads the file named by "-download http://127.0.0.1:PORT/path" into the writable path's
-- "downloads/" and logs its progress. Only 127.0.0.1 is fetched: the address comes from outside,
-- and a demo has no business reaching other machines.
local function say(text)
    print("download: " .. text)
end

local url = Tarvelon:getCommandLine():match("%-download%s+(%S+)")
if not url then
    return
end

local host, path = url:match("^http://([^/]+)(/.*)$")
if not host or host:match("^([^:]+)") ~= "127.0.0.1" then
    say("refused, not a loopback http address: " .. url)
    return
end

-- The last path segment names the file; anything that could climb out of "downloads/" is refused.
local name = path:match("([^/?#]+)[^/]*$")
if not name or name == "." or name == ".." then
    say("refused, no file name in " .. url)
    return
end

-- The downloader makes the folder when it is missing.
local target = cc.FileUtils:getInstance():getWritablePath() .. "downloads/" .. name

local manager = ManagerDownload:getInstance()
local listener = manager:createListener(function(event)
    local code = event:getEventCode()
    if code == 1 then
        local floor = math.floor
        say(string.format("progress %d%% (%d of %d bytes)", floor(event:getPercent()),
            floor(event:getTotalBytesReceived()), floor(event:getTotalBytesExpected())))
    elseif code == 2 then
        say("done: " .. target)
    else
        say("failed: " .. url)
    end
end)
cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
manager:addTask(url, target)
say("started " .. url .. " -> " .. target)
