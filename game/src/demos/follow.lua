-- The mecha follows a click or a touch: a press anywhere in the window, or a drag, sends it walking
-- to that point.
local function say(text)
    print("follow: " .. text)
end

local mecha = package.loaded["demos.dragonbones"]
if type(mecha) ~= "table" or not mecha.walkTo then
    say("no mecha, skipped")
    return
end

local function follow(touch)
    local p = touch:getLocation()
    mecha.walkTo(p.x, p.y)
end

-- A fixed priority: the mecha's node joins the scene only after the first frame, and every touch
-- counts wherever it lands.
local listener = cc.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch)
    follow(touch)
    return true -- claimed, so the drag's moves come here too
end, cc.Handler.EVENT_TOUCH_BEGAN)
listener:registerScriptHandler(follow, cc.Handler.EVENT_TOUCH_MOVED)
cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
say("click or touch the window to send the mecha there")
