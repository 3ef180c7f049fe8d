// The "hook" module: names, call stacks, log and save calls, errors, and hot loops under LuaJIT.
#include "PreloadState.h"

namespace {

// Globals for the cases: `opts` records log lines in `logs` and save calls in `saves`;
// `watch(fn)` runs fn under a new hook and returns the hook; `names(t)` lists the recorded names.
const char kHookHarness[] = R"(
hook = require('hook')
logs, saves = {}, {}
opts = {config = {verbose = false},
        log = function(line) logs[#logs + 1] = line end,
        save = function(name, start, stop) saves[#saves + 1] = {name = name, start = start, stop = stop} end}
function watch(fn, mask)
  local h = hook.new(opts)
  debug.sethook(h, mask or 'cr')
  local ok, err = pcall(fn)
  debug.sethook()
  assert(ok, err)
  return h
end
function saved_names(pattern)
  local out = {}
  for _, s in ipairs(saves) do if s.name:find(pattern) then out[#out + 1] = s.name end end
  return table.concat(out, ' ')
end
)";

class Hook : public PreloadState {
protected:
    void SetUp() override {
        PreloadState::SetUp();
        ASSERT_TRUE(run(kHookHarness));
    }
};

TEST_F(Hook, ModuleTableHoldsOnlyNew) {
    EXPECT_EQ(eval("local n = 0 for k in pairs(require('hook')) do n = n + 1 end\n"
                   "return n, type(require('hook').new)"),
              "1,\"function\"");
}

TEST_F(Hook, VerboseLogsEveryEventOfANamedFunction) {
    EXPECT_EQ(eval("opts.config.verbose = true\n"
                   "local function f() end\n"
                   "watch(function() f() f() end)\n"
                   "local mine = {}\n"
                   "for _, l in ipairs(logs) do if l:find(' f: ') then mine[#mine + 1] = l end end\n"
                   "return table.concat(mine, '|')"),
              "\"<=test:2> f: call|<=test:2> f: return|<=test:2> f: call|"
              "<=test:2> f: return\"");
    // Not verbose: no log calls at all; "verbose" is read at each event.
    EXPECT_EQ(eval("logs = {} opts.config.verbose = false\n"
                   "local function g() end watch(function() g() end) return #logs"),
              "0");
}

TEST_F(Hook, BuiltinsAndUnnamedFunctionsGetTheirDisplayNames) {
    EXPECT_EQ(eval("opts.config.verbose = true\n"
                   "watch(function() math.floor(1.5) end)\n"
                   "local seen = {}\n"
                   "for _, l in ipairs(logs) do seen[l] = true end\n"
                   "return seen['<Builtin> floor: call'], seen['<=test:2> ::UNKNOWN::: call']"),
              "true,true");
}

TEST_F(Hook, PlainFunctionSavesEachOutermostActivation) {
    EXPECT_EQ(eval("local function f() end\n"
                   "watch(function() f() f() end)\n"
                   "local s = saves[1]\n"
                   "return saved_names(' f$'), type(s.start), s.start <= s.stop"),
              "\"<=test:1> f <=test:1> f\",\"number\",true");
}

TEST_F(Hook, RecursiveFunctionSavesOnceWithTheOutermostStart) {
    // At the deepest level the call stack of the name holds one start per activation; the save
    // must carry the first of them.
    EXPECT_EQ(eval("local h, deepest\n"
                   "local function fact(n)\n"
                   "  if n <= 1 then\n"
                   "    local _, stacks = debug.getupvalue(h, 3)\n"
                   "    for name, stack in pairs(stacks) do\n"
                   "      if name:find(' fact$') then deepest = {#stack, stack[1]} end\n"
                   "    end\n"
                   "    return 1\n"
                   "  end\n"
                   "  return n * fact(n - 1)\n"
                   "end\n"
                   "h = hook.new(opts) debug.sethook(h, 'cr') local r = fact(5) debug.sethook()\n"
                   "return r, saved_names(' fact$'), deepest[1], saves[1].start == deepest[2]"),
              "120,\"<=test:2> fact\",5,true");
}

TEST_F(Hook, SameDisplayNameSharesOneCallStack) {
    // a.f and b.f are defined on one line and reached as fields "f": one display name, so b.f
    // inside a.f is a nested activation of that name and only a.f's return is saved.
    EXPECT_EQ(eval("local a, b = {}, {} function b.f() end function a.f() b.f() end\n"
                   "watch(function() a.f() end)\n"
                   "return saved_names(' f$')"),
              "\"<=test:1> f\"");
}

TEST_F(Hook, FirstNameReachedNamesTheFunctionForTheHooksLife) {
    EXPECT_EQ(eval("local function first() end\n"
                   "local t = {second = first}\n"
                   "watch(function() first() t.second() end)\n"
                   "return saved_names('first$'), saved_names('second$')"),
              "\"<=test:1> first <=test:1> first\",\"\"");
}

TEST_F(Hook, ReturnWithoutCallStackDoesNothing) {
    EXPECT_EQ(eval("local function f() end\n"
                   "watch(function() f() end, 'r')\n"
                   "local h = hook.new(opts) h('return', 1)\n"
                   "return #saves"),
              "0");
}

TEST_F(Hook, NewNeedsAnIndexableOptions) {
    EXPECT_NE(eval("return hook.new()").find("error: "), std::string::npos);
    EXPECT_NE(eval("return hook.new(5)").find("error: "), std::string::npos);
    // A config that is not a table fails at every event of a function the hook can name.
    EXPECT_NE(eval("local h = hook.new({config = 5}) h('call')").find("error: "), std::string::npos);
    EXPECT_NE(eval("local h = hook.new({config = 5}) debug.sethook(h, 'c')\n"
                   "local ok = pcall(function() end) debug.sethook() return ok")
                  .find("error: "),
              std::string::npos);
}

TEST_F(Hook, SaveErrorPropagatesAndLeavesTheStackInStep) {
    EXPECT_EQ(eval("local fail = true\n"
                   "opts.save = function(name) if name:find(' f$') then\n"
                   "  if fail then fail = false error('save failed') end\n"
                   "  saves[#saves + 1] = {name = name} end end\n"
                   "local function f() end\n"
                   "local h = hook.new(opts) debug.sethook(h, 'cr')\n"
                   "local ok, err = pcall(function() f() end)\n"
                   "f()\n"
                   "debug.sethook()\n"
                   "return ok, err:match('save failed') ~= nil, #saves"),
              "false,true,1");
}

TEST_F(Hook, HotLoopsSeeEveryCallAndReturn) {
    // The loop is compiled before the hook exists and runs again under it; then a fresh loop gets
    // hot while it is watched.
    EXPECT_EQ(eval("local function step(x) return x + 1 end\n"
                   "local function loop(n) local s = 0 for i = 1, n do s = step(s) end return s end\n"
                   "loop(100000)\n"
                   "local count = 0\n"
                   "opts.save = function(name) if name:find(' step$') then count = count + 1 end end\n"
                   "watch(function() loop(100000) loop(50000) end)\n"
                   "return count"),
              "150000");
}

TEST_F(Hook, CompilerIsOffOnlyWhileAHookOfTheModuleIsSet) {
    EXPECT_EQ(eval("local made = hook.new(opts)\n"
                   "local before = jit.status()\n"
                   "debug.sethook(made, 'cr') local during = jit.status()\n"
                   "debug.sethook(made, 'l') local lines_only = jit.status()\n"
                   "debug.sethook(made, 'r') local again = jit.status()\n"
                   "debug.sethook(function() end, 'cr') local other = jit.status()\n"
                   "debug.sethook() \n"
                   "return before, during, lines_only, again, other, (jit.status())"),
              "true,false,true,false,true,true");
    // A compiler the scripts switched off stays off.
    EXPECT_EQ(eval("jit.off() debug.sethook(hook.new(opts), 'c') debug.sethook()\n"
                   "local after = jit.status() jit.on() return after"),
              "false");
}

}  // namespace
