-- The default game: shows that the launch ran, what the host handed the scripts, the
-- application going to the background and coming back, and asks once before the window closes.
local function say(text)
    print("tarvelonMain: " .. text)
end

say("started")

if Tarvelon then
    say("command line: " .. Tarvelon:getCommandLine())
    say("application path: " .. Tarvelon:getApplicationPath())

    -- The first close request only asks; the next one lets the window go.
    local asked = false
    Tarvelon:setCloseWindowCallBack(function()
        if asked then
            say("closing")
            return true
        end
        asked = true
        say("close requested: close again to quit")
        Tarvelon:showMessageBox("Close the window again to quit.\n\nCommand line: " .. Tarvelon:getCommandLine())
        return false
    end)
end

if cc and cc.FileUtils then
    local files = cc.FileUtils:getInstance()
    say("writable path: " .. files:getWritablePath())
    for i, path in ipairs(files:getSearchPaths()) do
        say("search path " .. i .. ": " .. path)
    end
end

if cc and cc.Director and cc.EventListenerCustom then
    local dispatcher = cc.Director:getInstance():getEventDispatcher()
    for _, name in ipairs({ "APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT" }) do
        local listener = cc.EventListenerCustom:create(name, function()
            say(name)
        end)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
    end
end

if cc and cc.Director and cc.EventListenerCustom then
    local listener = cc.EventListenerCustom:create("APP.EVENT.DROP", function()
        say("a file was dropped on the window")
    end)
    cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
end

local demos = { "demos.gamenet", "demos.download", "demos.images", "demos.dragonbones", "demos.follow",
    "demos.labels", "demos.walker", "demos.ui", "demos.panel" }
for _, demo in ipairs(demos) do
    local ok, err = pcall(require, demo)
    if not ok then print("LUA ERROR: " .. demo .. ": " .. tostring(err)) end
end
