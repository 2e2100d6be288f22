// Every framework test runs as the player does: with the framework's types registered.

#include <gtest/gtest.h>

#include "framework/RegisterFrameworkTypes.h"

namespace {

class FrameworkTypes : public ::testing::Environment {
  public:
    void SetUp() override { RegisterFrameworkTypes(); }
};

const auto* const kFrameworkTypes = ::testing::AddGlobalTestEnvironment(new FrameworkTypes);

}  // namespace
