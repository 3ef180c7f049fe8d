// The Lua face of the net data classes: registration, wrong argument counts and failed
// conversions, each raising its exact text and creating nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "GamenetLua.h"
#include "base/AutoreleasePool.h"

namespace {

// One parameterized case: the Lua chunk to run, and the exact text runError must return for it.
// The name becomes the test's name suffix, so it must be a valid gtest identifier.
struct ErrorCase {
    const char* name;
    const char* chunk;
    const char* error;
};

// The first nine cases call with the wrong argument count; their text names the class, the method
// and both counts, and ends in a space and a newline. The remaining cases pass a value the
// constructor's conversions refuse; their text names the generated constructor function and has no
// trailing newline.
const ErrorCase kErrors[] = {
    {"send_new_one_arg", "Q61NetDataSend:new(1)",
     "Q61NetDataSend:Q61NetDataSend has wrong number of arguments: 1, was expecting 2 \n"},
    {"send_new_three_args", "Q61NetDataSend:new(1, 'a', 'b')",
     "Q61NetDataSend:Q61NetDataSend has wrong number of arguments: 3, was expecting 2 \n"},
    {"receive_new_no_args", "Q61NetDataReceive:new()",
     "Q61NetDataReceive:Q61NetDataReceive has wrong number of arguments: 0, was expecting 2 \n"},
    {"convert2chars_one_arg", "Q61NetDataSend:new(1, 'a'):convert2chars(1)",
     "Q61NetDataSend:convert2chars has wrong number of arguments: 1, was expecting 0 \n"},
    {"getCode_one_arg", "Q61NetDataReceive:new('', 0):getCode(1)",
     "Q61NetDataReceive:getCode has wrong number of arguments: 1, was expecting 0 \n"},
    {"getIsCompress_one_arg", "Q61NetDataReceive:new('', 0):getIsCompress(1)",
     "Q61NetDataReceive:getIsCompress has wrong number of arguments: 1, was expecting 0 \n"},
    {"getMsg_two_args", "Q61NetDataReceive:new('', 0):getMsg(1, 2)",
     "Q61NetDataReceive:getMsg has wrong number of arguments: 2, was expecting 0 \n"},
    {"getMsgId_one_arg", "Q61NetDataReceive:new('', 0):getMsgId(nil)",
     "Q61NetDataReceive:getMsgId has wrong number of arguments: 1, was expecting 0 \n"},
    {"getData_one_arg", "Q61NetDataReceive:new('', 0):getData({})",
     "Q61NetDataReceive:getData has wrong number of arguments: 1, was expecting 0 \n"},
    {"send_id_table", "Q61NetDataSend:new({}, 'a')",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataSend_constructor'"},
    {"send_id_nil", "Q61NetDataSend:new(nil, 'a')",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataSend_constructor'"},
    {"send_id_text", "Q61NetDataSend:new('one', 'a')",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataSend_constructor'"},
    {"send_data_boolean", "Q61NetDataSend:new(1, true)",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataSend_constructor'"},
    {"receive_body_table", "Q61NetDataReceive:new({}, 1)",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataReceive_constructor'"},
    {"receive_length_text", "Q61NetDataReceive:new('', 'x')",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataReceive_constructor'"},
    {"receive_length_nil", "Q61NetDataReceive:new('', nil)",
     "invalid arguments in function 'lua_Q61NetData_Q61NetDataReceive_constructor'"},
};

// Each instance runs GamenetLua's SetUp, so both classes are registered and the stack is empty
// before the chunk runs.
class BindingErrors : public GamenetLua, public ::testing::WithParamInterface<ErrorCase> {};

// Makes gtest print the failing chunk instead of the struct's raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.chunk; }

// Whole strings are compared, so any change in a binding's wording, spacing or trailing newline
// fails the case.
TEST_P(BindingErrors, RaiseTheExactText) { EXPECT_EQ(runError(GetParam().chunk), GetParam().error); }

// The lambda turns each case's name into the test's suffix, for example
// Gamenet/BindingErrors.RaiseTheExactText/send_id_nil.
INSTANTIATE_TEST_SUITE_P(Gamenet, BindingErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& test) { return std::string(test.param.name); });

using BindingRegistration = GamenetLua;

// tolua.type reports the name a class was registered under. Calling it on the result of new shows
// that new returns userdata of that class.
TEST_F(BindingRegistration, ClassesAreRegisteredUnderTheirOwnNames) {
    EXPECT_EQ(bytesOf("return tolua.type(Q61NetDataSend:new(1, ''))"), "Q61NetDataSend");
    EXPECT_EQ(bytesOf("return tolua.type(Q61NetDataReceive:new('', 0))"), "Q61NetDataReceive");
    // Only the listed functions are bound: the native read accessors of a request are not.
    EXPECT_EQ(bytesOf("return tostring(Q61NetDataSend.getMsgId) .. tostring(Q61NetDataSend.getData)"), "nilnil");
}

// Two successful calls to new must add exactly two objects to the current autorelease pool. Three
// failing calls (wrong id type, wrong count, wrong length type) must add none, so a failed
// constructor raises before anything is created. The count holds only while the pool is not
// drained between the calls.
TEST_F(BindingRegistration, NewObjectsAreAutoreleasedAndFailedCallsMakeNone) {
    const cocos2d::AutoreleasePool* pool = cocos2d::PoolManager::getInstance()->getCurrentPool();
    ASSERT_NE(pool, nullptr);
    const size_t before = pool->size();
    bytesOf("return tostring(Q61NetDataSend:new(1, 'a'))");
    bytesOf("return tostring(Q61NetDataReceive:new('', 0))");
    EXPECT_EQ(pool->size(), before + 2);
    runError("Q61NetDataSend:new({}, 'a')");
    runError("Q61NetDataSend:new(1)");
    runError("Q61NetDataReceive:new('', 'x')");
    EXPECT_EQ(pool->size(), before + 2);
}

}  // namespace
