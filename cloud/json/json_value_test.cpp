/*
 * Tests the JSON containers, their typed readers and the way Any and Variant carry them. The
 * helpers build objects and arrays from short literal lists, and the cases then check order,
 * ownership and equality through the public interface. The longest test runs a table of operations
 * on three objects and compares each with a plain model after every step. Several cases compare
 * addresses instead of values, to show that a value was moved or reused and not copied.
 */
#include "cloud/json/json_value.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Json::Array;
using Json::Object;
using Json::String;
using WexoUtils::Any;

// Moves the value to the heap, since Insert and Append take ownership through a unique_ptr.
std::unique_ptr<Any> V(Any value) { return std::make_unique<Any>(std::move(value)); }

// An object with the members in the given order.
Object MakeObject(std::vector<std::pair<const wchar_t*, Any>> members) {
    Object object;
    // The result of Insert is ignored, so a repeated key in the list would silently keep its first
    // value.
    for (auto& [key, value] : members) object.Insert(key, V(std::move(value)));
    return object;
}

Array MakeArray(std::vector<Any> items) {
    Array array;
    // Even an empty Any becomes an allocated element here; a null element has to be appended
    // separately.
    for (auto& item : items) array.Append(V(std::move(item)));
    return array;
}

std::vector<std::wstring> Keys(const Object& object) {
    std::vector<std::wstring> keys;
    // Builds each text from a bare pointer, so it would stop at an embedded NUL; use it only for
    // keys without one.
    for (const auto& member : object) keys.emplace_back(member.first.GetString());
    return keys;
}

