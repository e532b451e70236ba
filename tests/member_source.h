// A data source whose members a test declares one by one: values and accessors kept in slots
// that count their calls, events that count theirs, and a lookup that can be made to throw.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "datasource/data_source_impl.h"

namespace WexoTest {

// Lets a test build a data source at run time and see afterwards how it was used. Value, the
// accessor functions and the event functions bind a slot's or event's methods and pass them
// through Add, which registers them under a member name. The callbacks hold plain pointers into
// storage owned by this object, and the test holds references to the same storage, so it can
// change values or read counts between calls.
class MemberSource : public DataSource<MemberSource> {
public:
    using WString = WexoPlatform::WexoStringW;

    static const wchar_t* DataSourceName() { return L"Doc"; }

    template <class T>
    struct Slot {
        T value{};
        WString lastArg;
        int reads = 0;
        int writes = 0;
        bool throws = false;

        T Get() {
            ++reads;
            // The call is counted before the throw, so a failing read still shows in reads.
            if (throws) throw std::runtime_error("getter fails");
            return value;
        }
        T GetArged(const WString& arg) {
            // Kept before Get runs, so the argument is known even when the getter throws.
            lastArg = arg;
            return Get();
        }
        void Put(const T& v) {
            ++writes;
            // A failing write is counted but leaves value as it was.
            if (throws) throw std::runtime_error("setter fails");
            value = v;
        }
        void PutArged(const WString& arg, const T& v) {
            lastArg = arg;
            Put(v);
        }
    };

    struct Event {
        int calls = 0;
        std::vector<std::wstring> args;
        void Run() { ++calls; }
        void RunWith(const WString& arg) {
            ++calls;
            args.emplace_back(arg.GetString());
        }
    };

    MemberSource() { PostConstruct(); }

    // The value item `name` (const when read-only) with "get_" and "put_" accessors.
    template <class T>
    Slot<T>& Value(const wchar_t* name, T initial, bool readOnly = false) {
        Slot<T>& slot = NewSlot<T>();
        slot.value = initial;
        // Read-only changes just the registered signature; the put_ accessor below is added in
        // both cases.
        if (readOnly)
            AddSignature(name, runtime_type<const T>::signature);
        else
            AddSignature(name, runtime_type<T>::signature);
        // Both accessors share one slot: for the name Doc they are get_Doc and put_Doc, and a put
        // is visible to the next get.
        Getter(std::wstring(L"get_") + name, slot);
        Setter(std::wstring(L"put_") + name, slot);
        return slot;
    }

    // Single accessors under a member name of the test's choice.
    template <class T>
    Slot<T>& Getter(const std::wstring& member, Slot<T>& slot) {
        // The callback does not keep the slot alive. A slot from NewSlot lives as long as this
        // object; one made elsewhere must outlive the callback's use.
        Add<T()>(member, WexoUtils::BindRepeating(&Slot<T>::Get, WexoUtils::Unretained(&slot)));
        return slot;
    }
    template <class T>
    Slot<T>& ArgedGetter(const std::wstring& member, Slot<T>& slot) {
        Add<T(const WString&)>(
            member, WexoUtils::BindRepeating(&Slot<T>::GetArged, WexoUtils::Unretained(&slot)));
        return slot;
    }
    template <class T>
    Slot<T>& Setter(const std::wstring& member, Slot<T>& slot) {
        Add<void(const T&)>(member,
                            WexoUtils::BindRepeating(&Slot<T>::Put, WexoUtils::Unretained(&slot)));
        return slot;
    }
    template <class T>
    Slot<T>& ArgedSetter(const std::wstring& member, Slot<T>& slot) {
        Add<void(const WString&, const T&)>(
            member, WexoUtils::BindRepeating(&Slot<T>::PutArged, WexoUtils::Unretained(&slot)));
        return slot;
    }
    template <class T>
    Slot<T>& NewSlot() {
        auto slot = std::make_shared<Slot<T>>();
        slots_.push_back(slot);
        return *slot;
    }

    Event& PlainEvent(const wchar_t* name) {
        Event& event = NewEvent();
        Add<void()>(name, WexoUtils::BindRepeating(&Event::Run, WexoUtils::Unretained(&event)));
        return event;
    }
    Event& StringEvent(const wchar_t* name) {
        Event& event = NewEvent();
        Add<void(const WString&)>(
            name, WexoUtils::BindRepeating(&Event::RunWith, WexoUtils::Unretained(&event)));
        return event;
    }

    // A lookup of this member name throws.
    void ThrowOnLookup(const wchar_t* member) { throwing_ = member; }
    Memento GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature) override {
        // An empty throwing_ means no lookup fails; otherwise the name must match exactly, and
        // other names go to the base class.
        if (!throwing_.empty() && throwing_ == name) throw std::runtime_error("lookup fails");
        return DataSource::GetDynamicDelegate(name, signature);
    }

private:
    template <class Signature, class Callback>
    void Add(const std::wstring& member, Callback callback) {
        // The callback type and the registered signature come from the same Signature, so the two
        // cannot disagree.
        AddDelegate(member.c_str(), WexoUtils::RepeatingCallback<Signature>(std::move(callback)),
                    runtime_type<Signature>::signature);
    }
    Event& NewEvent() {
        events_.emplace_back();
        return events_.back();
    }

    // The void pointers hold slots of different T, and each still destroys its slot as the type it
    // was made with.
    std::vector<std::shared_ptr<void>> slots_;
    // Appending to a deque leaves existing elements in place, so earlier Event references and
    // bound pointers stay valid; a growing vector would move them.
    std::deque<Event> events_;
    std::wstring throwing_;
};

}  // namespace WexoTest
