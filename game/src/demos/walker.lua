-- A sprite-sheet character: its four frames come from demo/walker.plist (one of them stored
-- rotated, all trimmed) and the script steps them on the scheduler while the walker paces.
local stage = require("demos.stage")
local say = stage.sayer("walker")

if not (cc and cc.SpriteFrameCache and cc.Animation and cc.Director) then
    return
end

local director = cc.Director:getInstance()
local scene = stage.scene()

local frameCache = cc.SpriteFrameCache:getInstance()
frameCache:addSpriteFrames("demo/walker.plist")
local frames = {}
for i = 1, 4 do
    local frame = frameCache:getSpriteFrame(string.format("walker_%d.png", i))
    if not frame then
        say("frame " .. i .. " is missing")
        return
    end
    frames[i] = frame
end

local animation = cc.Animation:createWithSpriteFrames(frames, 0.15)
cc.AnimationCache:getInstance():addAnimation(animation, "walker")

local walker = cc.Sprite:createWithSpriteFrameName("walker_1.png")
walker:setScale(2)
walker:setPosition(120, 60)
scene:addChild(walker)
say(string.format("shown, %d frames, %.2f s a loop", #animation:getFrames(), animation:getDuration()))

-- The animation's own timing: frame i shows for its delay units times the delay per unit.
local steps = animation:getFrames()
local perUnit = animation:getDelayPerUnit()
local index, shownFor, direction, reported = 1, 0, 1, false
director:getScheduler():scheduleScriptFunc(function(dt)
    shownFor = shownFor + dt
    local due = steps[index]:getDelayUnits() * perUnit
    while shownFor >= due do
        shownFor = shownFor - due
        index = index % #steps + 1
        walker:setSpriteFrame(steps[index]:getSpriteFrame())
        due = steps[index]:getDelayUnits() * perUnit
        if not reported and index == #steps then
            reported = true
            say("stepped through every frame")
        end
    end
    local x = walker:getPosition() + direction * 40 * dt
    if x > 500 or x < 60 then
        direction = -direction
        walker:setFlippedX(direction < 0)
    end
    walker:setPosition(x, 60)
end, 0, false)