TEST(JsonObjectTest, FirstValueOfAKeyWinsAndOrderIsInsertionOrder) {
    Object object;
    EXPECT_TRUE(object.Insert(L"b", V(1.0)));
    EXPECT_TRUE(object.Insert(L"a", V(2.0)));
    // The refused value is deleted by Insert; the first one, 1.0, must still be found below.
    EXPECT_FALSE(object.Insert(L"b", V(3.0)));
    EXPECT_EQ(Keys(object), (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(object.Find(L"b")->Get<double>(), 1.0);
    EXPECT_EQ(object.Find(L"B"), nullptr);
    EXPECT_EQ(object.Find(L""), nullptr);

    // Keys with embedded NULs and beyond the Basic Multilingual Plane are distinct keys.
    EXPECT_TRUE(object.Insert(String(L"a\0x", 3), V(4.0)));
    // In UTF-16 this character begins with the unit D83D, which sorts before FFFD although its
    // code point is higher. Having both keys present exercises the lookup's ordering by code
    // units.
    EXPECT_TRUE(object.Insert(L"\U0001F600", V(5.0)));
    EXPECT_TRUE(object.Insert(L"\uFFFD", V(6.0)));
    EXPECT_EQ(object.Find(String(L"a\0x", 3))->Get<double>(), 4.0);
    EXPECT_EQ(object.Find(L"\U0001F600")->Get<double>(), 5.0);
    EXPECT_EQ(object.Find(L"\uFFFD")->Get<double>(), 6.0);
    // The five are b, a, the key with the NUL, and the two keys just above; the refused duplicate
    // adds nothing.
    EXPECT_EQ(object.Size(), 5u);

    object.Clear();
    EXPECT_TRUE(object.IsEmpty());
    EXPECT_EQ(object.Find(L"a"), nullptr);
    // Succeeds only if Clear emptied the lookup as well as the list, since a key left behind would
    // be refused as a duplicate.
    EXPECT_TRUE(object.Insert(L"a", V(7.0)));
}

TEST(JsonObjectTest, CopiesKeepOrderAndAreIndependent) {
    Object inner = MakeObject({{L"n", Any(Json::Null)}});
    Object source = MakeObject({{L"z", Any(1.0)}, {L"a", Any(inner)}, {L"m", Any()}});
    // A null pointer as value, unlike member m, which holds an allocated but empty Any. The copy
    // has to preserve the difference.
    source.Insert(L"null", nullptr);

    Object copy(source);
    EXPECT_EQ(Keys(copy), (std::vector<std::wstring>{L"z", L"a", L"m", L"null"}));
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.Find(L"m")->IsEmpty());
    // Find answers null for a null value just as for an absent key, so it is the key list above
    // that proves the member was copied.
    EXPECT_EQ(copy.Find(L"null"), nullptr);

    // Changes the nested object and then a plain value of the copy. The source must keep one
    // nested member and 1.0, which a shared pointer at either level would break.
    copy.Find(L"a")->Get<Object>().Insert(L"extra", V(true));
    *copy.Find(L"z") = 2.0;
    EXPECT_EQ(source.Find(L"z")->Get<double>(), 1.0);
    EXPECT_EQ(source.Find(L"a")->Get<Object>().Size(), 1u);
    EXPECT_FALSE(copy == source);

    // Starts with a member of its own, to show that assignment replaces the old content and does
    // not merge with it.
    Object assigned = MakeObject({{L"old", Any(1.0)}});
    assigned = source;
    EXPECT_EQ(Keys(assigned), Keys(source));
    Object& self = assigned;  // self-assignment keeps the members
    assigned = self;
    EXPECT_EQ(assigned.Size(), 4u);

    Object moved(std::move(assigned));
    EXPECT_EQ(moved.Size(), 4u);
    EXPECT_TRUE(assigned.IsEmpty());
    // The lookup of the moved-from object must be empty too; a leftover node would point to a
    // value now owned by `moved`.
    EXPECT_EQ(assigned.Find(L"z"), nullptr);
    // A moved-from object can be assigned to again, and the order of the members survives both
    // moves.
    assigned = std::move(moved);
    EXPECT_EQ(Keys(assigned), Keys(source));
    EXPECT_TRUE(moved.IsEmpty());
}

// Objects beside a plain model of their members, through a table of steps: after every step
// each object must answer its lookups as its model does, whichever object its lookup nodes were
// first made in, and nothing may be reached after it is freed or left behind (the sanitizers).
TEST(JsonObjectTest, LookupFollowsTheMembersThroughCopiesMovesAndClears) {
    // The two New operations construct the target slot afresh, while the Assign operations work on
    // an object that already has its own arena. Drop destroys the object and leaves its slot
    // empty.
    enum class Op { Add, Reserve, CopyNew, MoveNew, CopyAssign, MoveAssign, Swap, Clear, Drop };
    struct Step {
        Op op;
        std::size_t target;
        // Read only by the copies, the moves and Swap; the other steps leave it at 0.
        std::size_t source;
        // The number of members for Add, or the total announced for Reserve; unused elsewhere.
        int count;
    };
    // With one node a member, the first three get one announced block. The next 40 then need
    // blocks of 4, 7, 14 and 28 nodes, as each new block is sized by the nodes carved so far, with
    // a minimum of 4.
    const Step steps[] = {
        {Op::Reserve, 0, 0, 3},    {Op::Add, 0, 0, 3},      // as many as announced
        {Op::Add, 0, 0, 40},                                // past them, several blocks
        {Op::CopyNew, 1, 0, 0},    {Op::Drop, 0, 0, 0},     // the copy outlives its source
        {Op::Add, 1, 0, 5},        {Op::MoveNew, 2, 1, 0},  // the source stays usable
        {Op::Add, 1, 0, 7},        {Op::Add, 2, 0, 7},        {Op::Drop, 1, 0, 0},
        {Op::Add, 2, 0, 1},        {Op::CopyNew, 0, 2, 0},    {Op::MoveNew, 1, 0, 0},
        {Op::MoveAssign, 0, 1, 0}, {Op::Add, 1, 0, 2},        {Op::Add, 0, 0, 2},
        {Op::Swap, 0, 2, 0},       {Op::Drop, 2, 0, 0},       {Op::Add, 0, 0, 3},
        {Op::Clear, 0, 0, 0},      {Op::Add, 0, 0, 9},        {Op::Reserve, 0, 0, 2},
        {Op::Add, 0, 0, 4},        {Op::CopyAssign, 1, 0, 0}, {Op::Drop, 0, 0, 0},
        {Op::Add, 1, 0, 6},        {Op::Clear, 1, 0, 0},      {Op::Clear, 1, 0, 0},
        {Op::Reserve, 1, 0, 100},  {Op::Add, 1, 0, 1},        {Op::MoveNew, 2, 1, 0},
        {Op::Add, 2, 0, 120},
    };
    using Model = std::vector<std::pair<std::wstring, double>>;
    // A slot without a value stands for an object not yet made or already dropped, and the model
    // slot must agree.
    std::optional<Object> objects[3];
    std::optional<Model> models[3];
    // Never reset, so an added key is new to all three objects and its Insert must succeed, even
    // after copies and swaps.
    int serial = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        std::optional<Object>& target = objects[step.target];
        std::optional<Object>& source = objects[step.source];
        std::optional<Model>& model = models[step.target];
        // Other steps on an empty slot begin with a default object and an empty model. CopyNew and
        // MoveNew fill the slot themselves.
        if (!target && step.op != Op::CopyNew && step.op != Op::MoveNew) {
            target.emplace();
            model.emplace();
        }
        switch (step.op) {
            case Op::Add:
                for (int k = 0; k < step.count; ++k, ++serial) {
                    const std::wstring key = L"member " + std::to_wstring(serial);
                    ASSERT_TRUE(target->Insert(key.c_str(), V(double(serial))));
                    model->emplace_back(key, serial);
                }
                if (!model->empty()) {
                    // Repeats the oldest key. The lookup must refuse it wherever its node was
                    // first allocated, and the comparison below would reveal -1 if it had replaced
                    // the value.
                    EXPECT_FALSE(target->Insert(model->front().first.c_str(), V(-1.0)));
                }
                break;
            case Op::Reserve:
                // Adds no members, so the model stays as it is. The table also reserves 2 when 9
                // members exist, which announces no nodes, and 100 before a single Add, which
                // leaves 99 announced when the object is then moved.
                target->Reserve(step.count);
                break;
            case Op::CopyNew:
                target.emplace(*source);
                model = models[step.source];
                break;
            case Op::MoveNew:
                target.emplace(std::move(*source));
                model = models[step.source];
                // The source is expected to be empty but alive, so its model becomes an empty list
                // and not an empty slot.
                models[step.source].emplace();
                break;
            case Op::CopyAssign:
                *target = *source;
                model = models[step.source];
                break;
            case Op::MoveAssign:
                *target = std::move(*source);
                model = models[step.source];
                models[step.source].emplace();
                break;
            case Op::Swap:
                // Goes through a move construction and two move assignments, so the nodes and
                // their blocks pass through a temporary object as well.
                std::swap(*target, *source);
                std::swap(*model, *models[step.source]);
                break;
            case Op::Clear:
                target->Clear();
                model->clear();
                break;
            case Op::Drop:
                // Frees the object's blocks. If another object still had nodes in them, its
                // lookups in the checks below would touch freed memory.
                target.reset();
                model.reset();
                break;
        }
        // All three objects are checked and not just the target, so damage to a source or a
        // bystander shows at the step that caused it.
        for (std::size_t o = 0; o < std::size(objects); ++o) {
            ASSERT_EQ(objects[o].has_value(), models[o].has_value()) << "step " << i;
            if (!objects[o]) continue;
            const Object& object = *objects[o];
            const Model& expected = *models[o];
            ASSERT_EQ(object.Size(), expected.size()) << "step " << i << ", object " << o;
            for (std::size_t m = 0; m < expected.size(); ++m) {
                const auto& [key, value] = expected[m];
                EXPECT_EQ(std::wstring(object.Members()[m].first.GetString()), key);
                const Any* found = object.Find(key.c_str());
                ASSERT_NE(found, nullptr) << "step " << i << ", object " << o << ", " << m;
                // The list and the lookup must lead to the same Any; equal values at two addresses
                // would mean that the two had come apart.
                EXPECT_EQ(found, object.Members()[m].second);
                EXPECT_EQ(found->Get<double>(), value);
            }
            // Serial numbers start at 0, so this key is never added. It sends the lookup through
            // the tree to a miss.
            EXPECT_EQ(object.Find(L"member -1"), nullptr);
        }
    }
}

