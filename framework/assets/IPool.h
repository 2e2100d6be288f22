#pragma once
// A script component on a pooled object may implement this to hear when it is handed out.

class IPool {
  public:
    virtual ~IPool() = default;
    // Each time the object is handed out, new or reused, before it is switched on.
    virtual void BeforeGetObject() = 0;
    // Never called by the pools.
    virtual void BeforeHideObject() = 0;
};
