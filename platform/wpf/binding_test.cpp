/*
 * Tests bindings from the outside: each test binds or sets a property of a TextBox, then compares
 * the box's value and the source's count of setter calls with what is expected. The Bind helper
 * turns a row of settings into a live expression, and the Source fixture makes an unwanted write
 * visible even when it would store the same text. The last two tests leave bindings aside and
 * check property registration, validation, change callbacks and the view of properties through
 * reflection.
 */
#include "platform/wpf/binding.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clr/exception.h"
#include "tests/wpf_test_elements.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;
using Testing::TextBox;

// A source object with a string property "Text" that counts its setter's calls and an Int32
// property "Number".
class Source : public Clr::Object {
public:
    static const Clr::Type& ClassType() {
        static const Clr::Type& type =
            Clr::TypeBuilder(u"Fixture.BindingSource")
                .Property(
                    u"Text", Clr::Types::String(),
                    [](Clr::Object* o) { return Clr::Value(static_cast<Source*>(o)->text); },
                    [](Clr::Object* o, const Clr::Value& v) {
                        // The casts are unchecked, so these accessors rely on being called with a
                        // Source.
                        auto* self = static_cast<Source*>(o);
                        self->text = v.Get<std::u16string>();
                        // Counting calls rather than comparing text also reveals a write that
                        // stores the value the source already had.
                        ++self->writes;
                    })
                .Property(
                    u"Number", Clr::Types::Int32(),
                    [](Clr::Object*) { return Clr::Value(int32_t{7}); }, nullptr)
                .Build();
        return type;
    }
    Source() : Object(ClassType()) {}
    std::u16string text = u"from source";
    int writes = 0;
};

// The defaulted path suits most tests; the source may be null, which gives a binding with nothing
// to read or write.
Clr::Ref<BindingExpression> Bind(TextBox& box, const DependencyProperty& property,
                                 Clr::Ref<Source> source, BindingMode mode,
                                 UpdateSourceTrigger trigger, std::u16string path = u"Text") {
    Binding binding(std::move(path));
    binding.Mode = mode;
    binding.Trigger = trigger;
    binding.Source = source;
    return BindingOperations::SetBinding(box, property, binding);
}

// Runs a table of mode, trigger, property and last action, where writes says whether that last
// action alone must call the setter. A row such as TwoWay, Default, Text appears with both
// TargetSet and FocusLost, which shows that the write waits for the focus to leave.
TEST(WpfBinding, WhenTheSourceSetterRuns) {
    enum Action { TargetSet, FocusLost, UpdateSource };
    using M = BindingMode;
    using T = UpdateSourceTrigger;
    const DependencyProperty& text = *TextBox::TextProperty();        // LostFocus by default
    const DependencyProperty& caption = *TextBox::CaptionProperty();  // PropertyChanged
    struct Case {
        M mode;
        T trigger;
        const DependencyProperty* property;
        Action action;
        bool writes;
    } cases[] = {
        {M::TwoWay, T::Default, &caption, TargetSet, true},
        {M::TwoWay, T::Default, &text, TargetSet, false},
        {M::TwoWay, T::Default, &text, FocusLost, true},
        {M::TwoWay, T::Default, &caption, FocusLost, false},
        {M::TwoWay, T::PropertyChanged, &text, TargetSet, true},
        {M::TwoWay, T::LostFocus, &caption, FocusLost, true},
        {M::TwoWay, T::LostFocus, &caption, TargetSet, false},
        {M::TwoWay, T::Explicit, &caption, TargetSet, false},
        {M::TwoWay, T::Explicit, &text, FocusLost, false},
        {M::TwoWay, T::Explicit, &text, UpdateSource, true},
        {M::TwoWay, T::Default, &caption, UpdateSource, true},
        {M::OneWayToSource, T::Default, &caption, TargetSet, true},
        {M::OneWayToSource, T::Explicit, &text, UpdateSource, true},
        {M::OneWay, T::PropertyChanged, &caption, TargetSet, false},
        {M::OneWay, T::LostFocus, &text, FocusLost, false},
        {M::OneWay, T::Explicit, &text, UpdateSource, false},
        {M::OneTime, T::PropertyChanged, &caption, TargetSet, false},
        {M::OneTime, T::Default, &text, UpdateSource, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(c.mode) << " trigger "
                     << static_cast<int>(c.trigger) << (c.property == &text ? " Text" : " Caption")
                     << " action " << static_cast<int>(c.action));
        // Fresh elements and a fresh source for each row keep focus, bindings and counts from
        // carrying over.
        auto stops = Clr::New<Testing::ThreeStops>();
        auto shown = Testing::Show(stops);
        TextBox& box = *stops->boxes[0];
        auto source = Clr::New<Source>();
        auto expression = Bind(box, *c.property, source, c.mode, c.trigger);
        // OneWayToSource does not read the source, so the box still has its empty default; the
        // other modes show the source's text.
        EXPECT_EQ(box.GetValue(*c.property),
                  Clr::Value(c.mode == M::OneWayToSource ? u"" : u"from source"));
        EXPECT_EQ(source->writes, 0);  // reading the source writes nothing back
        // The box must hold the focus first, or moving it to the second box later would not be a
        // loss of focus for this one.
        ASSERT_TRUE(box.Focus());
        // This write runs for all rows, whatever the action is, so that there is a changed value
        // to send.
        box.SetValue(*c.property, u"typed");
        // Drops the write that SetValue may have caused. For TwoWay, Default, Caption the count
        // goes to 1 at SetValue and back to 0 here, so a later FocusLost must leave it at 0.
        if (c.action != TargetSet) source->writes = 0;
        if (c.action == FocusLost) {
            ASSERT_TRUE(stops->boxes[1]->Focus());
        }
        if (c.action == UpdateSource) expression->UpdateSource();
        // Exactly one call is expected, so a value sent twice fails as well as one not sent.
        EXPECT_EQ(source->writes, c.writes ? 1 : 0);
        if (c.writes) {
            EXPECT_EQ(source->text, u"typed");
        }
        shown->Dispose();
    }
}

