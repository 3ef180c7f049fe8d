-- Text on screen: a title in a TrueType face with an outline and a shadow whose letters bob one
-- after another, and a line in the bitmap font made from DejaVu Sans (res/fonts).
local stage = require("demos.stage")
local say = stage.sayer("labels")

local director = cc.Director:getInstance()
local scene = stage.scene()
local size = director:getWinSize()

local title = cc.Label:createWithTTF("Tarvelon", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 40)
    or cc.Label:createWithSystemFont("Tarvelon", "DejaVu Sans:bold", 40)
title:setTextColor(cc.c4b(255, 214, 110, 255))
title:enableOutline(cc.c4b(90, 40, 0, 255), 2)
title:enableShadow(cc.c4b(0, 0, 0, 150), cc.size(3, -3))
title:setPosition(size.width / 2, size.height - 50)
scene:addChild(title, 10)
say(string.format("title %dx%d", title:getContentSize().width, title:getContentSize().height))

local line = cc.Label:createWithBMFont("fonts/dejavu20.fnt", "A line in a bitmap font, made from DejaVu Sans")
if line then
    line:setPosition(size.width / 2, size.height - 95)
    scene:addChild(line, 10)
    say("bitmap line " .. line:getStringLength() .. " letters")
else
    say("the bitmap font did not load")
end

-- Each letter of the title rises and falls a little, a step behind the one before it.
local letters = {}
for i = 0, title:getStringLength() - 1 do
    local letter = title:getLetter(i)
    if letter then
        local x, y = letter:getPosition()
        letters[#letters + 1] = { sprite = letter, x = x, y = y, phase = i * 0.6 }
    end
end
local clock = 0
director:getScheduler():scheduleScriptFunc(function(dt)
    clock = clock + dt
    for _, l in ipairs(letters) do
        l.sprite:setPosition(l.x, l.y + 4 * math.sin(clock * 4 - l.phase))
    end
end, 0, false)
