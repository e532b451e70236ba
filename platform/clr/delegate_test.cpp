/*
 * Tests binding, combining and invoking delegates through a Listener fixture whose methods write
 * to a log. Each test owns one log string and hands its address to the listeners, so the text
 * shows which methods ran and in what order. The second test goes through a table of delegate
 * types and method names, some of which must bind and the rest be refused.
 */
#include "platform/clr/delegate.h"

#include <gtest/gtest.h>

#include "platform/clr/exception.h"

namespace {

using namespace Platform::Clr;

// Appends its name and the method's name to a shared log whenever a method runs.
class Listener : public Object {
public:
    static const Type& ClassType() {
        // The signatures differ on purpose: no parameters, exact ones, wider ones, a value type, a
        // result, and one method that is not public.
        static const Type& type =
            TypeBuilder(u"Fixture.Listener")
                .Method(u"OnAction", Types::Void(), {}, Log(u"OnAction"))
                .Method(u"OnEvent", Types::Void(), {&Types::Object(), &Types::EventArgs()},
                        Log(u"OnEvent"))
                .Method(u"OnObjects", Types::Void(), {&Types::Object(), &Types::Object()},
                        Log(u"OnObjects"))
                .Method(u"OnNumber", Types::Void(), {&Types::Int32()}, Log(u"OnNumber"))
                .Method(u"Answer", Types::Int32(), {}, Log(u"Answer"))
                .Method(u"Hidden", Types::Void(), {}, Log(u"Hidden"), Access::NonPublic)
                .Build();
        return type;
    }
    explicit Listener(std::u16string name, std::u16string* log)
        : Object(ClassType()), name(std::move(name)), log(log) {}

    std::u16string name;
    // Not owned; the string must outlive the listener. The tests declare it first, so it is
    // destroyed last.
    std::u16string* log;

private:
    // Makes the body of one method. The name is captured by value because the function is kept in
    // the type long after this call returns.
    static MethodInfo::Function Log(std::u16string method) {
        return [method](Object* target, const Arguments&) -> Value {
            // The cast is unchecked, so these functions must be called only with a Listener as
            // target.
            auto* self = static_cast<Listener*>(target);
            *self->log += self->name + u"." + method + u";";
            // Only Answer is declared with a result, so the others give an empty Value.
            return method == u"Answer" ? Value(int32_t{42}) : Value();
        };
    }
};

TEST(ClrDelegate, CombineKeepsOrderAndInvokeCallsEveryEntry) {
    std::u16string log;
    auto a = New<Listener>(u"a", &log);
    auto b = New<Listener>(u"b", &log);
    auto c = New<Listener>(u"c", &log);
    const Type& action = Types::Action();
    auto da = Delegate::CreateDelegate(action, a, u"OnAction");
    auto db = Delegate::CreateDelegate(action, b, u"OnAction");
    auto dc = Delegate::CreateDelegate(action, c, u"OnAction");

    // Null operands add nothing: the inner calls give da and dc back, db and dc make a list of
    // two, and the whole holds three.
    auto all = Delegate::Combine(Delegate::Combine(da, nullptr),
                                 Delegate::Combine(db, Delegate::Combine(nullptr, dc)));
    EXPECT_EQ(all->GetInvocationList().size(), 3u);
    all->Invoke({});
    EXPECT_EQ(log, u"a.OnAction;b.OnAction;c.OnAction;");
    log.clear();
    // The parts stay as they were; a delegate may appear twice.
    Delegate::Combine(dc, da)->Invoke({});
    // da and dc are already part of all, yet this pair calls only its own two entries.
    EXPECT_EQ(log, u"c.OnAction;a.OnAction;");
    log.clear();
    // Reflection reaches the same list through the type's Invoke.
    action.GetMethod(u"Invoke")->Invoke(all.get(), {});
    // The log was cleared before, so these three entries come from the call through reflection
    // alone.
    EXPECT_EQ(log, u"a.OnAction;b.OnAction;c.OnAction;");

    auto handler = Delegate::CreateDelegate(Types::EventHandler(), a, u"OnEvent");
    // Both are delegates, but Action and EventHandler are different types.
    EXPECT_THROW(Delegate::Combine(da, handler), ArgumentException);
    // No arguments where the signature has two parameters.
    EXPECT_THROW(handler->Invoke({}), ArgumentException);
    // The count is right this time, so the type check has to refuse: an Int32 is no EventArgs.
    EXPECT_THROW(handler->Invoke({Value(), int32_t{1}}), ArgumentException);
}

TEST(ClrDelegate, CreateDelegateChecksTheMethodAgainstTheSignature) {
    std::u16string log;
    auto target = New<Listener>(u"t", &log);
    // A delegate type that returns Object, to try a method whose Int32 result would need boxing.
    const Type& answerType =
        TypeBuilder(u"Fixture.AnswerHandler").DelegateSignature(Types::Object(), {}).Build();
    struct Case {
        const Type* type;
        const char16_t* method;
        bool binds;
    } cases[] = {
        {&Types::Action(), u"OnAction", true},
        {&Types::Action(), u"OnEvent", false},  // too many parameters
        {&Types::EventHandler(), u"OnAction", false},
        {&Types::EventHandler(), u"OnEvent", true},
        {&Types::EventHandler(), u"OnObjects", true},  // a wider parameter takes EventArgs
        {&Types::EventHandler(), u"OnNumber", false},
        {&Types::Action(), u"Answer", false},  // a result where none is expected
        {&answerType, u"Answer", false},       // Int32 is no reference type
        {&Types::Action(), u"Hidden", false},
        {&Types::Action(), u"Missing", false},
        {&Types::Object(), u"OnAction", false},  // no delegate type
        {&Types::MulticastDelegate(), u"OnAction", false},
    };
    for (const Case& c : cases) {
        // Names the method in the output of a failing row. The conversion to narrow characters is
        // enough for these ASCII names.
        SCOPED_TRACE(
            std::string(c.method, c.method + std::char_traits<char16_t>::length(c.method)));
        if (c.binds) {
            // The delegate must carry the requested type itself, compared by address.
            EXPECT_EQ(&Delegate::CreateDelegate(*c.type, target, c.method)->GetType(), c.type);
        } else {
            EXPECT_THROW(Delegate::CreateDelegate(*c.type, target, c.method), ArgumentException);
        }
    }
    // Action and OnAction bind in the table above, so the null target alone causes this error.
    EXPECT_THROW(Delegate::CreateDelegate(Types::Action(), nullptr, u"OnAction"),
                 ArgumentNullException);
}

}  // namespace
