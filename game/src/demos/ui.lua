-- A widget panel: two buttons, a check box, a loading bar, a line of rich text and a list of 10,000
-- rows of two kinds that only builds the rows in view; drag it with the mouse or turn the wheel over it.
local stage = require("demos.stage")
local say = stage.sayer("ui")

local director = cc.Director:getInstance()
local scene = stage.scene()
local size = director:getWinSize()

local panelW, panelH = 260, math.min(420, size.height - 40)
local panel = ccui.Layout:create()
panel:setContentSize({ width = panelW, height = panelH })
panel:setPosition(size.width - panelW - 20, 20)
panel:setBackGroundColorType(ccui.LayoutBackGroundColorType.gradient)
panel:setBackGroundColor({ r = 40, g = 52, b = 80 }, { r = 16, g = 20, b = 32 })
panel:setBackGroundColorOpacity(220)
panel:setClippingEnabled(true)
panel:setTouchEnabled(true) -- clicks on the panel stay on the panel
scene:addChild(panel, 20)

local bar = ccui.LoadingBar:create("demo/piece1.png", 0)
bar:setScale9Enabled(true)
bar:ignoreContentAdaptWithSize(false)
bar:setContentSize({ width = panelW - 20, height = 10 })
bar:setColor({ r = 120, g = 220, b = 120 })
bar:setPosition(panelW / 2, panelH - 14)
panel:addChild(bar)

local function button(title, x, onClick)
    local b = ccui.Button:create()
    b:setTitleText(title)
    b:setTitleFontSize(18)
    b:setPressedActionEnabled(true)
    b:setTouchEnabled(true)
    b:setPosition(x, panelH - 40)
    b:addClickEventListener(onClick)
    panel:addChild(b)
    return b
end

local percent = 0
button("Fill -", 40, function()
    percent = math.max(0, percent - 10)
    bar:setPercent(percent)
    say("bar " .. percent .. "%")
end)
button("Fill +", 120, function()
    percent = math.min(100, percent + 10)
    bar:setPercent(percent)
    say("bar " .. percent .. "%")
end)

local box = ccui.CheckBox:create("demo/piece1.png", "demo/piece2.png")
if box then
    box:setScale(2)
    box:setPosition(200, panelH - 40)
    box:setTouchEnabled(true)
    box:addEventListener(function(_, event)
        say(event == ccui.CheckBoxEventType.selected and "checked" or "unchecked")
    end)
    panel:addChild(box)
end

-- Rich text, wrapped to the panel's width.
local rich = ccui.RichText:createWithXML(
    "<font color='#ffd060'>Rich text</font> mixes <font color='#80ff80' size='18'>sizes</font>" ..
    " and <outline color='#203050' size='1'>colours</outline> in one wrapped line",
    { KEY_FONT_SIZE = "14", KEY_FONT_COLOR_STRING = "#e0e8ff" })
if rich then
    rich:ignoreContentAdaptWithSize(false)
    rich:setContentSize({ width = panelW - 20, height = 36 })
    rich:setAnchorPoint({ x = 0, y = 1 })
    rich:setPosition(10, panelH - 64)
    panel:addChild(rich)
    rich:formatText()
    say("rich text in " .. #rich:getItemList() .. " pieces")
end

-- The list: two row models, 10,000 rows; fill tells each item which row it shows.
local list = ccui.ListView:create()
list:setContentSize({ width = panelW - 20, height = panelH - 110 })
list:setPosition(10, 10)
list:setBounceEnabled(true)
list:setItemsMargin(2)
panel:addChild(list)

local function rowModel(height, color)
    local row = ccui.Layout:create()
    row:setContentSize({ width = panelW - 20, height = height })
    row:setBackGroundColorType(ccui.LayoutBackGroundColorType.solid)
    row:setBackGroundColor(color)
    row:setBackGroundColorOpacity(160)
    local text = ccui.Text:create("", "DejaVu Sans", height > 30 and 16 or 12)
    text:setName("text")
    text:setAnchorPoint({ x = 0, y = 0.5 })
    text:setPosition(8, height / 2)
    row:addChild(text)
    return row
end

local function fill(item, index)
    local text = item:getChildByName("text")
    if text then
        text:setString((index % 10 == 0 and "Heading " or "Row ") .. index)
    end
end

local first = list:addExModelPreload({ rowModel(40, { r = 90, g = 110, b = 170 }), rowModel(24, { r = 60, g = 70, b = 90 }) }, fill)
for i = 0, 9999 do
    list:pushBackExModel(first + (i % 10 == 0 and 0 or 1))
end
list:setExModelPosEndFunc(function()
    say("reached the last row")
end)
say("list of " .. 10000 .. " rows")

-- The wheel scrolls the list while the pointer is over it.
if cc.EventListenerMouse then
    local wheel = cc.EventListenerMouse:create()
    wheel:registerScriptHandler(function(event)
        -- The list sits at (10, 10) in the panel, which is not moved or scaled.
        local px, py = panel:getPosition()
        local x, y0 = event:getCursorX() - px - 10, event:getCursorY() - py - 10
        local s = list:getContentSize()
        if x < 0 or y0 < 0 or x > s.width or y0 > s.height then
            return
        end
        local inner = list:getInnerContainerSize()
        local pos = list:getInnerContainerPosition()
        local y = math.max(s.height - inner.height, math.min(0, pos.y + event:getScrollY() * 40))
        list:setInnerContainerPosition({ x = pos.x, y = y })
    end, cc.Handler.EVENT_MOUSE_SCROLL)
    director:getEventDispatcher():addEventListenerWithFixedPriority(wheel, 1)
end
