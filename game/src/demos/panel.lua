-- A panel from a node file (ui/panel.csb, made from game/ui/panel.json when the client is built):
-- preloaded over the next frames, then taken from the pool; its buttons are bound by the callback
-- names the file gives them. A small tile map scrolls slowly behind it and wraps around.
local stage = require("demos.stage")
local say = stage.sayer("panel")

local director = cc.Director:getInstance()
local scene = stage.scene()
local size = director:getWinSize()

-- The backdrop: 8-point tiles drawn four times as large. Its pattern repeats every `period`
-- columns, so moving it back by one period when it has gone that far looks seamless.
local map = ccexp.TMXTiledMap:createWithShowSize("demo/backdrop.tmx", size)
if map then
    local scale = 4
    map:setScale(scale)
    scene:addChild(map, -10)
    local period = (tonumber(map:getProperty("period")) or 1) * map:getTileSize().width * scale
    local speed = 16 -- points a second
    local x, reports, sinceReport = 0, 0, 0
    director:getScheduler():scheduleScriptFunc(function(dt)
        x = x - speed * dt
        if x <= -period then x = x + period end
        map:setPosition(x, 0)
        -- A few reports show it moving; the backdrop then scrolls on quietly.
        sinceReport = sinceReport + dt
        if reports < 3 and sinceReport >= 0.5 then
            sinceReport = 0
            reports = reports + 1
            say(string.format("backdrop at x=%.1f", x))
        end
    end, 0, false)
    local mapSize = map:getMapSize()
    say(string.format("backdrop %dx%d tiles, wraps every %d points", mapSize.width, mapSize.height, period))
else
    say("could not load the backdrop demo/backdrop.tmx")
end

-- What the panel's buttons do, by the callback names the node file gives them.
local status
local handlers = {
    onPlay = function() if status then status:setString("Play pressed") end say("onPlay pressed") end,
    onInfo = function() if status then status:setString("Info pressed") end say("onInfo pressed") end,
}

-- Walks the tree as the loader built it and hooks every widget that names a callback.
local function bind(node)
    for _, child in ipairs(node:getChildren()) do
        local name = child.getCallbackName and child:getCallbackName() or ""
        if name ~= "" then
            local handler = handlers[name]
            if handler and child.addClickEventListener then
                child:addClickEventListener(handler)
                say("bound " .. name .. " to " .. child:getName())
            else
                say("no handler for " .. name .. " on " .. child:getName())
            end
        end
        bind(child)
    end
end

local function show()
    local panel = cc.CSPreload:getInstance():getPanel("main")
    if not panel then
        say("could not take the panel from ui/panel.csb")
        return
    end
    scene:addChild(panel, 10)
    for _, child in ipairs(panel:getChildren()) do
        if child:getName() == "Status" then status = child end
    end
    bind(panel)
    local x, y = panel:getPosition()
    say(string.format("%s shown at %d,%d with %d children", panel:getName(), math.floor(x), math.floor(y),
        panel:getChildrenCount()))
end

cc.CSPreload:getInstance():initPreload({ { keyName = "main", csbName = "ui/panel.csb", panelName = "MainPanel", maxNum = 2 } },
    function(built) say("preloaded " .. built) end,
    function()
        say("preload finished")
        show()
    end)
