// The managed source object of a hosted binding: its typed properties read and write through the
// native bind it serves, and InvokeEvent invokes an event bind. Once unbound it reads zero values
// and does nothing, so handlers and bindings left on an element stay harmless.
#pragma once

#include <utility>

#include "hosting/binding/binds.h"
#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"

class WEXO_EXPORT CManagedInteropDS final : public Platform::Clr::Object {
public:
    // "CManagedInteropDS", deriving from System.Object, with the properties StringProperty,
    // DoubleProperty, Int32Property, Int64Property, IntPtrProperty, UInt32Property and
    // BooleanProperty and the method InvokeEvent.
    static const Platform::Clr::Type& ClassType();

    // The bind is retained until UnBind, so its owner may let go of it meanwhile.
    explicit CManagedInteropDS(Framework::IBaseBind* bind) : Object(ClassType()), m_pBind(bind) {
        if (m_pBind) Framework::RetainBind(*m_pBind);
    }
    ~CManagedInteropDS() override { UnBind(); }

    void UnBind() noexcept { Framework::ReleaseBind(std::exchange(m_pBind, nullptr)); }
    Framework::IBaseBind* GetBind() const noexcept { return m_pBind; }

    // Null without a bind; the bind's value, else "", with one.
    Platform::Clr::Value GetStringProperty() const;
    void SetStringProperty(const Platform::Clr::Value& value) const;
    double GetDoubleProperty() const { return Read<double>(); }
    void SetDoubleProperty(double value) const { Write(value); }
    int GetInt32Property() const { return Read<int>(); }
    void SetInt32Property(int value) const { Write(value); }
    std::int64_t GetInt64Property() const { return Read<std::int64_t>(); }
    void SetInt64Property(std::int64_t value) const { Write(value); }
    Platform::Clr::IntPtr GetIntPtrProperty() const {
        return {static_cast<intptr_t>(Read<std::int64_t>())};
    }
    void SetIntPtrProperty(Platform::Clr::IntPtr value) const {
        Write(static_cast<std::int64_t>(value.value));
    }
    unsigned GetUInt32Property() const { return Read<unsigned>(); }
    void SetUInt32Property(unsigned value) const { Write(value); }
    // Through an int bind: non-zero reads true; writes 1 or 0.
    bool GetBooleanProperty() const { return Read<int>() != 0; }
    void SetBooleanProperty(bool value) const { Write(value ? 1 : 0); }
    void InvokeEvent() const;

private:
    // The bind as a data bind of T; null for another kind or another value type, so a host
    // bind of the wrong type reads zero and writes nothing.
    template <class T>
    const Framework::IDataBind<T>* DataBind() const {
        const auto* data = dynamic_cast<const Framework::IBaseDataBind*>(m_pBind);
        if (!data || data->DataType() != runtime_type<T>::signature) return nullptr;
        return static_cast<const Framework::IDataBind<T>*>(data);
    }
    template <class T>
    T Read() const {
        T value{};
        if (const auto* bind = DataBind<T>()) bind->ReadDataSource(value);
        return value;
    }
    // Only read-write binds are written.
    template <class T>
    void Write(const T& value) const {
        if (!m_pBind || m_pBind->BindType() != Framework::kBindReadWrite) return;
        if (const auto* bind = DataBind<T>()) bind->WriteDataSource(value);
    }

    Framework::IBaseBind* m_pBind;
};
