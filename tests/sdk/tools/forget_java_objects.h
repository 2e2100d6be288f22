#pragma once
// Puts a Java tool class back as before its first use, so that a test on a fresh device asks
// the bridge for its objects again.

namespace sdk_test {

template <class Owner>
void ForgetJavaObjects() {
    Owner::s_Init = false;
    Owner::s_ActivityJavaObject = {};
    Owner::s_ToolJavaObject = {};
}

}  // namespace sdk_test
