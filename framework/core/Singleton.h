#pragma once
// The base of plain managers that live outside the scene, reached through Instance().

#include <memory>

template <class T>
class Singleton {
  public:
    Singleton() = default;

    // The one T, constructed on the first read and never replaced.
    static T& Instance() {
        if (!instance) {
            instance = std::make_unique<T>();
        }
        return *instance;
    }

  private:
    static inline std::unique_ptr<T> instance;
};
