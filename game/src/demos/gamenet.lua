-- Game-server messages without a server: frames a request and reads back a reply built here,
-- so a start shows at once whether the message classes work.
local function say(text)
    print("gamenet: " .. text)
end

local function hex(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local frame = Q61NetDataSend:new(1001, "abc"):convert2chars()
say("request frame " .. #frame .. " bytes: " .. hex(frame))

-- A PkResponse body: msgId 1001, code -1 (a zigzag sint32 on the wire), data "hello", not
-- compressed, msg "ok".
local body = "\8\233\7" .. "\16\1" .. "\26\5hello" .. "\32\0" .. "\42\2ok"
local reply = Q61NetDataReceive:new(body, #body)
say(string.format("reply msgId=%d code=%d compressed=%s msg=%s data=%s", reply:getMsgId(), reply:getCode(),
    tostring(reply:getIsCompress()), reply:getMsg(), reply:getData()))
