/*
 * Checks how WWPFInterop pairs the members of a control type with those a MemberSource offers, and
 * how it lists a type's properties and events. The bind tests fill a source, pass it to GetBinds
 * with a "file,type" name and inspect the binds that land in the WBindCollection. The lookup tests
 * hand in containers that already hold an entry, to show what a call keeps. Expected values depend
 * on the members of the test controls, so a change to Ns.Panel or Ns.Shadow has to be followed
 * here.
 */
#include "hosting/wpf/wpf_interop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hosting/binding/binds.h"
#include "tests/member_source.h"

using namespace Framework;
using WexoPlatform::WexoStringW;
using WexoTest::MemberSource;

namespace {

const wchar_t kPanel[] = L"Controls.dll,Ns.Panel";

// Returns a step that adds a property with the value T{} once a source is given to it, so a table
// row can describe its member before the source exists. The lambda copies the pointer and not the
// text, so the name must outlive the row, as a literal does.
template <class T>
std::function<void(MemberSource&)> Member(const wchar_t* name, bool readOnly = false) {
    return [=](MemberSource& source) { source.Value<T>(name, T{}, readOnly); };
}
std::function<void(MemberSource&)> Plain(const wchar_t* name) {
    return [=](MemberSource& source) { source.PlainEvent(name); };
}
std::function<void(MemberSource&)> WithString(const wchar_t* name) {
    return [=](MemberSource& source) { source.StringEvent(name); };
}

// Each row gets a fresh source with one member, so the collection ends up with one bind or none.
// The same member appears with fitting and unfitting types: Count binds as int but not as double,
// and Close on Ns.Plain binds as a string property but not as an event.
TEST(GetBindsTest, MemberSignatureAndPropertyTypeChooseTheBind) {
    enum Kind { kNone, kData, kEvent };
    struct Row {
        const wchar_t* control;
        const wchar_t* member;
        std::function<void(MemberSource&)> add;
        Kind kind;
        // Null unless the row expects a data bind; only the data branch below dereferences it.
        const runtime_type_base* dataType;
        // Compared for kData rows only; in the other rows the value is a filler.
        BindTypeEnum bindType;
    };
    const runtime_type_base& text = runtime_type<WexoStringW>::signature;
    const runtime_type_base& integer = runtime_type<int>::signature;
    const runtime_type_base& big = runtime_type<std::int64_t>::signature;
    // The types must match exactly, with no numeric conversion: Flags binds as unsigned and not as
    // int, Checked as int and not as bool. Names are case-sensitive, so "text" finds nothing where
    // "Text" does.
    const Row rows[] = {
        {kPanel, L"Text", Member<WexoStringW>(L"Text"), kData, &text, kBindReadWrite},
        {kPanel, L"Text", Member<WexoStringW>(L"Text", true), kData, &text, kBindReadOnly},
        {kPanel, L"Count", Member<int>(L"Count"), kData, &integer, kBindReadWrite},
        {kPanel, L"Count", Member<double>(L"Count"), kNone, nullptr, kBindOneTime},
        {kPanel, L"Big", Member<std::int64_t>(L"Big"), kData, &big, kBindReadWrite},
        {kPanel, L"Handle", Member<std::int64_t>(L"Handle", true), kData, &big, kBindReadOnly},
        {kPanel, L"Flags", Member<unsigned>(L"Flags"), kData, &runtime_type<unsigned>::signature,
         kBindReadWrite},
        {kPanel, L"Flags", Member<int>(L"Flags"), kNone, nullptr, kBindOneTime},
        {kPanel, L"Value", Member<double>(L"Value", true), kData, &runtime_type<double>::signature,
         kBindReadOnly},
        {kPanel, L"Checked", Member<int>(L"Checked"), kData, &integer, kBindReadWrite},
        {kPanel, L"Checked", Member<bool>(L"Checked"), kNone, nullptr, kBindOneTime},
        {kPanel, L"Other", Member<int>(L"Other"), kNone, nullptr, kBindOneTime},
        {kPanel, L"Foo", Member<WexoStringW>(L"Foo"), kData, &text, kBindReadWrite},
        {kPanel, L"Bar", Member<WexoStringW>(L"Bar"), kNone, nullptr, kBindOneTime},
        {kPanel, L"text", Member<WexoStringW>(L"text"), kNone, nullptr, kBindOneTime},
        {kPanel, L"Close", Plain(L"Close"), kEvent, nullptr, kBindReadWrite},
        {kPanel, L"Clicked", WithString(L"Clicked"), kEvent, nullptr, kBindReadWrite},
        {kPanel, L"Run", Plain(L"Run"), kNone, nullptr, kBindOneTime},
        {L"Controls.dll,Ns.Plain", L"Close", Plain(L"Close"), kNone, nullptr, kBindOneTime},
        {L"Controls.dll,Ns.Plain", L"Close", Member<WexoStringW>(L"Close"), kData, &text,
         kBindReadWrite},
    };
    for (const Row& row : rows) {
        // Several rows share a control and a member, so the kind helps to tell them apart in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.control) + L" " + row.member) +
                     " row kind " + std::to_string(row.kind));
        MemberSource source;
        row.add(source);
        WBindCollection binds;
        WWPFInterop::Instance().GetBinds(row.control, source, binds);
        EXPECT_EQ(binds.Count(), row.kind == kNone ? 0u : 1u);
        IBaseBind* bind = nullptr;
        // A kNone row ends here, since it has no bind to inspect.
        if (!binds.Lookup(row.member, bind)) continue;
        EXPECT_EQ(bind->DataContext(), row.control);
        if (row.kind == kEvent) {
            auto* event = dynamic_cast<IEventBind*>(bind);
            // The cast gives null for a bind of another kind; ASSERT leaves the whole test before
            // the pointer is used, so later rows do not run either.
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->UpdateType(), kUpdateEvent);
            EXPECT_TRUE(event->IsInvokable());
            continue;
        }
        auto* data = dynamic_cast<IBaseDataBind*>(bind);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->DataType() == *row.dataType);
        EXPECT_EQ(data->BindType(), row.bindType);
        EXPECT_EQ(data->UpdateType(), kUpdateOnChange);
    }
}

