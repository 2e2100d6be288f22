#pragma once
// Android conveniences through the Java bridge: a toast, a vibration, an app's store page, a share
// sheet, and a restart of the app.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/common/JavaToolObjects.h"

namespace SDK::Tools {

class SdkTools : public JavaToolObjects<SdkTools> {
  public:
    // The store's web page of an app's details; the package id follows as the value of "id".
    static constexpr std::string_view Url_StoreDetails =
        "https://play.google.com/store/apps/details?id=";
    static constexpr std::string_view ShareTitle = "Share Games";

    // Failures of the toast, the vibration, the store page and the restart reach the caller.
    static void ShowTost(const std::string& message);
    static void Vibrator(std::int32_t time);
    // The store app's page of the package appName; without the store app, its address opens
    // through the device instead.
    static void OpenChanel(const std::string& appName);
    // The share sheet with desc and a link to appName's store page; a failure is logged.
    static void ShareOther(const std::string& desc, const std::string& appName);
    // The share sheet with message alone; a failure is logged.
    static void SendMessage(const std::string& message);
    // Android: the app starts again in a new task and this process ends. iPhone: nothing.
    // Anywhere else: the app quits.
    static void Restart();

  private:
    // Whether the package has a launch intent; a failure is logged and counts as not installed.
    static bool ChecakPacakge(const std::string& pName);
    static void Share(const std::string& text);
};

}  // namespace SDK::Tools
