-- The scene the demos draw in: the running one, or a new one the Director is told to run (it
-- becomes the running scene at the next frame, so demos that start together share it).
local stage = {}

function stage.scene()
    local director = cc.Director:getInstance()
    local scene = director:getRunningScene() or stage.pending
    if not scene then
        scene = cc.Scene:create()
        director:runWithScene(scene)
        stage.pending = scene
    end
    return scene
end

-- A print function whose lines start with the demo's name.
function stage.sayer(name)
    return function(text)
        print(name .. ": " .. text)
    end
end

return stage
