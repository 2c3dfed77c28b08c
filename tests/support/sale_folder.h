// A test that runs in a fresh working folder of its own, with the log at
// level 2 there (temp.txt), and goes back to where it was afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/orvanlink.h"
#include "tests/support/files.h"

namespace testsupport {

class InSaleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        clsOrvanlink.dwLog(2, dir_.str().c_str());
    }
    void TearDown() override {
        clsOrvanlink.dwLog(0, old_.c_str());
        std::filesystem::current_path(old_);
    }
    // The level-2 log of this test.
    std::string TempLog() const { return ReadFile(dir_.path() / "temp.txt"); }

    TempDir dir_;
    std::filesystem::path old_;
};

}  // namespace testsupport
