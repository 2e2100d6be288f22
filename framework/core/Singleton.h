#pragma once
// The base of plain managers that live outside the scene, reached through Instance().

template <class T>
class Singleton {
  public:
    Singleton() = default;

    // The one T, constructed on the first read and never replaced. Safe to reach first from
    // several threads at once: the language makes one of them construct it while the rest wait.
    static T& Instance() {
        static T instance;
        return instance;
    }
};
