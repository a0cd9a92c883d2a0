/*
 * Checks that the X and Y device scales return their argument unchanged, negative values included,
 * and that eight threads calling both at once each store twice their index in their own vector
 * element.
 */
#include "viewer/lyr_devicescale.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(DeviceScale, BothFactorsAreOne)
{
    EXPECT_EQ(LYR::ScaleToDeviceX(640.0), 640.0);
    EXPECT_EQ(LYR::ScaleToDeviceY(480.0), 480.0);
    EXPECT_EQ(LYR::ScaleToDeviceX(-2.5), -2.5);
}

TEST(DeviceScale, ConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    std::vector<double> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = LYR::ScaleToDeviceX(i) + LYR::ScaleToDeviceY(i); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i], 2.0 * i);
}