// Uses TwoWay with PropertyChanged, the setting in which a value read from the source would be
// sent straight back if Store did not know that it came from the binding.
TEST(WpfBinding, UpdateTargetReadsAgainWithoutEchoAndRefusesOtherThreads) {
    auto box = Clr::New<TextBox>();
    auto source = Clr::New<Source>();
    auto expression = Bind(*box, *TextBox::CaptionProperty(), source, BindingMode::TwoWay,
                           UpdateSourceTrigger::PropertyChanged);
    // Changing the field directly bypasses the setter, so the count stays at 0 and the box does
    // not learn of the change until UpdateTarget.
    source->text = u"changed";
    expression->UpdateTarget();
    EXPECT_EQ(box->GetValue(*TextBox::CaptionProperty()), Clr::Value(u"changed"));
    EXPECT_EQ(source->writes, 0);

    // A new text makes a transfer from the other thread detectable: if it went through, the box
    // would show "later" instead of "changed".
    source->text = u"later";
    bool refused = false;
    bool touched = false;
    // The expected exceptions are caught inside the thread, since one that leaves a thread's
    // function ends the process. The results go into flags that are read after join, which also
    // keeps the captured locals alive long enough.
    std::thread other([&] {
        try {
            expression->UpdateTarget();
        } catch (const Clr::InvalidOperationException&) {
            refused = true;
        }
        try {
            box->GetValue(*TextBox::CaptionProperty());
            touched = true;
        } catch (const Clr::InvalidOperationException&) {
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(touched);
    EXPECT_EQ(box->GetValue(*TextBox::CaptionProperty()), Clr::Value(u"changed"));
    // The refused calls must leave the binding in place as well as the value.
    EXPECT_EQ(BindingOperations::GetBindingExpression(*box, *TextBox::CaptionProperty()),
              expression);
    BindingOperations::ClearBinding(*box, *TextBox::CaptionProperty());
    EXPECT_EQ(BindingOperations::GetBindingExpression(*box, *TextBox::CaptionProperty()), nullptr);
    EXPECT_EQ(box->GetValue(*TextBox::CaptionProperty()), Clr::Value(u""));
    // The source still says "later", so an empty caption afterwards proves that nothing was
    // transferred.
    expression->UpdateTarget();  // a cleared expression no longer reaches the box
    EXPECT_EQ(box->GetValue(*TextBox::CaptionProperty()), Clr::Value(u""));
}

// Three ways to have no usable source value: the path names no property, the property gives the
// Int32 7 to a string property, or there is no source at all.
TEST(WpfBinding, AMissingPathOrAValueThePropertyCannotHoldGivesTheDefault) {
    struct Case {
        const char16_t* path;
        bool withSource;
    } cases[] = {{u"Missing", true}, {u"Number", true}, {u"Text", false}};
    for (const Case& c : cases) {
        auto box = Clr::New<TextBox>();
        // A local value set beforehand tells the default apart from a box that was merely left
        // alone: the result must be "" and not "local".
        box->SetValue(*TextBox::CaptionProperty(), u"local");
        auto expression =
            Bind(*box, *TextBox::CaptionProperty(), c.withSource ? Clr::New<Source>() : nullptr,
                 BindingMode::TwoWay, UpdateSourceTrigger::PropertyChanged, c.path);
        EXPECT_EQ(box->GetValue(*TextBox::CaptionProperty()), Clr::Value(u""));
        // The PropertyChanged trigger makes this call try UpdateSource by itself, and the next
        // line tries it directly. Both must return quietly, because Missing and the null source
        // have no property to write and Number has no setter.
        box->SetValue(*TextBox::CaptionProperty(), u"typed");  // nothing to write to
        expression->UpdateSource();
    }
}

TEST(WpfBinding, SetValueChecksTypeAndValidationAndRunsTheChangedCallback) {
    // Static, so that the callback below can use it without a capture; cleared because it outlives
    // a single run of the test.
    static std::vector<std::u16string> changes;
    changes.clear();
    // Static because a name can be registered once per owner type: running the test again in the
    // same process would otherwise throw here.
    static auto property = DependencyProperty::Register(
        u"Even", Clr::Types::Int32(), TextBox::ClassType(),
        {int32_t{0}, UpdateSourceTrigger::PropertyChanged,
         [](DependencyObject&, const DependencyProperty& p, const Clr::Value& o,
            const Clr::Value& n) {
             // Adding the number to u'0' gives a readable digit for 0 to 9 only, which is enough
             // for the values used: 0 and 4 give "Even:0->4".
             changes.push_back(p.Name() + u":" + static_cast<char16_t>(u'0' + o.Get<int32_t>()) +
                               u"->" + static_cast<char16_t>(u'0' + n.Get<int32_t>()));
         }},
        [](const Clr::Value& v) { return v.Get<int32_t>() % 2 == 0; });
    auto box = Clr::New<TextBox>();
    box->SetValue(*property, int32_t{4});
    box->SetValue(*property, int32_t{4});  // unchanged: no callback
    // An odd number, a string and an empty value are refused before anything is stored, so none of
    // them adds to changes.
    EXPECT_THROW(box->SetValue(*property, int32_t{3}), Clr::ArgumentException);
    EXPECT_THROW(box->SetValue(*property, u"4"), Clr::ArgumentException);
    EXPECT_THROW(box->SetValue(*property, Clr::Value()), Clr::ArgumentException);
    // Dropping the local 4 uncovers the default 0, which counts as a change and gives the second
    // entry, "Even:4->0".
    box->ClearValue(*property);
    EXPECT_EQ(changes, (std::vector<std::u16string>{u"Even:0->4", u"Even:4->0"}));
    EXPECT_THROW(DependencyProperty::Register(u"Even", Clr::Types::Int32(), TextBox::ClassType()),
                 Clr::ArgumentException);
    // The name is new on this type, so the exception comes from the default, a string for an Int32
    // property.
    EXPECT_THROW(DependencyProperty::Register(u"Odd", Clr::Types::Int32(), TextBox::ClassType(),
                                              {u"text", UpdateSourceTrigger::Default, {}}),
                 Clr::ArgumentException);
}

TEST(WpfBinding, ReflectionSeesThePropertiesAsStaticFields) {
    const Clr::Type& type = TextBox::ClassType();
    const auto flags =
        Clr::BindingFlags::Public | Clr::BindingFlags::Static | Clr::BindingFlags::FlattenHierarchy;
    const Clr::FieldInfo* field = type.GetField(u"TextProperty", flags);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FieldType().FullName(), u"System.Windows.DependencyProperty");
    // The field is static, so it is read without an object.
    auto property = Clr::RefCast<DependencyProperty>(field->GetValue(nullptr).ToObject());
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->Name(), u"Text");
    EXPECT_EQ(property->PropertyType().FullName(), u"System.String");
    // Compares addresses, as a type is represented by one shared object.
    EXPECT_EQ(&property->OwnerType(), &type);
    // Inherited ones are seen through the flattened hierarchy only.
    EXPECT_NE(type.GetField(u"WidthProperty", flags), nullptr);
    EXPECT_NE(type.GetField(u"IsEnabledProperty", flags), nullptr);
    // Without the flags the inherited static field is not found, although the same name was found
    // with them above.
    EXPECT_EQ(type.GetField(u"WidthProperty"), nullptr);
    EXPECT_EQ(type.FullName(), u"Fixture.TextBox");
    EXPECT_EQ(Grid::ClassType().FullName(), u"System.Windows.Controls.Grid");
    EXPECT_TRUE(FrameworkElement::ClassType().IsAssignableFrom(Grid::ClassType()));

    // A field may be declared as an Object and carry a property registered under another name.
    static const Clr::Type& odd = Clr::TypeBuilder(u"Fixture.OddFields").Build();
    // Static, so that the field's getter below can return it without a capture.
    static const auto foo = DependencyProperty::Register(u"Foo", Clr::Types::Double(), odd);
    static const Clr::Type& holder = Clr::TypeBuilder(u"Fixture.OddHolder")
                                         .StaticField(
                                             u"BarProperty", Clr::Types::Object(),
                                             [](Clr::Object*) { return Clr::Value(foo); }, nullptr)
                                         .Build();
    const Clr::FieldInfo* bar = holder.GetField(u"BarProperty");
    EXPECT_EQ(&bar->FieldType(), &Clr::Types::Object());
    const Clr::Value value = bar->GetValue(nullptr);
    // The value reports the type of the object it holds, not the Object type the field was
    // declared with.
    EXPECT_EQ(value.GetType(), &DependencyProperty::ClassType());
    EXPECT_EQ(Clr::RefCast<DependencyProperty>(value.ToObject())->Name(), u"Foo");
}

}  // namespace
