#pragma once

#include <gtest/gtest.h>

#include "support/LocalService.h"

#include <memory>

namespace talvoren::testsupport
{

/** A fixture with the local service running for the whole suite and reset before each test. */
class ServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    // A failed assertion here skips the test body, including a derived fixture's.
    void SetUp() override
    {
        ASSERT_TRUE (service->isRunning()) << service->startupError();
        ASSERT_TRUE (service->reset());
    }

    static inline std::unique_ptr<LocalService> service;
};

} // namespace talvoren::testsupport