TEST(JsonArrayTest, CopiesAreDeepAndMovesEmptyTheSource) {
    Array source = MakeArray({Any(1.0), Any(MakeArray({Any(String(L"x"))})), Any()});
    // The fourth element is a null pointer, while the third is an allocated empty Any.
    source.Append(nullptr);
    Array copy(source);
    EXPECT_TRUE(copy == source);
    ASSERT_EQ(copy.Size(), 4u);
    EXPECT_EQ(copy.At(3), nullptr);
    // Index 3 is a stored null and index 4 is past the end. At answers null to both, so only Size
    // tells them apart.
    EXPECT_EQ(copy.At(4), nullptr);
    // Writes two levels down in the copy; the source still reads x only if the nested array was
    // cloned as well.
    copy.At(1)->Get<Array>().At(0)->Get<String>() = L"y";
    EXPECT_EQ(std::wstring(source.At(1)->Get<Array>().At(0)->Get<String>().GetString()), L"x");

    Array moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.Size(), 4u);
    // The moved-from array is filled again by a copy, which must then survive the clearing of its
    // source.
    copy = moved;
    EXPECT_TRUE(copy == moved);
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(copy.Size(), 4u);
}

TEST(JsonValueTest, Equality) {
    struct Case {
        const char* name;
        Any a, b;
        bool equal;
    };
    // Objects are compared position by position, so the same members in another order are unequal.
    // Kinds must match too: 1.0 equals neither true nor the int 1.
    const Case cases[] = {
        {"same members, same order", Any(MakeObject({{L"a", Any(1.0)}, {L"b", Any(2.0)}})),
         Any(MakeObject({{L"a", Any(1.0)}, {L"b", Any(2.0)}})), true},
        {"same members, other order", Any(MakeObject({{L"a", Any(1.0)}, {L"b", Any(2.0)}})),
         Any(MakeObject({{L"b", Any(2.0)}, {L"a", Any(1.0)}})), false},
        {"key differs in case", Any(MakeObject({{L"a", Any(1.0)}})),
         Any(MakeObject({{L"A", Any(1.0)}})), false},
        {"key is a prefix", Any(MakeObject({{L"a", Any(1.0)}})),
         Any(MakeObject({{L"ab", Any(1.0)}})), false},
        {"extra member", Any(MakeObject({{L"a", Any(1.0)}})),
         Any(MakeObject({{L"a", Any(1.0)}, {L"b", Any(1.0)}})), false},
        {"empty objects", Any(Object()), Any(Object()), true},
        {"equal arrays", Any(MakeArray({Any(1.0), Any(2.0)})), Any(MakeArray({Any(1.0), Any(2.0)})),
         true},
        {"array order", Any(MakeArray({Any(1.0), Any(2.0)})), Any(MakeArray({Any(2.0), Any(1.0)})),
         false},
        {"array length", Any(MakeArray({Any(1.0)})), Any(MakeArray({Any(1.0), Any(1.0)})), false},
        {"double is not bool", Any(MakeArray({Any(1.0)})), Any(MakeArray({Any(true)})), false},
        {"double is not int", Any(MakeArray({Any(1.0)})), Any(MakeArray({Any(1)})), false},
        {"nested null", Any(MakeArray({Any(MakeObject({{L"n", Any(Json::Null)}}))})),
         Any(MakeArray({Any(MakeObject({{L"n", Any(Json::Null)}}))})), true},
        {"null is not empty", Any(Json::Null), Any(), false},
        {"object is not array", Any(Object()), Any(Array()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Checked both ways round, so that a shorter key or list is tried on either side of the
        // comparison.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

// What the any-value does with the three JSON types of its own.
TEST(JsonValueTest, AnyHoldsTheJsonTypes) {
    Any null(Json::Null);
    EXPECT_TRUE(null.IsHeldInPlace());
    EXPECT_TRUE(null.HasEnum());
    EXPECT_EQ(null.GetEnumAsInt(), 0);
    EXPECT_TRUE(null == Any(Json::Null));
    // Equal values must not be less than each other. The temporary Any lives until the end of the
    // full expression, so its holder is valid during the call.
    EXPECT_FALSE(null.GetHolder()->IsLess(*Any(Json::Null).GetHolder()));

    for (Any value : {Any(MakeObject({{L"a", Any(1.0)}})), Any(MakeArray({Any(1.0)}))}) {
        EXPECT_FALSE(value.IsHeldInPlace());
        EXPECT_FALSE(value.HasEnum());
        Any copy(value);
        EXPECT_TRUE(copy == value);
        // The containers define equality but no order of their own, and neither of two equal ones
        // may come out as less.
        EXPECT_FALSE(copy.GetHolder()->IsLess(*value.GetHolder()));
        EXPECT_FALSE(value.GetHolder()->IsLess(*copy.GetHolder()));
    }

    Any value(MakeObject({{L"a", Any(1.0)}}));
    EXPECT_TRUE(value.IsTypeCompatible<Object>());
    EXPECT_FALSE(value.IsTypeCompatible<Array>());
    EXPECT_THROW(value.Get<Array>(), std::bad_cast);
    // Remembered to show that assigning another Object reuses the holder, while its content
    // changes from a to b.
    const auto* holder = value.GetHolder();
    value = MakeObject({{L"b", Any(2.0)}});  // same type: assigned in place
    EXPECT_EQ(value.GetHolder(), holder);
    EXPECT_NE(value.Get<Object>().Find(L"b"), nullptr);
    value = Array();
    EXPECT_TRUE(value.IsTypeCompatible<Array>());
    value = Json::Null;
    EXPECT_TRUE(value.IsTypeCompatible<Json::NullType>());
    // An empty Any fails in the same way as one that holds another type.
    EXPECT_THROW(Any().Get<Object>(), std::bad_cast);
}

TEST(JsonValueTest, GettersNeverConvert) {
    Object object = MakeObject({{L"text", Any(String(L"5"))},
                                {L"number", Any(5.0)},
                                {L"flag", Any(true)},
                                {L"int", Any(5)},
                                {L"narrow", Any(WexoPlatform::WexoStringT<char>("n"))}});
    // Adds the two ways of having a key without a usable value: a null pointer and an empty Any.
    object.Insert(L"nothing", nullptr);
    object.Insert(L"empty", V(Any()));

    EXPECT_EQ(std::wstring(Json::GetString(object, L"text", L"d").GetString()), L"5");
    EXPECT_EQ(Json::GetDouble(object, L"number", -1), 5.0);
    EXPECT_EQ(Json::GetBool(object, L"flag", false), true);
    // Neither the text 5 nor the int 5 is read as a double. The default -1 differs from the stored
    // numbers, so a conversion would show.
    for (const wchar_t* key : {L"text", L"flag", L"int", L"nothing", L"empty", L"missing"})
        EXPECT_EQ(Json::GetDouble(object, key, -1), -1) << key;
    // The narrow string is a different kind from wide text, and L"Text" misses because keys are
    // case-sensitive.
    for (const wchar_t* key : {L"number", L"narrow", L"nothing", L"missing", L"Text"})
        EXPECT_EQ(std::wstring(Json::GetString(object, key, L"d").GetString()), L"d") << key;
    // The default is false, so a 5 converted to true would fail here.
    for (const wchar_t* key : {L"number", L"int", L"text", L"missing"})
        EXPECT_EQ(Json::GetBool(object, key, false), false) << key;
}

TEST(JsonVariantTest, HoldsTheListedTypesAndMovesHolders) {
    Json::Variant variant(MakeObject({{L"a", Any(1.0)}}));
    EXPECT_TRUE(variant.IsTypeCompatible<Object>());
    // The same address has to appear after Release and again after the move back, which proves
    // that the object was never copied.
    const auto* holder = variant.AsAny().GetHolder();
    Any taken = variant.Release();
    EXPECT_EQ(taken.GetHolder(), holder);
    EXPECT_TRUE(variant.IsEmpty());

    Json::Variant back(std::move(taken));
    EXPECT_EQ(back.AsAny().GetHolder(), holder);
    // Viewing the variant as a const Any must reach the same holder and not a copy.
    const Any& view = back;
    EXPECT_EQ(view.GetHolder(), holder);

    // The seven values cover kinds that the variant accepts, including an empty Any, which has no
    // type in its list.
    for (Any value : {Any(Json::Null), Any(String(L"x")), Any(1.0), Any(true), Any(Array()),
                      Any(WexoPlatform::WexoStringT<char>("n")), Any()})
        EXPECT_NO_THROW(Json::Variant{value});
    // An int is not among the variant's types. The refusal must come before anything is taken from
    // the source, so it still holds 5 despite the std::move.
    Any outside(5);
    EXPECT_THROW(Json::Variant{std::move(outside)}, std::bad_cast);
    EXPECT_EQ(outside.Get<int>(), 5);
}

}  // namespace
