-- A DragonBones armature in the running scene: the mecha walks across the window, turns at its
-- edges, now and then fades into an attack and back, and logs what its display's events say.
local function say(text)
    print("dragonbones: " .. text)
end

local NAME = "mecha_1406"
local DIR = "res/dragonbones/mecha_1406/"
local WALK = "walk"
local ATTACKS = { "attack_01", "skill_01", "jump" } -- the first the skeleton has is used
local EVENTS = { "start", "loopComplete", "complete", "fadeIn", "fadeInComplete", "fadeOut", "fadeOutComplete",
    "frameEvent", "soundEvent" }

local FADE_TIME = 0.2    -- seconds of cross-fade between walk and attack
local FIRST_WALK = 1.5   -- seconds of walking before the first attack (soon, so a start shows it all)
local WALK_TIME = 4      -- seconds of walking before each later attack
local SPEED = 120        -- pixels a second
-- Turning points 150 pixels inside the window's edges (1500 wide, as config.json opens it, when the
-- view has no size yet).
local winWidth = cc.Director:getInstance():getWinSize().width
if not winWidth or winWidth < 400 then
    winWidth = 1500
end
local LEFT, RIGHT = 150, winWidth - 150
local GROUND = 160
local LOGGED = 3         -- occurrences of each kind of line that are logged; later ones are counted
local SUMMARY_EVERY = 10 -- after the first few, every so many returns to walking report the counts

local factory = db.CCFactory:getFactory()
if not factory then
    say("no DragonBones factory")
    return
end
if not factory:loadDragonBonesData(DIR .. NAME .. "_ske.json", NAME) then
    say("could not load the skeleton " .. DIR .. NAME .. "_ske.json")
    return
end
if not factory:loadTextureAtlasData(DIR .. NAME .. "_tex.json", NAME) then
    say("could not load the atlas " .. DIR .. NAME .. "_tex.json")
    return
end
local display = factory:buildArmatureDisplay(NAME, NAME)
local armature = display and display:getArmature()
local animation = display and display:getAnimation()
if not (armature and animation) then
    say("could not build the armature " .. NAME)
    return
end
if not animation:hasAnimation(WALK) then
    say("the armature has no " .. WALK .. " animation")
    return
end
local attack
for _, name in ipairs(ATTACKS) do
    if animation:hasAnimation(name) then
        attack = name
        break
    end
end
say("armature " .. armature:getName() .. " built, attack animation: " .. tostring(attack))

-- How often each kind of line was seen: the first few are logged (numbered), the rest only counted.
local seen = {}
local function sayLimited(kind, text)
    local n = (seen[kind] or 0) + 1
    seen[kind] = n
    if n <= LOGGED then
        say(text .. " #" .. n)
    elseif n == LOGGED + 1 then
        say(kind .. ": later ones are only counted")
    end
end

local function eventCounts()
    local parts = {}
    for _, kind in ipairs(EVENTS) do
        if seen[kind] then
            parts[#parts + 1] = kind .. "=" .. seen[kind]
        end
    end
    return table.concat(parts, " ")
end

-- The display has a dispatcher of its own, so these hear this armature only. The handlers just take
-- note; the animation changes happen in the update, outside the runtime's event dispatch.
local attackDone = false
local dispatcher = display:getEventDispatcher()
for _, kind in ipairs(EVENTS) do
    dispatcher:addCustomEventListener(kind, function()
        sayLimited(kind, "event " .. kind .. " (last played " .. animation:getLastAnimationName() .. ")")
        if kind == "complete" and attack and animation:getLastAnimationName() == attack then
            attackDone = true
        end
    end)
end

if not animation:play(WALK) then
    say("could not play " .. WALK)
    return
end
say("playing " .. WALK)

local x, y, direction = LEFT, GROUND, 1
local walking, walked, walkTime, returns = true, 0, FIRST_WALK, 0
local target, arrived -- a point to walk to (walkTo) and stay at: the patrol ends with the first one
display:setPosition(x, y)

local function turn(newDirection, edge)
    direction = newDirection
    armature:setFlipX(direction < 0)
    if edge then
        sayLimited("turn", string.format("turned at the %s edge, x=%d", edge, x))
    end
end

-- Walks toward the target; true once there.
local function walkToTarget(dt)
    local dx, dy = target.x - x, target.y - y
    local distance = math.sqrt(dx * dx + dy * dy)
    local step = SPEED * dt
    if dx ~= 0 and (dx > 0) ~= (direction > 0) then
        turn(dx > 0 and 1 or -1)
    end
    if distance <= step then
        x, y = target.x, target.y
        return true
    end
    x, y = x + dx / distance * step, y + dy / distance * step
    return false
end

-- Walks between the turning points.
local function patrol(dt)
    x = x + direction * SPEED * dt
    if x >= RIGHT and direction > 0 then
        x = RIGHT
        turn(-1, "right")
    elseif x <= LEFT and direction < 0 then
        x = LEFT
        turn(1, "left")
    end
end

local function update(dt)
    if walking then
        if not target then
            patrol(dt)
        elseif not arrived and walkToTarget(dt) then
            arrived = true
            sayLimited("arrived", string.format("arrived at %d,%d", x, y))
        end
        display:setPosition(x, y)
        walked = walked + dt
        if attack and walked >= walkTime then
            attackDone = false
            if animation:fadeIn(attack, FADE_TIME, 1) then
                walking = false
                sayLimited("fade to attack", string.format("fade to %s over %.1fs", attack, FADE_TIME))
            else
                say("could not fade to " .. attack .. ", walking on")
                attack = nil
            end
        end
    elseif attackDone then
        walking, walked, walkTime = true, 0, WALK_TIME
        animation:fadeIn(WALK, FADE_TIME)
        returns = returns + 1
        sayLimited("fade back", string.format("fade back to %s over %.1fs", WALK, FADE_TIME))
        if returns <= LOGGED or returns % SUMMARY_EVERY == 0 then
            say(string.format("%s again (%d); events so far: %s", WALK, returns, eventCounts()))
        end
    end
end

local director = cc.Director:getInstance()
local scheduler = director:getScheduler()
local entry

-- The node's end ends the updates: nothing may touch the display after that.
display:registerScriptHandler(function(event)
    if event == "cleanup" and entry then
        scheduler:unscheduleScriptEntry(entry)
        entry = nil
    end
end)

-- A scene that a start-up script ran only becomes the running one at the end of the first frame, so
-- the display waits (held here) for a frame before it makes and runs a scene of its own.
display:retain()
local placed, waitedAFrame = false, false
local function place()
    local scene = director:getRunningScene()
    if not scene then
        if not waitedAFrame then
            waitedAFrame = true
            return false
        end
        scene = cc.Scene:create()
        director:runWithScene(scene)
    end
    scene:addChild(display)
    display:release()
    say(string.format("shown in the running scene at %d,%d", x, y))
    return true
end

entry = scheduler:scheduleScriptFunc(function(dt)
    if not placed then
        placed = place()
        if not placed then
            return
        end
    end
    update(dt)
end, 0, false)

-- What other scripts may do with the mecha: send it walking to a point (in the scene's coordinates).
return {
    display = display,
    walkTo = function(tx, ty)
        target, arrived = { x = tx, y = ty }, false
        sayLimited("walk to", string.format("walking to %d,%d", tx, ty))
    end,
}
