-- The image helpers on screen: a mask texture composited from two pieces, and a blurred copy of
-- the screen once a frame has been drawn.
local stage = require("demos.stage")
local say = stage.sayer("images")

local director = cc.Director:getInstance()
local scene = stage.scene()

-- A sprite for a texture whose creation reference we hold: the sprite keeps its own.
local function showTexture(texture, x, y, what)
    local sprite = cc.Sprite:createWithTexture(texture)
    texture:release()
    if not sprite then
        say(what .. ": no sprite for the texture")
        return
    end
    sprite:setPosition(x, y)
    scene:addChild(sprite)
    say(string.format("%s shown, %dx%d at %d,%d", what, texture:getPixelsWide(), texture:getPixelsHigh(), x, y))
end

if BorderImage then
    local border = BorderImage:new()
    border:addPieceImage({
        { path = "demo/piece1.png", pos = { x = 0, y = 0 }, id = 1 },
        { path = "demo/piece2.png", pos = { x = 4, y = 4 }, id = 2 },
    })
    border:getTexture({ 1, 2 }, function(texture, x, y)
        if texture then
            showTexture(texture, 100 + x, 100 + y, "border mask")
        else
            say("border mask: no texture")
        end
    end)
    border:release()
end

if MyLua and MyLua.GaussianBlur and cc.Texture2D then
    MyLua:GaussianBlur(function(success, image)
        if not success or not image then
            say("blurred screenshot failed")
            return
        end
        local texture = cc.Texture2D:new()
        if texture:initWithImage(image) then
            texture:retain() -- showTexture gives up one reference, the pool drops the other
            showTexture(texture, 300, 200, "blurred screenshot")
        else
            say(string.format("blurred screenshot %dx%d (no texture without a GL context)", image:getWidth(),
                image:getHeight()))
        end
    end, 4)
end
