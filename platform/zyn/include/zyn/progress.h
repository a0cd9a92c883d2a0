// Progress reporting and cancellation of long kernel operations.
#pragma once

#include "zyn/codes.h"
#include "zyn/zyn_export.h"

#include <cstddef>

// Visitor base; a visitor takes values of type T through VisitorImpl<T>.
class ZYN_API Visitor
{
public:
    virtual ~Visitor();
};

template <class T>
class VisitorImpl
{
public:
    virtual ~VisitorImpl() = default;
    virtual void Visit(T& value) = 0;
};

// Base of objects the kernel asks for message texts.
class ZYN_API IGetMsg
{
public:
    virtual ~IGetMsg();
};

// A progress message; it shows what it carries to a visitor that takes it.
class ZYN_API IProgressMsg
{
public:
    virtual ~IProgressMsg();
    virtual void Accept(Visitor& visitor) const = 0;
};

// A message naming a stage (for exchange functions an MbeProgBarId_Converters value).
template <class T>
class StageMsg : public IProgressMsg
{
public:
    explicit StageMsg(T stage) : m_stage(stage) {}
    T GetStage() const { return m_stage; }
    void Accept(Visitor& visitor) const override
    {
        if (auto* impl = dynamic_cast<VisitorImpl<T>*>(&visitor)) {
            T value = m_stage;
            impl->Visit(value);
        }
    }

private:
    T m_stage;
};

// A message without a stage.
class ZYN_API EmptyProgressMsg : public IProgressMsg
{
public:
    void Accept(Visitor&) const override {}
};

// What the kernel reports to and asks of its caller during an operation. Called on the thread
// that runs the operation; IsCancel() == true abandons it.
class ZYN_API IProgressIndicator : public IGetMsg
{
public:
    ~IProgressIndicator() override;
    virtual bool Query(int what) = 0;
    // Start of a stage of `range` units.
    virtual bool Initialize(std::size_t range, std::size_t step, const IProgressMsg& msg) = 0;
    // Advance by n units.
    virtual bool Progress(std::size_t n) = 0;
    virtual void Success() = 0;
    virtual bool IsCancel() = 0;
    virtual void SetCancel(bool cancel) = 0;
    virtual void Stop() = 0;
};
