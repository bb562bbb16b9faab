/*
 * Checks the conversion of a clock reading to milliseconds, which drops the remainder (999
 * microseconds give 0), and compares System's two clocks with gettimeofday.
 */
#include "lang/System.h"

#include <gtest/gtest.h>

#include <sys/time.h>

TEST(System, MillisFromTheClockReading) {
  EXPECT_EQ(lang::System::toMillis(1, 999999), 1999);
  EXPECT_EQ(lang::System::toMillis(0, 999), 0);
  // Past 2038: 64-bit throughout.
  EXPECT_EQ(lang::System::toMillis(4102444800LL, 500000), 4102444800500LL);
}

TEST(System, ClocksAgree) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t ms = lang::System::currentTimeMillis();
  int64_t us = lang::System::currentTimeMicros();
  // The readings were taken in this order, so a later one must not be smaller.
  EXPECT_GE(ms, static_cast<int64_t>(tv.tv_sec) * 1000);
  EXPECT_LT(ms - static_cast<int64_t>(tv.tv_sec) * 1000, 60000);
  EXPECT_GE(us / 1000, ms);
  EXPECT_LT(us / 1000 - ms, 60000);
  EXPECT_GT(ms, 1500000000000LL);
}
