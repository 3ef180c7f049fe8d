-- The default game: shows that the launch ran, what the host handed the scripts, and the
-- application going to the background and coming back.
local function say(text)
    print("tarvelonMain: " .. text)
end

say("started")

if Tarvelon then
    say("command line: " .. Tarvelon:getCommandLine())
    say("application path: " .. Tarvelon:getApplicationPath())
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