// The qualified name joins control, source and member with "::", which puts "Doc" in the middle
// here.
TEST(GetBindsTest, ReadOnlyDoubleIsNamedAfterControlSourceAndMember) {
    MemberSource source;
    source.Value<double>(L"Value", 2.5, true);
    source.PlainEvent(L"Close");
    // The reference is kept so that the call count can be read after Invoke.
    MemberSource::Event& clicked = source.StringEvent(L"Clicked");
    WBindCollection binds;
    WWPFInterop::Instance().GetBinds(kPanel, source, binds);
    IBaseBind* bind = nullptr;
    ASSERT_TRUE(binds.Lookup(L"Value", bind));
    EXPECT_EQ(bind->QualifiedName(), L"Controls.dll,Ns.Panel::Doc::Value");
    // Starts at 0 so that 2.5 can only have come from the source.
    double value = 0;
    static_cast<IDataBind<double>*>(bind)->ReadDataSource(value);
    EXPECT_EQ(value, 2.5);
    // "Clicked" takes a string but the name carries no argument: the bind calls nothing.
    ASSERT_TRUE(binds.Lookup(L"Clicked", bind));
    static_cast<IEventBind*>(bind)->Invoke();
    EXPECT_EQ(clicked.calls, 0);
}

// The collection is not cleared between the calls, so the final count of one shows that the name
// is replaced and not added twice.
TEST(GetBindsTest, ASecondCallReplacesTheBinds) {
    MemberSource source;
    source.Value<int>(L"Count", 1);
    WBindCollection binds;
    WWPFInterop::Instance().GetBinds(kPanel, source, binds);
    IBaseBind* first = nullptr;
    ASSERT_TRUE(binds.Lookup(L"Count", first));
    WWPFInterop::Instance().GetBinds(kPanel, source, binds);
    IBaseBind* second = nullptr;
    ASSERT_TRUE(binds.Lookup(L"Count", second));
    EXPECT_NE(first, second);  // the first was deleted by Add; ASan sees any later use
    EXPECT_EQ(binds.Count(), 1u);
}

// The source holds Count and Text, which both bind on Ns.Panel, so an empty collection is due to
// the control name alone.
TEST(GetBindsTest, BadInputAddsNothingOrCostsOneBind) {
    MemberSource source;
    source.Value<int>(L"Count", 1);
    source.Value<WexoStringW>(L"Text", L"t");
    for (const wchar_t* name : {L"Controls.dll,Ns.Missing", L"Missing.dll,Ns.Panel", L"Ns.Panel",
                                L"Controls.dll,Ns.NotElement", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        WBindCollection binds;
        WWPFInterop::Instance().GetBinds(name, source, binds);
        EXPECT_EQ(binds.Count(), 0u);
        WWPFInterop::PropertyMap properties;
        // Ns.NotElement answers true and still adds no property, so the result alone does not tell
        // whether the map was filled.
        EXPECT_EQ(WWPFInterop::Instance().LookupProperties(name, properties),
                  std::wstring(name) == L"Controls.dll,Ns.NotElement");
        EXPECT_TRUE(properties.empty());
    }

    // Looking the accessor of "Big" up throws: only that bind is lost.
    source.AddSignature(L"Big", runtime_type<std::int64_t>::signature);
    source.ThrowOnLookup(L"get_Big");
    WBindCollection binds;
    WWPFInterop::Instance().GetBinds(kPanel, source, binds);
    IBaseBind* bind = nullptr;
    EXPECT_TRUE(binds.Lookup(L"Count", bind));
    EXPECT_TRUE(binds.Lookup(L"Text", bind));
    EXPECT_FALSE(binds.Lookup(L"Big", bind));
    EXPECT_EQ(binds.Count(), 2u);
}

// The map is seeded with Count, and that entry survives the call just as a derived type's property
// wins over a later one of the same name.
TEST(LookupTest, PropertiesKeepTheFirstValueOfAName) {
    WWPFInterop::PropertyMap properties{{L"Count", L"Mine"}};
    ASSERT_TRUE(WWPFInterop::Instance().LookupProperties(L"Controls.dll,Ns.Shadow", properties));
    EXPECT_EQ(properties[L"Text"], L"System.Double");  // the derived type's own comes first
    EXPECT_EQ(properties[L"Count"], L"Mine");
    EXPECT_EQ(properties[L"Foo"], L"System.String");
    EXPECT_EQ(properties[L"Checked"], L"System.Boolean");
    EXPECT_EQ(properties[L"Handle"], L"System.IntPtr");
    // Uses count because operator[] would insert the missing name.
    EXPECT_EQ(properties.count(L"Bar"), 0u);
    EXPECT_EQ(properties.count(L"Broken"), 0u);
}

// The same list goes through three calls: Panel adds two names to the seeded one, the missing type
// fails and adds none, and Plain succeeds without adding any, which leaves three.
TEST(LookupTest, EventsAreAppended) {
    WWPFInterop::EventList events{L"Mine"};
    ASSERT_TRUE(WWPFInterop::Instance().LookupEvents(kPanel, events));
    EXPECT_EQ(events, (WWPFInterop::EventList{L"Mine", L"Close", L"Clicked"}));
    EXPECT_FALSE(WWPFInterop::Instance().LookupEvents(L"Controls.dll,Ns.Missing", events));
    EXPECT_TRUE(WWPFInterop::Instance().LookupEvents(L"Controls.dll,Ns.Plain", events));
    EXPECT_EQ(events.size(), 3u);
}

}  // namespace
